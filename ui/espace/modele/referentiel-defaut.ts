// The default DN MADE mention Objet framework (`REF_DEFAULT`) in source format, installed by the
// example when the active mention has no competency. It is written as the tables of the source
// document (families with their code per year, competencies with their links as "EC number:
// semesters") and expanded once into the source format that `buildData` reads.
import { anneeOf } from './calendrier';

const UES: readonly (readonly [nom: string, couleur: string])[] = [
  ['UE HUMANITES et CULTURE', '#91CC78'],
  ['UE METHODOLOGIES, TECHNIQUES ET LANGUES', '#ECA765'],
  ['UE ATELIERS DE CREATION', '#79A9D3'],
  ['UE PROFESSIONNALISA-TION', '#D394B5'],
];

/** Families (the ECs), numbered from 1 in this order: name, UE (index in UES), colour, code in years 1, 2, 3. */
const FAMILLES: readonly (readonly [nom: string, ue: number, couleur: string, codes: readonly string[]])[] = [
  ['EC Humanités', 0, '#91CC78', ['EC 1.1', 'EC 9.1', 'EC 17.1']],
  ['EC Culture des arts, du design et des techniques', 0, '#B8E778', ['EC 1.2', 'EC 9.2', 'EC 17.2']],
  ["EC Outils d'expression et d'exploration créative", 1, '#E4E432', ['EC 2.1', 'EC 10.1', 'EC 18.1']],
  ['EC Technologies et matériaux', 1, '#D1D174', ['EC 2.2', 'EC 10.2', 'EC 18.2']],
  ['EC Outils et langages numériques', 1, '#F0BB39', ['EC 2.3', 'EC 10.3', 'EC 18.3']],
  ['EC Langues vivantes', 1, '#F5AB66', ['EC 2.4', 'EC 10.4', 'EC 18.4']],
  ['EC Contextes économiques et juridiques', 1, '#F09569', ['EC 2.5', 'EC 10.5', 'EC 18.5']],
  ['EC Techniques et savoir-faire', 2, '#8DABC7', ['EC 3.1', 'EC 11.1', 'EC 19.1']],
  ['EC Pratiques et mises en œuvre du projet', 2, '#79A9D3', ['EC 3.2', 'EC 11.2', 'EC 19.2']],
  ['EC Communication et médiation du projet', 2, '#9FDBE8', ['EC 3.3', 'EC 11.3', 'EC 19.3']],
  ['EC Démarche de recherche en lien avec la pratique de projet', 2, '#96C8D1', ['', 'EC 11.4', 'EC 19.4']],
  ["EC Parcours de professionnalisation et poursuite d'étude", 3, '#E260A4', ['EC 4', 'EC 12', 'EC 20.1']],
  ['EC Stage', 3, '#D394B5', ['', 'NE', 'EC 20.2']],
];

const BLOCS: readonly string[] = [
  'Utiliser les outils numériques de référence',
  "S'exprimer et communiquer à l'oral, à l'écrit et dans au moins une langue étrangère",
  "Se positionner vis-à-vis d'un champ professionnel",
  "Exploiter des données à des fins d'analyse",
  'Agir en tant que professionnel dans le domaine Objet',
  "Exercer des activités de veille professionnelle en design et métiers d'art",
  "Employer différentes techniques d'information et de communication en design et métiers d'art",
  'Coopérer et travailler en équipe',
  "Elaborer une stratégie personnelle relative aux métiers de design d'objet",
  "Développer et mettre en œuvre des outils de création et de recherche relevant du design d'objet",
  "Concevoir, conduire et superviser une production relevant du design d'objet",
];

