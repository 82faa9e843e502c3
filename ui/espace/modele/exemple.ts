// The example data ("Charger un exemple"): the two seeded generators, the fictitious people, the
// three worked sheets with their results (`fillRes`), the extended example over four mentions
// (`demoMass`) and the loading itself (`loadDemo`), which computes every record on copies and then
// writes them all in one synchronous batch, with the snapshot that lets the example be removed.
//
// Loading never takes anything away from the teacher: existing records are kept, the default
// framework goes into an empty mention without touching the rest of the establishment, the example
// works in promotions of its own (marked `demo`), in a mention of its own when the teacher's
// promotions occupy the same years, and writes results only for the students it created.
import { anneeScolaire, asStart, isoToday, SEMS } from './calendrier';
import { buildData, SUPPORTS_DEF } from './construction';
import { DEF_PRESET_GET, niveauxEchelle, PRESETS } from './echelles';
import { etatBrouillon } from './editeur';
import { studentsOf } from './eleves-fiche';
import { diplomeActif, diplomeDe, dipCode, dipDuree } from './etablissement';
import { cleanOps, itemEcs, migF, recalculerEcs, vierge } from './fiche';
import { lignesOf } from './formulation';
import { newId, uid } from './identifiants';
import { migrateData } from './migrations';
import { migPromoCohorte, syncListe } from './promotions';
import { addMention, compsFor } from './referentiel';
import { REF_DEFAULT } from './referentiel-defaut';
import { affectDe, promoEcs } from './repartition';
import { pctLvl, pctSnap, type Resultat } from './resultats';
import { rangSemestre } from './semestre-fiche';
import { CLES, PREFIXE } from './stockage';
import type { Diplome, Donnees, Enseignant, Espace, Fiche, Item, Promotion, Referentiel, RefMention, Regroupement } from './types';
import { copie, estObjet, normaliser, objets, texte, type Brut } from './valeurs';
import { computeREF } from './versions';
import { absorb, INITIALE, KINDS, materialize, projectRef, sansVue } from './vue';
import { enregistrerChargement, lireInstantane, memeEnregistrement } from '../../socle/instantane-exemple';

// ——— Seeded generators ———

/**
 * The example's generator (an LCG). The arithmetic is that of doubles on purpose: the product
 * exceeds 2^53 and is rounded before the addition and the remainder, and the example's data depend
 * on that rounding (exact integers give another sequence from the second draw on).
 */
export function demoRng(seed: number): () => number {
  let x = seed || 7;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
}

export interface Generateur {
  draw(): number;
  pick<T>(liste: readonly T[]): T;
  shuffle<T>(liste: readonly T[]): T[];
}

/** The extended example's generator (Park–Miller; every product stays below 2^53, so it is exact). */
export function genEtendu(graine = 20251): Generateur {
  let etat = graine;
  const draw = () => {
    etat = (etat * 16807) % 2147483647;
    return (etat - 1) / 2147483646;
  };
  return {
    draw,
    pick: (liste) => liste[Math.floor(draw() * liste.length)]!,
    shuffle: (liste) => {
      const l = [...liste];
      for (let i = l.length - 1; i >= 1; i--) {
        const j = Math.floor(draw() * (i + 1));
        [l[i], l[j]] = [l[j]!, l[i]!];
      }
      return l;
    },
  };
}

// ——— Fictitious people ———

export const ENSEIGNANTS_EXEMPLE: readonly { nom: string; discipline: string }[] = [
  { nom: 'Hélène Vasseur', discipline: 'Atelier de création' },
  { nom: 'Marc Delorme', discipline: 'Technologies et matériaux' },
  { nom: 'Isabelle Faure', discipline: 'Humanités' },
];

export const ENSEIGNANTS_ETENDU: readonly { nom: string; discipline: string }[] = [
  { nom: 'Camille Rivière', discipline: 'Atelier de création' },
  { nom: 'Thomas Berthelot', discipline: 'Technologies et matériaux' },
  { nom: 'Nadia Benali', discipline: 'Humanités' },
  { nom: 'Julien Perrot', discipline: 'Outils numériques' },
  { nom: 'Élodie Chastel', discipline: 'Culture du design' },
  { nom: 'Karim Haddad', discipline: 'Langues vivantes' },
];

