// A tab list for assistive technology: buttons with the role "tab", the selected one in the tab
// order, the arrow keys (and Home, End) moving between tabs and showing the one reached.
import { html, type TemplateResult } from 'lit-html';
import { classMap } from 'lit-html/directives/class-map.js';
import { ifDefined } from 'lit-html/directives/if-defined.js';

export interface OngletListe<T extends string> {
  cle: T;
  /** Id of the button. */
  id: string;
  texte: string;
  titre?: string | null;
  /** Id of the panel it shows. */
  panneau: string;
}

export function listeOnglets<T extends string>(o: {
  label: string;
  classe: string;
  onglets: readonly OngletListe<T>[];
  actif: T;
  choisir: (cle: T) => void;
}): TemplateResult {
  const touche = (e: KeyboardEvent) => {
    const i = o.onglets.findIndex((x) => x.cle === o.actif);
    const n = o.onglets.length;
    const cible =
      e.key === 'ArrowRight' || e.key === 'ArrowDown' ? (i + 1) % n
      : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? (i - 1 + n) % n
      : e.key === 'Home' ? 0
      : e.key === 'End' ? n - 1
      : -1;
    if (cible < 0) return;
    e.preventDefault();
    const suivant = o.onglets[cible]!;
    o.choisir(suivant.cle);
    document.getElementById(suivant.id)?.focus();
  };
  return html`<div role="tablist" aria-label=${o.label} class=${o.classe} @keydown=${touche}>
    ${o.onglets.map((x) => {
      const actif = x.cle === o.actif;
      return html`<button type="button" role="tab" id=${x.id} class=${classMap({ onglet: true, actif })}
        aria-selected=${actif ? 'true' : 'false'} aria-controls=${x.panneau} tabindex=${actif ? 0 : -1}
        title=${ifDefined(x.titre ?? undefined)} @click=${() => o.choisir(x.cle)}>${x.texte}</button>`;
    })}
  </div>`;
}
