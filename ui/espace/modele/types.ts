// Shapes of the workspace records as stored under the "dnmade." keys, and of the two views derived
// from them in memory (the materialised view of the active mention and the projected framework REF).
// Records come from storage and may carry fields of older versions: every record type stays open.

export type Kind = 'ues' | 'ecs' | 'blocs' | 'competences';

/** Per-year EC codes: year of training (1, 2, 3) as a key → code in that year. */
export type CodesAnnee = Record<string, string>;

export interface Diplome {
  id: string;
  nom: string;
  mention: string;
  code: string;
  duree?: number;
  [autre: string]: unknown;
}

export interface Niveau {
  annee: number;
  code: string;
  label: string;
  semestres?: string[];
  [autre: string]: unknown;
}

// Dictionary entries, shared by all mentions.
export interface DicoUe { id: string; nom: string; code: string; couleur: string; [autre: string]: unknown }
export interface DicoEc { id: string; nom: string; couleur: string; [autre: string]: unknown }
export interface DicoBloc { id: string; num: string; nom: string; [autre: string]: unknown }
export interface DicoComp { id: string; code: string; libelle: string; [autre: string]: unknown }

export interface Dico {
  ues: DicoUe[];
  ecs: DicoEc[];
  blocs: DicoBloc[];
  competences: DicoComp[];
  [autre: string]: unknown;
}

// Associations of one mention: which dictionary elements it retains and how it links them.
export interface AssocUe { id: string; sems: string[]; [autre: string]: unknown }
export interface AssocEc {
  id: string;
  ueId: string;
  sems: string[];
  ects: string;
  codes: CodesAnnee;
  [autre: string]: unknown;
}
export interface AssocBloc { id: string; [autre: string]: unknown }
export interface Lien { id: string; sems: string[] }
export interface AssocComp { id: string; bloc: string; ecs: Lien[]; [autre: string]: unknown }

export interface RefMention {
  ues: AssocUe[];
  ecs: AssocEc[];
  blocs: AssocBloc[];
  competences: AssocComp[];
  [autre: string]: unknown;
}

/** The four association arrays frozen at validation. */
export type Instantane = Pick<RefMention, Kind>;

export interface Version {
  id: string;
  date: string;
  note: string;
  snap: Instantane;
}

// Items of the materialised view: a dictionary entry joined with its association in the mention.
export type VueUe = DicoUe & AssocUe & { diplomeId: string };
export type VueEc = DicoEc & AssocEc;
export type VueBloc = DicoBloc & { diplomeId: string };
export type VueComp = DicoComp & AssocComp & { diplomeId: string; ecIds: string[] };

export interface Vue {
  ues: VueUe[];
  ecs: VueEc[];
  blocs: VueBloc[];
  competences: VueComp[];
}

export interface Livrable { nom: string; type: string; [autre: string]: unknown }
export interface Enseignant { id: string; nom: string; discipline?: string; [autre: string]: unknown }

/** The workspace record DATA; the view arrays and `_viewOf` exist in memory only. */
export interface Donnees extends Partial<Vue> {
  diplomes: Diplome[];
  activeDiplome: string;
  dico: Dico;
  refs: Record<string, RefMention>;
  niveaux: Niveau[];
  blocTint: string;
  livrables: Livrable[];
  enseignants: Enseignant[];
  moi?: string;
  etab?: { nom: string; uai: string; ville: string; academie: string };
  affectH?: Record<string, Record<string, Record<string, string[]>>>;
  versions?: Record<string, Version[]>;
  valide?: Record<string, string>;
  ecv2?: true;
  nvv2?: true;
  _viewOf?: string;
  [autre: string]: unknown;
}

// The projected framework read by all evaluation code.
export interface RefEntree {
  ec: string;
  id: string;
  nom: string;
  couleur: string;
  ue: string;
  sem: string;
  dn: string;
}
export interface RefEc { id: string; nom: string; couleur: string; codes: CodesAnnee; ue: string; sems: string[] }
export interface RefComp { code: string; libelle: string; bloc: string; ecs: RefEntree[] }
export interface Referentiel {
  meta: { diplome: string; diplomeNom: string; mention: string; blocTint: string; niveaux: Niveau[] };
  blocs: { num: string; nom: string }[];
  ues: { nom: string; couleur: string; code: string; sems: string[] }[];
  ecs: RefEc[];
  competences: RefComp[];
}

export interface Eleve { id: string; nom: string; [autre: string]: unknown }

export interface Promotion {
  id: string;
  diplomeId: string;
  debut: number;
  nom: string;
  liste: Eleve[];
  eleves: string;
  refV?: string;
  as?: string;
  annee?: number;
  [autre: string]: unknown;
}

export interface Item {
  code: string;
  ecs: string[];
  libelle: string;
  livrables: string[];
  op: string;
  coef: number;
  critere?: string;
  [autre: string]: unknown;
}

export interface Regroupement {
  id: string;
  libelle: string;
  livrables: string[];
  critere?: string;
  [autre: string]: unknown;
}

/** An evaluation sheet: an element of "dnmade.fiches", or the draft under "dnmade.draft". */
export interface Fiche {
  id: string;
  titre: string;
  consignes: string;
  livrables: string[];
  classes: string[];
  classe: string;
  promoId: string;
  semestre: string;
  semManuel?: boolean;
  date: string;
  distribPrev?: string;
  renduPrev?: string;
  profs: string[];
  prof: string;
  ues: string[];
  ecCodes: string[];
  compCode: string;
  items: Item[];
  ops: Regroupement[];
  preset: string;
  niveaux: string[];
  opts: { crit: boolean; obs: boolean; coef: boolean; [autre: string]: unknown };
  eleves: string;
  eleveIds: string[];
  res: Record<string, unknown>;
  suivi?: Record<string, unknown>;
  restit?: Record<string, string>;
  annulee?: string;
  refV?: string;
  demo?: true;
  [autre: string]: unknown;
}

export interface Prefs { critLabel: string; [autre: string]: unknown }

/**
 * The workspace state: the records read at load and kept in step with the store, and REF.
 * Every model function takes it explicitly; the views hold one instance.
 */
export interface Espace {
  LS: import('./stockage').LS;
  DATA: Donnees;
  /** The framework that evaluation code reads: the version the draft follows, else the working one. */
  REF: Referentiel;
  fiches: Fiche[];
  /** The sheet under edition. */
  F: Fiche;
  promos: Promotion[];
  MOD: import('./modules').Modules;
  ECH: import('./echelles').Echelles;
  PREFS: Prefs;
  /** Repaints the views after an establishment or framework edit; none before the views exist. */
  repeindre: (() => void) | null;
}