/** Competencies: code, block, links in source order ("family number: semesters; …"), wording. */
const COMPETENCES: readonly (readonly [code: string, bloc: string, liens: string, libelle: string])[] = [
  ["C1.1", "1", "5: S1–S6; 8: S3, S4; 10: S1–S6; 11: S4, S5",
    "Utiliser les outils numériques de référence et les règles de sécurité informatique pour acquérir, traiter, produire et diffuser de l'information ainsi que pour collaborer en interne et en externe."],
  ["C2.1", "2", "1: S1–S6; 2: S3–S5; 5: S4; 7: S1; 10: S1–S6",
    "Se servir aisément des différents registres d'expression écrite et orale de la langue française."],
  ["C2.2", "2", "6: S1–S6",
    "Communiquer par oral et par écrit, de façon claire et non ambiguë, dans au moins une langue vivante étrangère."],
  ["C3.1", "3", "2: S1, S3, S5; 4: S1–S6; 11: S4; 12: S3",
    "Désigner les ressources, mettre en oeuvre les outils et les méthodes de recherche propres au champ professionnel abordé."],
  ["C3.2", "3", "3: S1–S6",
    "Expérimenter des outils de création et de recherche plastique et conceptuelle permettant de structurer les étapes d'un projet et leurs interactions."],
  ["C3.3", "3", "5: S6; 7: S5; 10: S2–S4, S6; 11: S4; 12: S3–S6",
    "Caractériser et valoriser son identité, ses compétences et son projet professionnel."],
  ["C4.1", "4", "1: S5, S6; 2: S1–S6; 3: S2–S5; 4: S1–S6; 6: S2; 7: S5; 9: S1–S3, S6; 11: S3, S5",
    "Identifier, sélectionner et analyser avec esprit critique diverses ressources dans son domaine de spécialité."],
  ["C4.2", "4", "1: S5, S6; 2: S1–S6; 3: S2–S5; 4: S1–S6; 6: S1; 7: S1, S4; 9: S1–S3, S6; 11: S3, S5",
    "Recueillir des ressources pour documenter un sujet et synthétiser ces données en vue de leur exploitation."],
  ["C4.3", "4", "1: S1–S4; 2: S1–S6; 4: S1–S6; 7: S1; 9: S1–S3, S6; 11: S4, S5",
    "Analyser et synthétiser des données en vue de leur exploitation."],
  ["C4.4", "4", "1: S1–S4; 2: S3–S5; 3: S2–S5; 6: S3, S5; 7: S2; 9: S1–S3, S6; 10: S1–S4; 11: S4, S5",
    "Développer une argumentation avec un esprit critique."],
  ["C5.1", "5", "7: S2, S3; 9: S3–S6; 13: S4, S5",
    "Situer son rôle et sa mission au sein d'une organisation pour s'adapter et prendre des initiatives."],
  ["C5.2", "5", "1: S6; 7: S4; 9: S3–S6; 13: S4, S5",
    "Respecter les principes d'éthique, de déontologie et de responsabilité environnementale."],
  ["C5.3", "5", "7: S3, S6; 9: S3–S6; 11: S4; 12: S1–S3, S5, S6; 13: S4, S5",
    "Identifier et situer les champs professionnels potentiellement en relation avec les acquis de la mention ainsi que les parcours possibles pour y accéder."],
  ["C5.4", "5", "7: S3, S6; 9: S3–S6; 11: S4; 12: S1–S3, S5, S6; 13: S4, S5",
    "Prendre en compte l'environnement économique de l'activité professionnelle et appréhender des démarches entrepreneuriales."],
  ["C6.1", "6", "1: S5; 2: S3–S5; 4: S3–S5; 9: S3–S5; 11: S3, S5",
    "Identifier les enjeux du domaine et des métiers au regard de l'actualité et des perspectives d'évolution, dans une démarche prospective."],
  ["C6.2", "6", "2: S3–S5; 4: S3–S5; 9: S3–S5; 10: S3, S4; 11: S3, S5, S6",
    "S'informer des pratiques d'atelier et des productions émergentes associant ou non le numérique et la CFAO."],
  ["C7.1", "7", "1: S1–S3; 5: S1–S4; 8: S1–S6; 9: S5, S6; 10: S1–S6; 11: S6; 13: S4, S5",
    "Développer ses propres ressources, méthodes et outils de médiation et de communication."],
  ["C7.2", "7", "11: S5; 13: S5",
    "Veiller à l'adéquation des connaissances et compétences aux évolutions et besoin du métier."],
  ["C8.1", "8", "1: S1, S2; 5: S3, S4; 7: S1, S5; 9: S1, S3; 11: S5; 13: S4, S5",
    "Entretenir des liens et dialoguer au sein des équipes, avec les partenaires du projet et les experts associés."],
  ["C8.2", "8", "1: S1, S2; 5: S3, S4; 9: S1, S3; 11: S5; 12: S1, S2; 13: S4, S5",
    "Partager ses connaissances au sein d'une équipe et d'un réseau d'acteurs professionnels pluridisciplinaires."],
  ["C8.3", "8", "5: S3, S4; 9: S1–S6; 11: S3–S6; 13: S4, S5",
    "Engager sa responsabilité au service du projet en prenant en compte les outils et méthodes de conception, de création et de réalisation."],
  ["C9.1", "9", "3: S1–S6; 9: S4–S6; 10: S4–S6; 12: S4, S6",
    "Faire état d'une écriture et d'une pratique expérimentale personnelle : des dimensions plastique, sensorielle, graphique, volumique,fonctionnelles technologique, structurelle et signifiante des objets et de leur structuration."],
  ["C9.2", "9", "3: S2–S6; 9: S4–S6; 10: S1–S6; 12: S4, S6",
    "Formaliser et rendre visible ses expériences pour valoriser son identité personnelle : - dans la conception et le pilotage de projets relatifs à l'objet. - dans la gestion de projet et la réalisation d'objets."],
  ["C9.3", "9", "3: S4–S6; 7: S2; 9: S4–S6; 10: S1–S6; 12: S2; 13: S4, S5",
    "S'auto évaluer et se remettre en question pour apprendre : - Maîtrise des outils, protocoles et techniques relevant de l'objet. - Développement d'une culture professionnelle de l'objet."],
  ["C10.1", "10", "9: S3, S4, S6; 11: S4, S6",
    "Définir une approche collaborative avec l'ensemble des acteurs concernés : client, service marketing, recherche et développement, ergonomes, fabricant, technicien, artisans, usager et, selon l'échelle du programme, sémiologue, sociologue, philosophe, historien…"],
  ["C10.2", "10", "9: S1–S6; 11: S6",
    "Proposer des orientations créatives et prospectives relevant du domaine de l'objet."],
  ["C10.3", "10", "3: S1–S6; 8: S1–S6; 9: S1–S6",
    "Expérimenter les différents champs d'hypothèses en prenant en compte l'aspect formel (plastique, volumique, technologique), l'aspect structurel (organisation, articulation des systèmes), leur sens (dimension sémantique), l'usage, le rapport à l'utilisateur (expérience, ergonomie), les matériaux, les process et le rapport à l'environnement (cycle de vie, écoconception)."],
  ["C10.4", "10", "4: S4–S6; 8: S1–S6; 9: S1–S6",
    "Au regard de la demande initiale cahier des charges, commande, vérifier la faisabilité technique et économique de production du projet relevant de l'objet."],
  ["C10.5", "10", "9: S1–S6",
    "Veiller au respect des échéances et au contrôle technique et artistique selon les contraintes budgétaires, administratives, techniques, légales."],
  ["C10.6", "10", "5: S1–S4; 6: S4, S6; 8: S1–S6; 9: S1–S6; 10: S1–S6",
    "Énoncer ses idées d'objets et de services, argumenter ses choix au travers de supports et de média adaptés 2D et/ou 3D et/ou supports vidéos et/ou interactifs."],
  ["C10.7", "10", "4: S1–S6; 5: S3, S4; 8: S1–S6; 9: S1–S6",
    "Mettre en oeuvre les matériaux, les techniques et les technologies innovantes ou traditionnelles, dans le cadre de la conception et de la réalisation partielle d'un projet et dans l'adaptation des process de fabrication, en prenant en compte le cycle de vie et la durabilité (conception d'objets et de leur environnement: produits, procédés, services ou systèmes)."],
  ["C11.1", "11", "9: S1–S3",
    "Saisir les éléments caractéristiques d'un projet relevant de l'objet au travers de maquettes et d'échantillons en prenant en compte les étapes de fabrication."],
  ["C11.2", "11", "4: S4–S6; 8: S1–S5; 9: S3, S4",
    "Prototyper ou réaliser tout ou partie du projet en incluant les outils numériques CAO, DAO, PAO."],
  ["C11.3", "11", "9: S2, S3",
    "Établir des principes d'évolution du projet relevant de l''objet selon des critères explicités."],
  ["C11.4", "11", "9: S1–S3",
    "Faire la démonstration que le projet relevant de l'objet est bien en adéquation avec la demande initiale et son économie générale."],
  ["C11.5", "11", "4: S4–S6; 5: S3, S4; 9: S2–S5",
    "Planifier et gérer les différentes étapes d'un projet jusqu'à son rendu et sa validation en prenant en compte les aspects techniques et réglementaires."],
  ["C11.6", "11", "9: S3, S4; 11: S5",
    "Favoriser le dialogue au sein des équipes et avec les partenaires du projet et les experts associés: client, service marketing, recherche et développement, ergonomes, fabricant, technicien, artisans, usager et, selon l'échelle du programme, sémiologue, sociologue, philosophe, historien…"],
];

