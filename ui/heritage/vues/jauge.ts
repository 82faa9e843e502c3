// The level gauge: a slider for assistive technology (values 0..100, value text = the level's label
// or "non renseigné"), driven by the pointer (press, drag, release settles; a cancelled pointer
// restores), double click (clears) and the keyboard (arrows by 1, Shift by 10, Home, End, Delete,
// Backspace). While the pointer drags, the bar follows it without repainting the view (the label is
// a property binding, so that writing it by hand leaves the template intact).
import { html, nothing, type TemplateResult } from 'lit-html';
import { styleMap } from 'lit-html/directives/style-map.js';
import { nivColor } from '../modele/echelles';
import { pasClavier, pctBounds, pctLvl, pctPointeur, pctSnap, pctTxt } from '../modele/resultats';

export const TITRE_JAUGE = 'Glisser ou cliquer · flèches pour ajuster · Suppr ou double-clic pour effacer';

export interface Jauge {
  id: string;
  /** Accessible name: who and what is assessed. */
  nom: string;
  p: number | undefined;
  niveaux: readonly string[];
  /** The large variant prints every label under its band. */
  grande?: boolean;
  /** Commits a settled value, or null to clear. */
  valider: (p: number | null) => void;
}

/** Paints the bar and label of a gauge element for a value (used while dragging). */
function afficher(el: HTMLElement, p: number | undefined, niveaux: readonly string[]): void {
  const n = Math.max(1, niveaux.length);
  const rempli = el.querySelector<HTMLElement>('.jauge-rempli');
  if (rempli) {
    rempli.style.width = `${p ?? 0}%`;
    rempli.style.background = p === undefined ? 'transparent' : nivColor(pctLvl(p, n), n);
  }
  const lbl = el.querySelector('.jauge-texte');
  if (lbl) lbl.textContent = pctTxt(p, niveaux);
}

/** The pointer's percentage on the bar (not yet settled). */
function position(el: HTMLElement, e: PointerEvent): number {
  const barre = (el.querySelector('.jauge-barre') as HTMLElement | null) ?? el;
  const r = barre.getBoundingClientRect();
  return pctPointeur(e.clientX, r.left, r.width);
}

/** The tick marks at the inner bounds: one template per number of levels, shared by every gauge. */
const CRANS = new Map<number, TemplateResult>();
function crans(n: number): TemplateResult {
  let t = CRANS.get(n);
  if (!t) {
    const bornes = pctBounds(n).slice(1, -1);
    t = html`${bornes.map((b) => html`<span class="jauge-cran" style=${`left: ${b}%`}></span>`)}`;
    CRANS.set(n, t);
  }
  return t;
}

export function jauge(j: Jauge): TemplateResult {
  const n = Math.max(1, j.niveaux.length);
  const t = pctBounds(n);
  const texte = pctTxt(j.p, j.niveaux);
  let glisse: number | undefined;
  const bas = (e: PointerEvent) => {
    if (e.button !== 0) return;
    const el = e.currentTarget as HTMLElement;
    el.focus();
    el.setPointerCapture?.(e.pointerId);
    glisse = position(el, e);
    afficher(el, glisse, j.niveaux);
  };
  const bouge = (e: PointerEvent) => {
    if (glisse === undefined) return;
    glisse = position(e.currentTarget as HTMLElement, e);
    afficher(e.currentTarget as HTMLElement, glisse, j.niveaux);
  };
  const haut = (e: PointerEvent) => {
    if (glisse === undefined) return;
    const v = pctSnap(glisse, n);
    glisse = undefined;
    // The bar shows the settled value even when the repaint finds nothing changed.
    afficher(e.currentTarget as HTMLElement, v, j.niveaux);
    j.valider(v);
  };
  const annule = (e: PointerEvent) => {
    glisse = undefined;
    afficher(e.currentTarget as HTMLElement, j.p, j.niveaux);
  };
  const touche = (e: KeyboardEvent) => {
    const v = pasClavier(j.p, n, e.key, e.shiftKey);
    if (v === undefined) return;
    e.preventDefault();
    j.valider(v);
  };
  const style = `width: ${j.p ?? 0}%; background: ${j.p === undefined ? 'transparent' : nivColor(pctLvl(j.p, n), n)}`;
  return html`<div class=${j.grande ? 'jauge grande' : 'jauge'} id=${j.id} role="slider" tabindex="0"
    aria-label=${j.nom} aria-valuemin="0" aria-valuemax="100" aria-valuenow=${j.p ?? nothing}
    aria-valuetext=${j.p === undefined ? 'non renseigné' : texte} title=${TITRE_JAUGE}
    @pointerdown=${bas} @pointermove=${bouge} @pointerup=${haut} @pointercancel=${annule} @lostpointercapture=${haut}
    @dblclick=${() => j.valider(null)} @keydown=${touche}>
    <div class="jauge-barre">
      <div class="jauge-rempli" style=${style}></div>
      ${crans(n)}
    </div>
    <span class="jauge-texte" aria-hidden="true" .textContent=${texte}></span>
    ${j.grande
      ? html`<div class="jauge-niveaux" aria-hidden="true">${j.niveaux.map((l, i) => html`<span
          style=${styleMap({ left: `${(t[i]! + t[i + 1]!) / 2}%` })}>${l}</span>`)}</div>`
      : nothing}
  </div>`;
}
