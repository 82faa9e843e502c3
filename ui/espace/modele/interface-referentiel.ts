// The interface state of the tab "Référentiel" (`ui.ref`, never stored): the pane, the kind and
// filter of "Définir", the step and matrix semester of "Constituer", and the explorer's view,
// filter, pivot, search and zoom. Changing pane, step, kind or matrix semester disarms the armed button.
import type { EtapeConstituer } from './edition-referentiel';
import { RAD } from './carte-radiale';
import { SANS_FILTRE, type RefFilter } from './explorateur';
import type { Regroupement } from './recherche-referentiel';
import type { Kind } from './types';

export type VoletRef = 'definir' | 'constituer' | 'explorer';

export const REF_PANES: readonly { id: VoletRef; label: string }[] = [
  { id: 'definir', label: 'Définir' },
  { id: 'constituer', label: 'Constituer' },
  { id: 'explorer', label: 'Explorer' },
];

export type VueExplorateur = 'radial' | 'chain' | 'ecsem' | 'compsem' | 'search';

export const VUES_EXPLORATEUR: readonly { id: VueExplorateur; label: string; aide: string }[] = [
  { id: 'radial', label: 'Carte radiale', aide: 'Les UE, leurs EC et leurs années en anneaux, les compétences en points autour.' },
  { id: 'chain', label: 'Carte heuristique', aide: 'Compétences, semestres, EC, UE et diplôme en colonnes reliées.' },
  { id: 'ecsem', label: 'Tableau EC × semestres', aide: 'Chaque EC avec son code à chaque semestre.' },
  { id: 'compsem', label: 'Tableau compétences × semestres', aide: 'Chaque compétence avec les EC qui la travaillent à chaque semestre.' },
  { id: 'search', label: 'Recherche', aide: 'Chercher une compétence par son code, son libellé, un EC ou une UE.' },
];

export interface EtatRef {
  pane: VoletRef;
  dk: Kind;
  dq: string;
  cp: EtapeConstituer;
  msem: string;
  view: VueExplorateur;
  filter: RefFilter;
  piv: { kind: string; id: string } | null;
  q: string;
  group: Regroupement;
  annee: number;
  sems: string[];
  /** The refusal shown under the dictionary (a code taken, an element still used). */
  refus: string | null;
  /** The radial wheel's angle, in degrees. */
  angle: number;
  /** The radial map's segment holding its one tab stop. */
  radFocus: number;
  /** The competency whose typed code was refused. */
  refusId: string | null;
}

export function creerEtatRef(): EtatRef {
  return {
    pane: 'explorer', dk: 'ues', dq: '', cp: 'ues', msem: '', view: 'radial', filter: SANS_FILTRE, piv: null,
    q: '', group: 'bloc', annee: 0, sems: [], refus: null, refusId: null, angle: 0, radFocus: 0,
  };
}

/** The radial zoom's start value. */
export const ZOOM_DEPART = RAD.ZMAX;

type AvecRef = { ref: EtatRef; arme: string | null };

function changer<K extends keyof EtatRef>(ui: AvecRef, cle: K, valeur: EtatRef[K]): boolean {
  if (ui.ref[cle] === valeur) return false;
  ui.ref[cle] = valeur;
  ui.arme = null;
  ui.ref.refus = null;
  return true;
}

export const changerVoletRef = (ui: AvecRef, v: VoletRef) => changer(ui, 'pane', v);
export const changerEtapeRef = (ui: AvecRef, v: EtapeConstituer) => changer(ui, 'cp', v);
export const changerTypeDico = (ui: AvecRef, v: Kind) => changer(ui, 'dk', v);
export const changerSemMatrice = (ui: AvecRef, v: string) => changer(ui, 'msem', v);
