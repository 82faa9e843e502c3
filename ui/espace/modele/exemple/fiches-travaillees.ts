// The three worked sheets of the example: their models, each built on the framework of the mention
// the example works in (`ficheExemple`), and their results drawn from a seed (`fillRes`).
import { studentsOf } from '../eleves-fiche';
import { PRESETS } from '../echelles';
import { cleanOps, migF, recalculerEcs, vierge } from '../fiche';
import { lignesOf } from '../formulation';
import { uid } from '../identifiants';
import type { Resultat } from '../resultats';
import type { Espace, Fiche, Item, Promotion, Referentiel, Regroupement } from '../types';
import { demoRng } from './generateurs';
import { ajouterJours } from './jours';
import { eleveExemple, ENSEIGNANTS_EXEMPLE } from './personnes';

// ——— Results ———

export const OBSERVATIONS: readonly string[] = [
  'Progrès net depuis la dernière séance.',
  'À reprendre : la mise à l\'échelle.',
  'Très bonne tenue du carnet.',
  'Argumentation encore hésitante à l\'oral.',
];

export const APPRECIATIONS: readonly string[] = [
  'Travail régulier, le carnet suit vraiment le projet. Les planches gagneraient à hiérarchiser davantage les informations.',
  'Beaucoup d\'intentions, des recherches foisonnantes ; reste à trancher et à tenir une piste jusqu\'au bout.',
  'Les maquettes ont fait progresser l\'assemblage. Soigner l\'oral : annoncer le principe avant de détailler.',
  'Rendu complet et soigné. La démonstration technique est convaincante, le corpus de références mériterait d\'être élargi.',
  'Quelques fragilités dans la mise en œuvre, mais le projet a trouvé sa cohérence au fil des séances.',
];

/** A result with nothing entered yet; the extended example's sheets start theirs the same way. */
export function resultatVide(): Resultat {
  return { n: {}, p: {}, obs: {}, appr: '' };
}

/**
 * Fills a sheet's results from a seed; the last `u` students are unfinished: counting from the
 * end (r = 0 for the last), even ranks have no result, odd ranks only the first half of the lines.
 * Only levels are stored: the gauges show the middle of each level's band.
 */
export function fillRes(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, seed: number, u: number): void {
  const eleves = studentsOf(E, f).filter((e) => eleveExemple(e.nom));
  const cles = [...new Set(lignesOf(f).map((l) => l.cle))];
  const N = Array.isArray(f.niveaux) && f.niveaux.length ? f.niveaux.length : 4;
  const draw = demoRng(seed);
  f.res = {};
  eleves.forEach((e, i) => {
    const r = eleves.length - 1 - i;
    if (u > 0 && r < u && r % 2 === 0) return;
    const partiel = r < u;
    const res = resultatVide();
    const nb = partiel ? Math.min(cles.length, Math.max(1, Math.floor(cles.length / 2))) : cles.length;
    for (let j = 0; j < nb; j++) {
      const niveau = 1 + Math.floor(draw() * (N - 1) + draw() * 0.8);
      res.n[cles[j]!] = Math.min(N - 1, Math.max(0, niveau));
    }
    if (!partiel) {
      if (draw() < 0.45 && cles.length) {
        const j = Math.floor(draw() * cles.length);
        res.obs[cles[j]!] = OBSERVATIONS[Math.floor(draw() * 4)]!;
      }
      if (draw() < 0.5) res.appr = APPRECIATIONS[Math.floor(draw() * 5)]!;
    }
    f.res[e.id] = res;
  });
}

// ——— The three worked sheets ———

export interface ItemModele { code: string; livrable: string; libelle?: string; groupe?: number }
export interface FicheModele {
  titre: string;
  annee: 1 | 2;
  semestre: string;
  decalage: number;
  livrables: string[];
  items: ItemModele[];
  groupes: { libelle: string; livrable: string }[];
  seed: number;
  inacheves: number;
  ues: string[];
  ecCodes: string[];
  compCode: string;
  consignes: string;
  prof: number;
}

const CARNET = 'Carnet de projet';
const MAQUETTES = 'Maquettes de recherches';
const PLANCHES = 'Planches de projet';
const ORAL = 'Oral de présentation de projet';

