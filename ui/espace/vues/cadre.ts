// The workspace frame: the device written on the root element, the tab bar (`paintTabs`), the one
// view shown per tab state, the repainting that keeps the focus where the user was, and the
// start-up painting. Tabs whose view is not built yet show an empty view.
import { render } from 'lit-html';
import type { ExtensionsEspace } from '../../socle/pont-types';
import { rapporter, regionRapport } from '../../socle/annonceur';
import { detecterAppareil, type Appareil } from '../modele/appareil';
import { indicesNavigateur } from './appareil';
import {
  changerOnglet, creerUi, libelleOnglet, ongletSelectionne, TABS, type Onglet,
} from '../modele/interface';
import type { Espace } from '../modele/types';
import type { Contexte } from './contexte';
import { listeOnglets } from './onglets';
import { paintEditor } from './editeur';
import { paintList, peindreListeParEtapes } from './liste';
import { paintOrg } from './org';
import { paintSet } from './parametres';
import { paintProg } from './progression';
import { paintRef } from './referentiel';

/** The view element of each tab state. */
export const VUES: Readonly<Record<Onglet, string>> = {
  saved: 'v-saved',
  new: 'v-new',
  prog: 'v-prog',
  ref: 'v-ref',
  org: 'v-org',
  set: 'v-set',
};

/** The views built so far; the others stay empty. */
const PEINTRES: Partial<Record<Onglet, (c: Contexte, hote: HTMLElement) => void>> = {
  saved: paintList,
  new: paintEditor,
  org: paintOrg,
  prog: paintProg,
  ref: paintRef,
  set: paintSet,
};

function element(id: string): HTMLElement {
  const el = document.getElementById(id);
  if (!el) throw new Error(`élément #${id} absent de la page`);
  return el;
}

/**
 * The frame's own elements, created where the document lacks them: the tab bar in the header, one
 * view per tab state in the main area (each a tab panel), and the page's live region (the reports').
 */
export function assurerStructure(doc: Document = document): void {
  let nav = doc.getElementById('tabs');
  if (!nav) {
    const entete = doc.querySelector('header.bar') ?? doc.body.insertAdjacentElement('afterbegin', doc.createElement('header'))!;
    entete.classList.add('bar');
    nav = doc.createElement('nav');
    nav.id = 'tabs';
    nav.className = 'tabs';
    nav.setAttribute('aria-label', 'Navigation principale');
    entete.append(nav);
  }
  let main = doc.getElementById('app');
  if (!main) {
    main = doc.createElement('main');
    main.id = 'app';
    doc.body.append(main);
  }
  let precedent: Element | null = null;
  for (const [tab, id] of Object.entries(VUES)) {
    let vue = doc.getElementById(id);
    if (!vue) {
      vue = doc.createElement('section');
      vue.id = id;
      vue.className = 'vue';
      vue.setAttribute('role', 'tabpanel');
      vue.setAttribute('aria-labelledby', TABS.find((t) => t.tab === ongletSelectionne(tab as Onglet))!.id);
      vue.hidden = true;
      if (precedent) precedent.after(vue);
      else main.prepend(vue);
    }
    precedent = vue;
  }
  regionRapport(doc);
}

/** `DEVICE`: detected once, written on the root element as its "device" data attribute. */
export function detecterDevice(w: Window = window): Appareil {
  const DEVICE = detecterAppareil(indicesNavigateur(w));
  w.document.documentElement.dataset.device = DEVICE.kind;
  return DEVICE;
}

export function paintTabs(c: Contexte): void {
  const actif = ongletSelectionne(c.ui.tab);
  render(
    listeOnglets({
      label: 'Onglets',
      classe: 'tabs-liste',
      onglets: TABS.map((t) => ({
        cle: t.tab,
        id: t.id,
        ...libelleOnglet(t.tab, c.DEVICE.phone),
        panneau: VUES[t.tab === actif ? c.ui.tab : t.tab],
      })),
      actif,
      choisir: (tab) => afficherOnglet(c, tab),
    }),
    element('tabs'),
  );
}

/** Sets the tab state and shows exactly its view, painted. */
export function afficherOnglet(c: Contexte, tab: Onglet): void {
  const change = c.ui.tab !== tab;
  changerOnglet(c.ui, tab);
  paintTabs(c);
  for (const [t, id] of Object.entries(VUES)) element(id).hidden = t !== c.ui.tab;
  peindreVue(c);
  if (!change) return;
  window.scrollTo(0, 0);
  // The control that changed the view may be in the view now hidden: the focus goes to the new
  // view's heading rather than nowhere.
  const actif = document.activeElement;
  if (!(actif instanceof HTMLElement) || actif === document.body || actif.closest('[hidden]')) {
    element(VUES[c.ui.tab]).querySelector<HTMLElement>('[data-repli-focus]')?.focus();
  }
}

/**
 * Repaints the view shown. A field being typed in keeps its focus and caret (lit-html updates it
 * in place; a row that moved is found again by its id); when the focused control is gone (a
 * deletion), the focus goes to the pane's heading rather than being lost.
 */
export function peindreVue(c: Contexte): void {
  // Moving a focused field makes the browser fire its events (blur, change) in the middle of a
  // paint; a handler that asks for a repaint then gets it once this one is done, never nested.
  if (enPeinture) {
    aRepeindre = true;
    return;
  }
  enPeinture = true;
  try {
    do {
      aRepeindre = false;
      peindreUneFois(c);
    } while (aRepeindre);
  } finally {
    enPeinture = false;
  }
}

let enPeinture = false;
let aRepeindre = false;

function peindreUneFois(c: Contexte): void {
  const peintre = PEINTRES[c.ui.tab];
  if (!peintre) return;
  const hote = element(VUES[c.ui.tab]);
  const avant = document.activeElement instanceof HTMLElement && hote.contains(document.activeElement) ? document.activeElement : null;
  const selection =
    avant instanceof HTMLInputElement || avant instanceof HTMLTextAreaElement
      ? (() => {
          try {
            return [avant.selectionStart, avant.selectionEnd] as const;
          } catch {
            return null;
          }
        })()
      : null;
  peintre(c, hote);
  if (!avant || document.activeElement === avant) return;
  const retrouve = avant.id ? document.getElementById(avant.id) : null;
  if (retrouve && hote.contains(retrouve)) {
    retrouve.focus();
    if (selection && selection[0] != null && (retrouve instanceof HTMLInputElement || retrouve instanceof HTMLTextAreaElement)) {
      try {
        retrouve.setSelectionRange(selection[0], selection[1]);
      } catch {
        // Fields without a caret (numbers) keep theirs.
      }
    }
  } else if (!avant.isConnected) {
    hote.querySelector<HTMLElement>('[data-repli-focus]')?.focus();
  }
}

/**
 * Start-up painting, once the workspace is loaded: the device, the tab bar, then the views of the
 * initial state ("Mes évaluations"), with the additions' buttons in their slots. Returns the
 * context the views share.
 */
export function demarrerCadre(E: Espace, extensions?: ExtensionsEspace): Contexte {
  assurerStructure();
  const DEVICE = detecterDevice();
  const ui = creerUi();
  const c: Contexte = {
    E,
    ui,
    DEVICE,
    peindre: () => peindreVue(c),
    afficher: (tab) => afficherOnglet(c, tab),
    rapport: (message) => rapporter(message),
    extensions,
  };
  E.repeindre = () => peindreVue(c);
  peindreListeParEtapes(c);
  afficherOnglet(c, ui.tab);
  return c;
}