/** Year 2 (14) and year 1 (12) of the worked sheets; their surnames are outside the drawn lists, so they stay. */
export const ELEVES_ANNEE2: readonly string[] = [
  'Léa Fournier', 'Hugo Lambert', 'Inès Moreau', 'Nathan Girard', 'Manon Roussel', 'Théo Bonnet', 'Camille Dupré',
  'Louis Chevalier', 'Jade Mercier', 'Arthur Blanchard', 'Zoé Guérin', 'Noah Lemaire', 'Chloé Barbier', 'Enzo Marchand',
];
export const ELEVES_ANNEE1: readonly string[] = [
  'Lina Carpentier', 'Jules Renaud', 'Emma Picard', 'Gabriel Rolland', 'Sarah Lacroix', 'Adam Collet',
  'Alice Gauthier', 'Raphaël Brunet', 'Louise Hamon', 'Maël Perrin', 'Rose Vidal', 'Sacha Leclerc',
];

/** First names and surnames combined by the extended example. */
export const PRENOMS: readonly string[] = [
  'Agathe', 'Ambre', 'Anaïs', 'Antoine', 'Axel', 'Baptiste', 'Bastien', 'Capucine', 'Céleste', 'Clara', 'Clément',
  'Colin', 'Diane', 'Eliott', 'Elsa', 'Éva', 'Félix', 'Gaspard', 'Héloïse', 'Iris', 'Jeanne', 'Joseph', 'Juliette',
  'Justine', 'Léon', 'Léonie', 'Lilou', 'Lucas', 'Lucie', 'Margaux', 'Marius', 'Martin', 'Mathis', 'Mila', 'Nina',
  'Noé', 'Océane', 'Oscar', 'Paul', 'Pauline', 'Quentin', 'Rayan', 'Romane', 'Samuel', 'Simon', 'Solène', 'Tom',
  'Valentin', 'Victor', 'Yanis', 'Yasmine', 'Zélie',
];
export const NOMS: readonly string[] = [
  'Aubert', 'Bailly', 'Benard', 'Bertin', 'Besson', 'Boyer', 'Caron', 'Charpentier', 'Cordier', 'Da Silva',
  'Delmas', 'Denis', 'Durand', 'Fabre', 'Fleury', 'Gaillard', 'Gilles', 'Hoarau', 'Huet', 'Jacquet', 'Joly',
  'Langlois', 'Leblanc', 'Le Gall', 'Lemoine', 'Masson', 'Meunier', 'Morel', 'Noël', 'Olivier', 'Paris', 'Poirier',
  'Prévost', 'Renard', 'Riviere', 'Roche', 'Royer', 'Schmitt', 'Tessier', 'Vasseur',
];
/** Earlier lists (42 and 38), kept only to recognise promotions an earlier example filled. */
export const PRENOMS_ANCIENS: readonly string[] = PRENOMS.slice(0, 42);
export const NOMS_ANCIENS: readonly string[] = NOMS.slice(0, 38);

/** A name made of a drawn first name and surname (from the current lists, or from the earlier ones). */
export function nomGenere(nom: string): boolean {
  const t = nom.trim();
  for (let i = t.indexOf(' '); i > 0; i = t.indexOf(' ', i + 1)) {
    const p = t.slice(0, i);
    const n = t.slice(i + 1);
    if ((PRENOMS.includes(p) && NOMS.includes(n)) || (PRENOMS_ANCIENS.includes(p) && NOMS_ANCIENS.includes(n))) return true;
  }
  return false;
}

/**
 * A student the example created: one of its fixed names or a drawn one. A student the teacher
 * added to an example promotion, or renamed, is his: the example neither renames him nor writes
 * results for him.
 */
export function eleveExemple(nom: unknown): boolean {
  const t = texte(nom).trim();
  return ELEVES_ANNEE2.includes(t) || ELEVES_ANNEE1.includes(t) || nomGenere(t);
}

/** The example's class list on a promotion: its names re-synchronised, the teacher's own students kept after them. */
function synchroniserExemple(p: Promotion, noms: readonly string[]): Promotion {
  const siens = objets<{ id: string; nom: string }>(p.liste).filter((e) => !eleveExemple(e.nom));
  syncListe(p, noms.join('\n'));
  if (siens.length) {
    p.liste.push(...siens);
    p.eleves = p.liste.map((e) => texte(e.nom)).join('\n');
  }
  return p;
}