export const FICHES_EXEMPLE: readonly FicheModele[] = [
  {
    titre: 'Évaluation intermédiaire — Mobilier modulaire en frêne',
    annee: 2, semestre: 'S3', decalage: 0,
    livrables: [CARNET, MAQUETTES, PLANCHES],
    items: [
      { code: 'C4.1', livrable: CARNET, groupe: 0 },
      { code: 'C4.3', livrable: CARNET, groupe: 0 },
      { code: 'C10.3', livrable: MAQUETTES, groupe: 1 },
      { code: 'C11.2', livrable: MAQUETTES, groupe: 1 },
      { code: 'C10.6', livrable: PLANCHES, libelle: 'Présenter le principe d\'assemblage sur deux planches lisibles à un mètre' },
      { code: 'C2.1', livrable: CARNET },
    ],
    groupes: [
      { libelle: 'Constituer un corpus de références et en tirer des principes formels réutilisables', livrable: CARNET },
      { libelle: 'Éprouver les assemblages par la maquette et en dégager un principe technique viable', livrable: MAQUETTES },
    ],
    seed: 11, inacheves: 3,
    ues: ['UE ATELIERS DE CREATION'], ecCodes: ['EC 11.1', 'EC 11.2'], compCode: 'C10.6',
    consignes: 'Rendu intermédiaire du projet : carnet de projet tenu depuis le lancement, trois maquettes de recherche au 1/5 sur l\'assemblage, deux planches A2 présentant le principe retenu. Oral de cinq minutes devant le groupe.',
    prof: 0,
  },
  {
    titre: 'Fiche de lecture — Objets du quotidien',
    annee: 1, semestre: 'S1', decalage: -21,
    livrables: ['Fiche de lecture'],
    items: [
      { code: 'C4.2', livrable: 'Fiche de lecture' },
      { code: 'C4.4', livrable: 'Fiche de lecture' },
      { code: 'C2.1', livrable: 'Fiche de lecture' },
    ],
    groupes: [],
    seed: 29, inacheves: 0,
    ues: ['UE HUMANITES et CULTURE'], ecCodes: ['EC 1.1'], compCode: 'C4.2',
    consignes: 'Lecture d\'un chapitre au choix dans la bibliographie, restitution en une page : thèse de l\'auteur, notions clés, lien avec le projet d\'atelier en cours.',
    prof: 2,
  },
  {
    titre: 'Soutenance intermédiaire — oral et planches',
    annee: 2, semestre: 'S4', decalage: -6,
    livrables: [ORAL, PLANCHES],
    items: [
      { code: 'C10.6', livrable: ORAL, libelle: 'Exposer le projet en cinq minutes, intentions puis démonstration' },
      { code: 'C2.2', livrable: ORAL },
      { code: 'C11.5', livrable: PLANCHES, libelle: 'Tenir le calendrier annoncé et rendre les pièces attendues' },
    ],
    groupes: [],
    seed: 47, inacheves: 8,
    ues: ['UE ATELIERS DE CREATION'], ecCodes: [], compCode: '',
    consignes: 'Oral de cinq minutes devant le groupe, deux planches A2 affichées. Questions du jury pendant cinq minutes.',
    prof: 0,
  },
];

/** One worked sheet, attached to its promotion, its items kept when the framework has their competency. */
export function ficheExemple(E: Espace, m: FicheModele, promo: Promotion, ref: Referentiel, aujourdhui: string): Fiche {
  const f = vierge(E.ECH, { semestre: m.semestre });
  const prof = ENSEIGNANTS_EXEMPLE[m.prof]!.nom;
  const ops: Regroupement[] = m.groupes.map((g) => ({ id: uid(), libelle: g.libelle, livrables: [g.livrable], critere: '' }));
  const codes = new Set(ref.competences.map((c) => c.code));
  const items: Item[] = m.items
    .filter((it) => codes.has(it.code))
    .map((it) => ({
      code: it.code, ecs: [], libelle: it.libelle ?? '', livrables: [it.livrable],
      op: it.groupe === undefined ? '' : ops[it.groupe]!.id, coef: 1, critere: '',
    }));
  Object.assign(f, {
    titre: m.titre,
    consignes: m.consignes,
    livrables: [...m.livrables],
    classes: [promo.nom],
    classe: promo.nom,
    promoId: promo.id,
    date: ajouterJours(aujourdhui, m.decalage),
    profs: [prof],
    prof,
    ues: [...m.ues],
    ecCodes: [...m.ecCodes],
    compCode: m.compCode,
    items,
    ops,
    preset: 'acq',
    niveaux: [...PRESETS.acq!.niveaux],
    opts: { crit: true, obs: true, coef: false },
    demo: true,
  } satisfies Partial<Fiche>);
  const g = migF(f);
  cleanOps(g);
  recalculerEcs(g, ref);
  return g;
}
