// The interface state `ui` (never stored): the tab shown, the pane and choices of each tab, and the
// one destructive button armed at a time. Also the tab bar's and the panes' labels.
import { creerEtatRef, ZOOM_DEPART, type EtatRef } from './interface-referentiel';
import type { FiltreProgres } from './etape-competences';
import type { PromotionRetiree } from './gestion-promotions';
import { creerEtatProg, type EtatProg } from './progression';

export type Onglet = 'saved' | 'new' | 'prog' | 'ref' | 'org' | 'set';
export type OngletBarre = Exclude<Onglet, 'new'>;

/** The tab bar, in this order: key, button id, full label. */
export const TABS: readonly { tab: OngletBarre; id: string; label: string }[] = [
  { tab: 'saved', id: 't-saved', label: 'Mes évaluations' },
  { tab: 'prog', id: 't-prog', label: 'Progression' },
  { tab: 'ref', id: 't-ref', label: 'Référentiel' },
  { tab: 'org', id: 't-org', label: 'Mon établissement' },
  { tab: 'set', id: 't-set', label: 'Paramètres' },
];

/** The labels of the tab bar on a phone (the full label becomes the tooltip). */
export const TAB_SHORT: Readonly<Record<OngletBarre, string>> = {
  saved: 'Évaluations',
  prog: 'Progression',
  ref: 'Référentiel',
  org: 'Établissement',
  set: 'Réglages',
};

/** The button selected for a tab state: the sheet editor belongs to "Mes évaluations". */
export function ongletSelectionne(tab: Onglet): OngletBarre {
  return tab === 'new' ? 'saved' : tab;
}

/** What a tab button shows: its text and, on a phone, the full label as tooltip. */
export function libelleOnglet(tab: OngletBarre, phone: boolean): { texte: string; titre: string | null } {
  const label = TABS.find((t) => t.tab === tab)!.label;
  return phone ? { texte: TAB_SHORT[tab], titre: label } : { texte: label, titre: null };
}

export type VoletOrg = 'etab' | 'dip' | 'ens' | 'promo' | 'aff' | 'liv';

/** The panes of "Mon établissement", in this order. */
export const ORG_PANES: readonly { id: VoletOrg; label: string }[] = [
  { id: 'etab', label: 'Établissement' },
  { id: 'dip', label: 'Diplômes et mentions' },
  { id: 'ens', label: 'Enseignants' },
  { id: 'promo', label: 'Promotions' },
  { id: 'aff', label: 'Répartition de service' },
  { id: 'liv', label: 'Livrables' },
];

export interface Ui {
  tab: Onglet;
  org: {
    pane: VoletOrg;
    /** School year chosen in "Répartition de service" (null: the current one). */
    as: string | null;
    /** Promotion chosen in "Répartition de service" (null: the first). */
    promo: string | null;
    /** Promotions whose student list is unfolded. */
    ouvertes: Set<string>;
    /** Promotions removed while the program runs, most recent first, which "Rétablir la promotion" puts back. */
    retirees: PromotionRetiree[];
    /** A value refused as typed (an empty name, a code another mention has): the field's id and the message. */
    refus: { champ: string; message: string } | null;
  };
  /** Key of the armed destructive button, or null; when it was armed (for the confirmations that lapse). */
  arme: string | null;
  armeDepuis: number;
  /** The sheet editor: its step (1 to 4), the ticked line keys of step 3, the competency filter of step 2. */
  step: number;
  sel: Set<string>;
  q: string;
  /** Step 2 shows every competency of the semester rather than those of the chosen ECs. */
  allComps: boolean;
  /** Step 2's progress filter. */
  pf: FiltreProgres;
  /** Step 4: the current student and the entry mode. */
  eleve: string | null;
  emode: string | null;
  /** The tab "Référentiel" and the radial map's zoom. */
  ref: EtatRef;
  radZoom: number;
  /** The tab "Progression". */
  prog: EtatProg;
}

export function creerUi(): Ui {
  return {
    tab: 'saved', org: { pane: 'dip', as: null, promo: null, ouvertes: new Set(), retirees: [], refus: null }, arme: null, armeDepuis: 0,
    step: 1, sel: new Set(), q: '', allComps: false, pf: 'tout', eleve: null, emode: null,
    ref: creerEtatRef(), radZoom: ZOOM_DEPART, prog: creerEtatProg(),
  };
}

/**
 * A click on a destructive button: the first click arms it (any other armed button is disarmed),
 * the second click on the same button returns true, and the action is done.
 */
export function armer(ui: Ui, cle: string): boolean {
  if (ui.arme === cle) {
    ui.arme = null;
    return true;
  }
  ui.arme = cle;
  return false;
}

export function desarmer(ui: Ui): void {
  ui.arme = null;
}

/** Changing tab or pane disarms the armed button. */
export function changerOnglet(ui: Ui, tab: Onglet): void {
  if (ui.tab !== tab) desarmer(ui);
  ui.tab = tab;
}

export function changerVoletOrg(ui: Ui, pane: VoletOrg): void {
  if (ui.org.pane !== pane) {
    desarmer(ui);
    ui.org.refus = null;
  }
  ui.org.pane = pane;
}