// ——— Dates ———

/** Days since 1970-01-01 of an ISO date (proleptic Gregorian calendar, plain arithmetic). */
function jourUtc(iso: string): number {
  let a = Number(iso.slice(0, 4));
  const m = Number(iso.slice(5, 7));
  const j = Number(iso.slice(8, 10));
  a -= m <= 2 ? 1 : 0;
  const ere = Math.floor(a / 400);
  const ae = a - ere * 400;
  const ja = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + j - 1;
  const je = ae * 365 + Math.floor(ae / 4) - Math.floor(ae / 100) + ja;
  return ere * 146097 + je - 719468;
}

const deux = (n: number) => (n < 10 ? `0${n}` : String(n));

/** An ISO date moved by whole days; arithmetic on day numbers, no time zone can shift it. */
export function ajouterJours(iso: string, n: number): string {
  const z = jourUtc(iso) + n + 719468;
  const ere = Math.floor(z / 146097);
  const je = z - ere * 146097;
  const ae = Math.floor((je - Math.floor(je / 1460) + Math.floor(je / 36524) - Math.floor(je / 146096)) / 365);
  const ja = je - (365 * ae + Math.floor(ae / 4) - Math.floor(ae / 100));
  const mp = Math.floor((5 * ja + 2) / 153);
  const j = ja - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const a = ae + ere * 400 + (m <= 2 ? 1 : 0);
  return `${String(a).padStart(4, '0')}-${deux(m)}-${deux(j)}`;
}

function ecartJours(de: string, a: string): number {
  return jourUtc(a) - jourUtc(de);
}

// ——— Results of the worked sheets ———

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