export interface LienSource { ec: string; famille: string; sem: string; dn: string }

/** "S1–S3, S6" → ["S1", "S2", "S3", "S6"]. */
function semestres(texte: string): string[] {
  return texte.split(',').flatMap((partie) => {
    const [de, a] = partie.trim().split('–').map((s) => Number(s.trim().slice(1)));
    const sems: string[] = [];
    for (let i = de!; i <= (a ?? de!); i++) sems.push('S' + i);
    return sems;
  });
}

function liens(texte: string): LienSource[] {
  return texte.split(';').flatMap((lien) => {
    const [num, sems] = lien.split(':');
    const [famille, , , codes] = FAMILLES[Number(num) - 1]!;
    return semestres(sems!).map((sem) => {
      const annee = anneeOf(sem);
      return { ec: codes[annee - 1]!, famille, sem, dn: 'DN' + annee };
    });
  });
}

export const REF_DEFAULT = {
  meta: {
    source: 'VF_DNMADE-OBJET_TABLEAU competences 2023',
    diplome: 'DN MADE mention Objet',
    niveaux: [
      { code: 'DN1', label: 'Initié', annee: 1, semestres: ['S1', 'S2'] },
      { code: 'DN2', label: 'Guidé', annee: 2, semestres: ['S3', 'S4'] },
      { code: 'DN3', label: 'Autonomie', annee: 3, semestres: ['S5', 'S6'] },
    ],
    blocTint: '#D1F1DA',
  },
  blocs: BLOCS.map((nom, i) => ({ num: String(i + 1), nom })),
  ues: UES.map(([nom, couleur]) => ({ nom, couleur })),
  familles: FAMILLES.map(([nom, ue, couleur]) => ({ nom, ue: UES[ue]![0], couleur })),
  competences: COMPETENCES.map(([code, bloc, l, libelle]) => ({ code, libelle, bloc, ecs: liens(l) })),
} as const;
