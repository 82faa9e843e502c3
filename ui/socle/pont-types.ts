// The bridge `window.zelmoPont`: the one place where the two bundles meet (separate scripts that
// share no module instance). The boot bundle installs it before loading the workspace's script.
//
// Handed to the workspace:
//   stockage           the entry store (the workspace's storage)
//   telechargements    documents saved through the shell
//   extensions         the workspace's extension points, filled by the additions before its script
//                      runs (see extensions-espace.ts):
//     slots, where the workspace paints the additions' buttons among its own, asking each at every
//     paint whether it shows (so no addition looks for the workspace's markup):
//       'entete-liste'          Mes évaluations, after "+ Nouvelle évaluation"
//       'volet-exemple'         Paramètres › Exemple, after "Charger un exemple"
//       'volet-donnees-eleves'  Paramètres › Données des élèves: its buttons; the pane shows when one does
//     events, which the workspace signals and the additions hear:
//       'exemple-charge'        the example was just loaded (its snapshot stored, the list painted)
// Offered back by the workspace once loaded:
//   projeterReferentiel    a framework version as the exchange and the catalogue read it

export interface StockagePont {
  getItem(cle: string): string | null;
  setItem(cle: string, valeur: string): void;
  removeItem(cle: string): void;
}

export interface DemandeEnregistrement {
  filename: string;
  data: unknown;
  eleves?: unknown;
}

export const EMPLACEMENTS = ['entete-liste', 'volet-exemple', 'volet-donnees-eleves'] as const;
export type Emplacement = (typeof EMPLACEMENTS)[number];

export type EvenementEspace = 'exemple-charge';

/** A button an addition places in one of the workspace's slots. Its text is shown as text, never as markup. */
export interface ActionAjoutee {
  /** Its id in the page, when other paths must reach it (keyboard tours, tests). */
  id?: string;
  /** Its visible text, which is also its accessible name. */
  texte: string;
  /** Its classes beside the workspace's "btn" (its look, and the hook its own style or tests use). */
  classes?: string;
  /** Whether it shows now: asked at every paint of its slot, so it must be cheap. Shown when absent. */
  visible?: () => boolean;
  agir(): void;
}

export interface ExtensionsEspace {
  /** The buttons registered for a slot, in their order of registration. */
  actions(emplacement: Emplacement): readonly ActionAjoutee[];
  /** Registers a button; the workspace shows it at the next paint of its slot. */
  ajouterAction(emplacement: Emplacement, action: ActionAjoutee): void;
  /** Hears an event of the workspace; returns what stops hearing it. */
  ecouter(evenement: EvenementEspace, ecouteur: () => void): () => void;
  /** Called by the workspace: every listener of the event, in order. */
  signaler(evenement: EvenementEspace): void;
}

export interface ZelmoPont {
  stockage: StockagePont;
  telechargements: { save(demande: DemandeEnregistrement): Promise<void> };
  extensions: ExtensionsEspace;
  projeterReferentiel?: (diplomeId: string, versionId: string) => unknown;
}

declare global {
  interface Window {
    zelmoPont?: ZelmoPont;
    XLSX?: unknown;
    JSZip?: unknown;
  }
}