function resultatVide(): Resultat {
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

interface ItemModele { code: string; livrable: string; libelle?: string; groupe?: number }
interface FicheModele {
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
function ficheExemple(E: Espace, m: FicheModele, promo: Promotion, ref: Referentiel, aujourdhui: string): Fiche {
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

// ——— Establishment records ———

/** A teacher of that name, added (with a `uid()` id, marked as the example's) when missing. */
function assurerEnseignant(d: Donnees, nom: string, discipline: string): Enseignant {
  const cle = normaliser(nom);
  const existant = objets<Enseignant>(d.enseignants).find((t) => normaliser(t.nom) === cle);
  if (existant) return existant;
  const ids = new Set(objets<Enseignant>(d.enseignants).map((t) => t.id));
  let id = uid();
  while (ids.has(id)) id = uid();
  const t: Enseignant = { id, nom, discipline, demo: true };
  d.enseignants.push(t);
  return t;
}

/** A mention without any competency (the active one, when the example must install a framework). */
function sansCompetence(d: Donnees, diplomeId: string): boolean {
  return objets(d.refs[diplomeId]?.competences).length === 0;
}

function mentionVide(d: Donnees, diplomeId: string): boolean {
  return KINDS.every((k) => objets(d.refs[diplomeId]?.[k]).length === 0);
}

/**
 * Installs the default framework into a mention: its dictionary entries join the dictionary (ids
 * already taken are renumbered), its associations become the mention's. The teacher's other
 * mentions, teachers, establishment, assignments and versions stay as they are.
 */
function installerReferentielDefaut(d: Donnees, diplomeId: string): void {
  const def = migrateData(buildData(REF_DEFAULT, [...SUPPORTS_DEF]));
  const pris = new Set<string>();
  for (const k of KINDS) for (const e of objets(d.dico[k])) pris.add(texte(e.id));
  const nouveaux = new Map<string, string>();
  for (const k of KINDS) {
    for (const e of objets(def.dico[k])) {
      let id = texte(e.id);
      if (pris.has(id)) {
        id = newId(INITIALE[k]);
        while (pris.has(id)) id = newId(INITIALE[k]);
        nouveaux.set(texte(e.id), id);
      }
      pris.add(id);
      (d.dico[k] as Brut[]).push({ ...e, id });
    }
  }
  const r = (id: unknown) => nouveaux.get(texte(id)) ?? texte(id);
  const src = def.refs[def.activeDiplome]!;
  const ref: RefMention = {
    ues: src.ues.map((a) => ({ ...a, id: r(a.id) })),
    ecs: src.ecs.map((a) => ({ ...a, id: r(a.id), ueId: a.ueId ? r(a.ueId) : '' })),
    blocs: src.blocs.map((a) => ({ ...a, id: r(a.id) })),
    competences: src.competences.map((a) => ({ ...a, id: r(a.id), ecs: objets(a.ecs).map((l) => ({ id: r(l.id), sems: [...l.sems] })) })),
  };
  d.refs[diplomeId] = ref;
  if (!objets(d.niveaux).length) d.niveaux = copie(def.niveaux);
  if (!objets(d.livrables).length) d.livrables = copie(def.livrables);
  const dip = diplomeDe(d, diplomeId)!;
  // The untouched diploma of a fresh installation takes the framework's name, as the framework says.
  if (texte(dip.nom) === 'Diplôme' && !texte(dip.mention) && !texte(dip.code)) {
    const modele = def.diplomes[0]!;
    dip.nom = modele.nom;
    dip.mention = modele.mention;
  }
}

/**
 * Step 1: when the active mention has no competency, the default framework. An empty mention
 * receives it; a mention holding the teacher's own UEs or ECs keeps them, and the framework goes
 * into a new mention of the example, made active.
 */
function assurerReferentiel(d: Donnees): void {
  const a = d.activeDiplome;
  if (!sansCompetence(d, a)) return;
  if (mentionVide(d, a)) {
    installerReferentielDefaut(d, a);
  } else {
    const nom = 'DN MADE';
    const libre = !d.diplomes.some((x) => normaliser(x.nom) === normaliser(nom) && normaliser(x.mention) === 'objet');
    const dip: Diplome = { id: newId('d'), nom, mention: libre ? 'Objet' : 'Objet (exemple)', code: '', duree: 3, demo: true };
    d.diplomes.push(dip);
    installerReferentielDefaut(d, dip.id);
    d.activeDiplome = dip.id;
  }
  materialize(d);
}

/** A code no other mention uses, from a base ("DNOX", then "DNOX2"…). */
function codeLibre(d: Donnees, base: string): string {
  const pris = new Set(d.diplomes.map((x) => dipCode(x)));
  let code = base;
  for (let i = 2; pris.has(code); i++) code = base + i;
  return code;
}

/**
 * The mention the example works in for a mention of the establishment: that mention itself,
 * unless the teacher's own promotions occupy one of the start years the example fills (from
 * Y − duration to Y); then a mention of the example beside it, same framework, its own code, so
 * that no promotion of the example ever shares a name with one of the teacher's.
 */
function mentionDeTravail(d: Donnees, promos: readonly Promotion[], dip: Diplome, Y: number): Diplome {
  const duree = dipDuree(dip);
  const occupee = promos.some((p) => p.diplomeId === dip.id && p.demo !== true && Number(p.debut) >= Y - duree && Number(p.debut) <= Y);
  if (!occupee) return dip;
  const mention = `${texte(dip.mention).trim() || texte(dip.nom).trim()} (exemple)`;
  const existante = d.diplomes.find((x) => x.demo === true && normaliser(x.nom) === normaliser(dip.nom) && normaliser(x.mention) === normaliser(mention));
  if (existante) return existante;
  const copieDip = addMention(d, dip.id, texte(dip.nom));
  copieDip.mention = mention;
  copieDip.code = codeLibre(d, `${dipCode(dip) || 'DN'}X`);
  copieDip.duree = duree;
  copieDip.demo = true;
  return copieDip;
}

/** The example's promotion of a mention and start year: reused when the example made it, else created. */
function promoExemple(E: Pick<Espace, 'DATA' | 'promos'>, diplomeId: string, debut: number): Promotion {
  let p = E.promos.find((x) => x.demo === true && x.diplomeId === diplomeId && Number(x.debut) === debut);
  if (!p) {
    p = { id: uid(), diplomeId, debut, nom: '', liste: [], eleves: '', demo: true };
    E.promos.push(p);
  }
  return migPromoCohorte(p, E.DATA);
}

/** Makes a mention the active one, its view rebuilt (the former view written back first). */
function activer(d: Donnees, id: string): void {
  absorb(d);
  d.activeDiplome = id;
  materialize(d);
}

// ——— The extended example ———

export const KINDS_TRAVAUX: readonly (readonly [label: string, livrable: string])[] = [
  ['Rendu de projet', 'Carnet de projet'],
  ['Workshop', 'Planches de projet'],
  ['Fiche de lecture', 'Fiche de lecture'],
  ['Oral de présentation', 'Oral de présentation de projet'],
  ["Carnet d'expérimentation", "Catalogue d'expérimentation"],
  ['Revue de projet', 'Maquettes de recherches'],
  ['Dossier de recherche', 'Devoir réflexif'],
  ['Exposition de fin de semestre', "Carnet d'exposition"],
];

const APPRECIATIONS_ETENDU: readonly string[] = [
  'Bon engagement, à poursuivre.',
  'Travail sérieux, manque encore d\'audace.',
  'Progrès nets depuis le dernier rendu.',
  'Attention à la régularité du carnet.',
  'Oral clair et argumenté.',
];

const MENTIONS_ETENDU: readonly { mention: string; code: string; theme: string }[] = [
  { mention: 'Espace', code: 'DNE', theme: 'l\'aménagement d\'espace' },
  { mention: 'Graphisme', code: 'DNG', theme: 'l\'identité visuelle' },
  { mention: 'Matériaux', code: 'DNM', theme: 'la matière textile' },
];

const MOIS_S1 = [10, 11, 12, 1, 1];
const MOIS_S2 = [2, 3, 4, 5, 6];

export interface BilanEtendu { mentions: number; promotions: number; eleves: number; fiches: Fiche[] }

/**
 * The extended example: for the active mention and three others, every promotion from the one that
 * has left to this year's, fictitious students, service assignments, and two or three sheets per
 * open semester with their follow-up, results and hand-backs, drawn from the second generator.
 * Levels are computed on the scale the sheets take (the default one), so that every stored level
 * names one of its levels.
 */
export function demoMass(E: Espace, aujourdhui: string = isoToday()): BilanEtendu {
  const d = E.DATA;
  const g = genEtendu();
  const Y = asStart(anneeScolaire(aujourdhui))!;
  const hier = ajouterJours(aujourdhui, -1);
  const avantActive = d.activeDiplome;
  const active = diplomeActif(d)!;

  // 1. Mentions.
  const mentions: { dip: Diplome; theme: string }[] = [{ dip: mentionDeTravail(d, E.promos, active, Y), theme: 'le mobilier' }];
  for (const m of MENTIONS_ETENDU) {
    let dip = d.diplomes.find((x) => normaliser(x.nom) === normaliser(active.nom) && normaliser(x.mention) === normaliser(m.mention));
    if (!dip) {
      dip = addMention(d, active.id, texte(active.nom));
      dip.mention = m.mention;
      dip.code = m.code;
      dip.duree = dipDuree(active);
      dip.demo = true;
    }
    const travail = mentionDeTravail(d, E.promos, dip, Y);
    if (!mentions.some((x) => x.dip.id === travail.id)) mentions.push({ dip: travail, theme: m.theme });
  }

  // 2. Teachers; the first becomes "C'est moi" when nobody is and the teachers are all the example's.
  const toutExemple = objets<Enseignant>(d.enseignants).every((t) => t.demo === true);
  const six = ENSEIGNANTS_ETENDU.map((t) => assurerEnseignant(d, t.nom, t.discipline));
  if (!d.moi && toutExemple) d.moi = six[0]!.id;

  // 3. Deliverables.
  const noms = objets(d.livrables).map((l) => texte(l.nom).trim()).filter(Boolean);
  const livrables = noms.length ? noms : ['Carnet de projet', 'Planches de projet', 'Oral de présentation de projet'];

  const preset = DEF_PRESET_GET(E.ECH);
  const niveaux = niveauxEchelle(E.ECH, preset);
  const N = Math.max(1, niveaux.length);
  const fiches: Fiche[] = [];
  const ecsParAnnee = new Map<string, ReturnType<typeof promoEcs>>();
  let promotions = 0;
  let eleves = 0;

  // 4. Each mention, made active while it is processed.
  for (const { dip, theme } of mentions) {
    // Active while processed; nothing edits the view meanwhile, so it is rebuilt only at the end
    // (REF and the ECs of a promotion are read from the stored framework of a mention not in view).
    d.activeDiplome = dip.id;
    const ref = projectRef(d);
    const duree = dipDuree(dip);
    const T = normaliser(dip.mention) === 'graphisme' || normaliser(dip.mention) === 'materiaux' ? six.slice(1) : six;
    for (let k = 0; k <= duree; k++) {
      const p = promoExemple(E, dip.id, Y - k);
      promotions++;

      // b. Service assignment, for every school year the promotion has lived.
      for (let s = p.debut; s <= Y && s < p.debut + duree; s++) {
        const as = `${s}-${s + 1}`;
        const deja = affectDe(d, as, p.id);
        // The ECs depend only on the mention and the year of training: listed once for each.
        const cle = `${dip.id}|${s - p.debut}`;
        let ecs = ecsParAnnee.get(cle);
        if (!ecs) ecsParAnnee.set(cle, (ecs = promoEcs(d, p, as)));
        ecs.forEach((ec, j) => {
          if (Array.isArray(deja[ec.id]) && deja[ec.id]!.length) return;
          const n = T.length;
          const ids = g.draw() < 0.2 ? [T[j % n]!.id, T[(j + 2) % n]!.id] : [T[(j + Math.floor(g.draw() * 3)) % n]!.id];
          if (!estObjet(d.affectH)) d.affectH = {};
          const annee = (d.affectH[as] ??= {});
          const parPromo = (annee[p.id] ??= {});
          parPromo[ec.id] = ids;
        });
      }

      // c. Students: drawn when the promotion has none, or only drawn names.
      const liste = objets<{ id: string; nom: string }>(p.liste);
      if (!liste.length || liste.every((e) => nomGenere(texte(e.nom)))) {
        const combien = liste.length || 12 + Math.floor(g.draw() * 5);
        const tires: string[] = [];
        while (tires.length < combien) {
          const nom = `${g.pick(PRENOMS)} ${g.pick(NOMS)}`;
          if (!tires.includes(nom)) tires.push(nom);
        }
        if (liste.length) liste.forEach((e, i) => (e.nom = tires[i]!));
        else p.liste = tires.map((nom) => ({ id: newId('s'), nom }));
        p.eleves = objets<{ nom: string }>(p.liste).map((e) => e.nom).join('\n');
      }
      eleves += objets(p.liste).length;
      const sesEleves = objets<{ id: string; nom: string }>(p.liste).filter((e) => eleveExemple(e.nom));

      // d. Sheets of the semesters already open.
      const ouverts = Math.min(6, k < duree ? 2 * k + rangSemestre(aujourdhui) : 2 * duree);
      for (let si = 0; si < ouverts; si++) {
        const sem = SEMS[si]!;
        const comps = compsFor(ref, sem);
        if (!comps.length) continue;
        const nev = 2 + Math.floor(g.draw() * 2);
        const annee = p.debut + Math.floor(si / 2);
        for (let e = 0; e < nev; e++) {
          const [label, livrableType] = g.pick(KINDS_TRAVAUX);
          const livrable = livrables.includes(livrableType) ? livrableType : g.pick(livrables);
          const melange = g.shuffle(comps);
          const choisies = melange.slice(0, 3 + Math.floor(g.draw() * 4));
          const rang = Math.min(4, Math.floor(((e + 0.5) * 5) / nev));
          const mois = si % 2 === 0 ? MOIS_S1[rang]! : MOIS_S2[rang]!;
          const an = si % 2 === 0 && mois >= 9 ? annee : annee + 1;
          const jour = 3 + Math.floor(g.draw() * 24);
          const date = `${an}-${String(mois).padStart(2, '0')}-${String(jour).padStart(2, '0')}`;
          const ecart = ecartJours(aujourdhui, date);
          if (ecart > 40) continue;
          const futur = ecart > 0;
          const passe = ecart < 0;
          const recent = -ecart < 20;
          const main = !futur && g.draw() < 0.28;

          const suivi: Brut = {};
          let saisie = ajouterJours(date, -(14 + Math.floor(g.draw() * 10)));
          if (saisie > hier) saisie = hier;
          suivi.saisie = saisie;
          const distrib = ajouterJours(date, -(9 + Math.floor(g.draw() * 4)));
          if (passe || distrib < aujourdhui) {
            suivi.distrib = distrib;
            suivi.butoir = date;
          }
          if (main && !recent) {
            suivi.evalue = ajouterJours(date, 2 + Math.floor(g.draw() * 5));
            suivi.mode = 'main';
          } else if (main) suivi.mode = 'main';

          const res: Record<string, Resultat> = {};
          if (passe && !main) {
            // The line keys are made once per sheet: property keys built anew for every student cost more than the results.
            const cles = choisies.map((c) => `one:${c.code}`);
            for (const el of sesEleves) {
              const r = resultatVide();
              const base = 18 + 11 * si + (g.draw() * 30 - 15);
              for (const cle of cles) {
                if (recent && g.draw() < 0.35) continue;
                const pct = pctSnap(Math.min(100, Math.max(0, base + g.draw() * 40 - 12)), N);
                r.n[cle] = pctLvl(pct, N);
                r.p[cle] = pct;
              }
              if (g.draw() < 0.25) r.appr = g.pick(APPRECIATIONS_ETENDU);
              res[el.id] = r;
            }
          }

          const prof = g.pick(six).nom;
          const f = vierge(E.ECH, { semestre: sem });
          Object.assign(f, {
            demo: true,
            promoId: p.id,
            classes: [p.nom],
            classe: p.nom,
            titre: `${label} — ${theme} (${sem})`,
            livrables: [livrable],
            date,
            profs: [prof],
            prof,
            consignes: `${label} portant sur ${theme}.`,
            items: choisies.map((c) => ({ code: c.code, ecs: itemEcs(c, sem, []), libelle: '', livrables: [livrable], op: '', coef: 1, critere: '' })),
            preset,
            niveaux: [...niveaux],
            res,
            suivi,
          } satisfies Partial<Fiche>);

          const restitution = ajouterJours(date, 7 + Math.floor(g.draw() * 10));
          const sansRestitution = futur || recent || restitution > aujourdhui || (main && !suivi.evalue);
          if (!sansRestitution) {
            for (const el of sesEleves) {
              if (g.draw() < 0.92) (res[el.id] ??= resultatVide()).rest = restitution;
            }
            f.restit = { [p.nom]: restitution };
          }
          fiches.push(f);
        }
      }
    }
  }

  // 5. The mention active before is active again; sheets newest first.
  activer(d, diplomeDe(d, avantActive) ? avantActive : d.diplomes[0]!.id);
  fiches.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  return { mentions: mentions.length, promotions, eleves, fiches };
}

// ——— Loading ———

export interface BilanExemple {
  mentions: number;
  promotions: number;
  evaluations: number;
  elevesActive: boolean;
}

/** The report of a loading: "Exemple chargé : 4 mentions, 16 promotions, 41 évaluations, résultats saisis." */
export function texteExempleCharge(b: BilanExemple): string {
  const ajout = b.elevesActive ? ' · module Élèves activé' : '';
  return `Exemple chargé : ${b.mentions} mentions, ${b.promotions} promotions, ${b.evaluations} évaluations, résultats saisis${ajout}.`;
}

/** The key of the example's snapshot, read by its removal. */
export const CLE_EXEMPLE = 'zelmo.exemple';

/** The workspace keys a loading may write; the snapshot holds them as the store held them. */
const CLES_ESPACE = [CLES.data, CLES.fiches, CLES.draft, CLES.promos, CLES.modules, CLES.echelles, CLES.prefs, CLES.ref, CLES.supports];

function entreesEspace(E: Espace): Record<string, string> {
  const sortie: Record<string, string> = {};
  for (const cle of CLES_ESPACE) {
    const v = E.LS.brut(cle);
    if (v !== null && cle.startsWith(PREFIXE)) sortie[cle] = v;
  }
  return sortie;
}

/** The sheets the previous loading wrote, by id (none without a snapshot). */
function fichesDuChargementPrecedent(E: Espace): Map<string, unknown> {
  const snap = lireInstantane({ [CLE_EXEMPLE]: E.LS.brut(CLE_EXEMPLE) ?? undefined });
  const m = new Map<string, unknown>();
  try {
    for (const f of objets(JSON.parse(snap?.apres[CLES.fiches] ?? '[]'))) if (typeof f.id === 'string') m.set(f.id, f);
  } catch {
    // An unreadable snapshot tells nothing: earlier example sheets are then replaced.
  }
  return m;
}

/**
 * A sheet kept by a new loading: the teacher's own, and an earlier example sheet that he changed
 * since the previous loading (results entered, wording edited…), which then becomes his.
 */
function gardee(f: Fiche, ecritesAvant: Map<string, unknown>): boolean {
  if (f.demo !== true) return true;
  const ecrite = ecritesAvant.get(f.id);
  if (ecrite === undefined || memeEnregistrement(f, ecrite)) return false;
  delete f.demo;
  return true;
}

export interface Chargement extends BilanExemple {
  /** The draft became the first sheet (false: the draft held unsaved work, kept). */
  brouillonRemplace: boolean;
}

/**
 * Loads the example. Every record is computed on copies; the workspace and the store change only
 * once all is computed, and all keys are written in the same synchronous run, so that the deferred
 * saver puts them in the vault in one write. The snapshot "zelmo.exemple" records the entries
 * before the first loading and after this one.
 */
export function loadDemo(E: Espace, aujourdhui: string = isoToday()): Chargement {
  const avant = entreesEspace(E);
  const ecritesAvant = fichesDuChargementPrecedent(E);
  const W: Espace = {
    ...E,
    DATA: copie(E.DATA),
    promos: copie(E.promos),
    fiches: copie(E.fiches),
    F: copie(E.F),
    MOD: { ...E.MOD },
  };
  const d = W.DATA;
  absorb(d);
  materialize(d);

  // 1. A framework.
  assurerReferentiel(d);
  const Y = asStart(anneeScolaire(aujourdhui))!;

  // 2. Three teachers.
  for (const t of ENSEIGNANTS_EXEMPLE) assurerEnseignant(d, t.nom, t.discipline);

  // 3. Two promotions of the example, in the mention it works in.
  const base = diplomeActif(d)!;
  const A = mentionDeTravail(d, W.promos, base, Y);
  const promo2 = synchroniserExemple(promoExemple(W, A.id, Y - 1), ELEVES_ANNEE2);
  const promo1 = synchroniserExemple(promoExemple(W, A.id, Y), ELEVES_ANNEE1);

  // 4. Three sheets with results, on the framework of the active mention.
  d.activeDiplome = A.id;
  const ref = projectRef(d);
  const [m1, m2, m3] = FICHES_EXEMPLE as [FicheModele, FicheModele, FicheModele];
  const f1 = ficheExemple(W, m1, promo2, ref, aujourdhui);
  const f2 = ficheExemple(W, m2, promo1, ref, aujourdhui);
  const f3 = ficheExemple(W, m3, promo2, ref, aujourdhui);
  for (const [f, m] of [[f1, m1], [f2, m2], [f3, m3]] as const) fillRes(W, f, m.seed, m.inacheves);
  d.activeDiplome = base.id;

  // 5. The extended example.
  const etendu = demoMass(W, aujourdhui);

  // 6. Sheets: the three, the extended ones, then the teacher's own (earlier example sheets go).
  // The draft becomes the first sheet, unless it holds work not saved in the list; the mention
  // active is then the first sheet's, as when a saved sheet is opened.
  W.fiches = [f1, f3, f2, ...etendu.fiches, ...W.fiches.filter((f) => gardee(f, ecritesAvant))];
  const brouillonRemplace = etatBrouillon(E) === 'a-jour';
  if (brouillonRemplace) {
    W.F = copie(f1);
    if (A.id !== d.activeDiplome) activer(d, A.id);
  }

  // 7. The module Élèves.
  const elevesActive = !W.MOD.eleves;
  W.MOD.eleves = true;

  // Commit: the workspace, then every key in one run, then the snapshot.
  E.DATA = W.DATA;
  E.promos = W.promos;
  E.fiches = W.fiches;
  E.F = W.F;
  E.MOD = W.MOD;
  E.REF = computeREF(E);
  W.LS.set(CLES.data, sansVue(E.DATA));
  W.LS.set(CLES.promos, E.promos);
  W.LS.set(CLES.fiches, E.fiches);
  W.LS.set(CLES.draft, E.F);
  W.LS.set(CLES.modules, E.MOD);
  // Only what this loading added counts as the example's: what the teacher made since the previous
  // loading joins the state before it, so that removing the example keeps it.
  const ancien = lireInstantane({ [CLE_EXEMPLE]: E.LS.brut(CLE_EXEMPLE) ?? undefined });
  E.LS.set(CLE_EXEMPLE, enregistrerChargement(ancien, avant, entreesEspace(E)));
  return {
    mentions: etendu.mentions,
    promotions: etendu.promotions,
    evaluations: etendu.fiches.length + 3,
    elevesActive,
    brouillonRemplace,
  };
}
