// The level gauge: a slider for assistive technology (values 0..100, value text = the level's label
// or "non renseigné"), driven by the pointer (press, drag, release settles; a cancelled pointer
// restores), double click (clears) and the keyboard (arrows by 1, Shift by 10, Home, End, Delete,
// Backspace). While the pointer drags, the bar follows it without repainting the view (the label is
// a property binding, so that writing it by hand leaves the template intact).
//
// A grid paints hundreds of gauges: the small one is a single element holding its label, whose bar
// is drawn by the style sheet from one custom property (`--fond`): a single gradient holding the
// fill (in the level's colour) and the tick marks, one per value and number of levels, built once;
// the events are listened to once, on the element holding the gauges (`avecJauges`), which finds
// each gauge's description on the gauge itself.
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

type ElementJauge = HTMLElement & { jauge?: Jauge };

/**
 * The bar of a value: one gradient holding the fill (`p` wide, in its level's colour) and a 1px tick
 * mark at each inner bound, drawn over the fill; as the custom property the style sheet reads.
 */
const FONDS = new Map<string, string>();
function fond(p: number | undefined, n: number): string {
  const cle = `${p}/${n}`;
  let s = FONDS.get(cle);
  if (s === undefined) {
    const vide = 'var(--surface-2)';
    const trait = 'var(--line-strong)';
    const c = p === undefined || p <= 0 ? vide : nivColor(pctLvl(p, n), n);
    const arrets: string[] = [];
    let depuis = '0%';
    let rempli = c === vide;
    for (const b of pctBounds(n).slice(1, -1)) {
      if (!rempli && p! <= b) {
        arrets.push(`${c} ${depuis} ${p}%`);
        depuis = `${p}%`;
        rempli = true;
      }
      arrets.push(`${rempli ? vide : c} ${depuis} ${b}%`, `${trait} ${b}% calc(${b}% + 1px)`);
      depuis = `calc(${b}% + 1px)`;
    }
    if (!rempli) {
      arrets.push(`${c} ${depuis} ${p}%`);
      depuis = `${p}%`;
    }
    arrets.push(`${vide} ${depuis} 100%`);
    s = `linear-gradient(to right, ${arrets.join(', ')})`;
    if (FONDS.size < 4096) FONDS.set(cle, s);
  }
  return s;
}

/** The inline style of a gauge showing `p`. */
const rempli = (p: number | undefined, n: number): string => `--fond: ${fond(p, n)}`;

/** Paints the bar and label of a gauge element for a value (used while dragging). */
function afficher(el: HTMLElement, p: number | undefined, niveaux: readonly string[]): void {
  const n = Math.max(1, niveaux.length);
  el.style.setProperty('--fond', fond(p, n));
  const lbl = el.querySelector('.jauge-texte') ?? el;
  lbl.textContent = pctTxt(p, niveaux);
}

/** The pointer's percentage on the bar (not yet settled); the small gauge's bar is as wide as the gauge. */
function position(el: HTMLElement, e: PointerEvent): number {
  const barre = (el.querySelector('.jauge-barre') as HTMLElement | null) ?? el;
  const r = barre.getBoundingClientRect();
  return pctPointeur(e.clientX, r.left, r.width);
}

/** The gauge an event concerns, with its description. */
function cible(e: Event): { el: ElementJauge; j: Jauge } | null {
  const el = (e.target as Element | null)?.closest?.('.jauge') as ElementJauge | null;
  return el?.jauge ? { el, j: el.jauge } : null;
}

/** The value being dragged, per gauge. */
const glisses = new WeakMap<HTMLElement, number>();

function bas(e: PointerEvent): void {
  const x = cible(e);
  if (!x || e.button !== 0) return;
  x.el.focus();
  x.el.setPointerCapture?.(e.pointerId);
  const v = position(x.el, e);
  glisses.set(x.el, v);
  afficher(x.el, v, x.j.niveaux);
}

function bouge(e: PointerEvent): void {
  const x = cible(e);
  if (!x || !glisses.has(x.el)) return;
  const v = position(x.el, e);
  glisses.set(x.el, v);
  afficher(x.el, v, x.j.niveaux);
}

function haut(e: PointerEvent): void {
  const x = cible(e);
  const g = x ? glisses.get(x.el) : undefined;
  if (!x || g === undefined) return;
  const v = pctSnap(g, Math.max(1, x.j.niveaux.length));
  glisses.delete(x.el);
  // The bar shows the settled value even when the repaint finds nothing changed.
  afficher(x.el, v, x.j.niveaux);
  x.j.valider(v);
}

function annule(e: PointerEvent): void {
  const x = cible(e);
  if (!x) return;
  glisses.delete(x.el);
  afficher(x.el, x.j.p, x.j.niveaux);
}

function double(e: MouseEvent): void {
  cible(e)?.j.valider(null);
}

function touche(e: KeyboardEvent): void {
  const x = cible(e);
  if (!x || e.target !== x.el) return;
  const v = pasClavier(x.j.p, Math.max(1, x.j.niveaux.length), e.key, e.shiftKey);
  if (v === undefined) return;
  e.preventDefault();
  x.j.valider(v);
}

/** The gauges' events, listened to once on the element that holds them (`avecJauges`). */
const ECOUTE = { bas, bouge, haut, annule, double, touche };

/** Wraps gauges in an element that listens to their events once. */
export function avecJauges(classe: string, contenu: unknown): TemplateResult {
  const l = ECOUTE;
  return html`<div class=${classe} @pointerdown=${l.bas} @pointermove=${l.bouge} @pointerup=${l.haut}
    @pointercancel=${l.annule} @lostpointercapture=${l.haut} @dblclick=${l.double} @keydown=${l.touche}>${contenu}</div>`;
}

/** A small gauge in a table cell of its own (one template for both: a grid paints hundreds). */
export function celluleJauge(j: Jauge): TemplateResult {
  const n = Math.max(1, j.niveaux.length);
  const texte = pctTxt(j.p, j.niveaux);
  return html`<td class="cellule-jauge"><div class="jauge" id=${j.id} role="slider" tabindex="0" aria-label=${j.nom} aria-valuemin="0"
    aria-valuemax="100" aria-valuenow=${j.p ?? nothing} aria-valuetext=${j.p === undefined ? 'non renseigné' : texte}
    title="Glisser ou cliquer · flèches pour ajuster · Suppr ou double-clic pour effacer" style=${rempli(j.p, n)} .jauge=${j}
    .textContent=${texte}></div></td>`;
}

export function jauge(j: Jauge): TemplateResult {
  const n = Math.max(1, j.niveaux.length);
  const texte = pctTxt(j.p, j.niveaux);
  if (!j.grande) {
    return html`<div class="jauge" id=${j.id} role="slider" tabindex="0" aria-label=${j.nom} aria-valuemin="0" aria-valuemax="100"
      aria-valuenow=${j.p ?? nothing} aria-valuetext=${j.p === undefined ? 'non renseigné' : texte}
      title="Glisser ou cliquer · flèches pour ajuster · Suppr ou double-clic pour effacer" style=${rempli(j.p, n)} .jauge=${j}
      .textContent=${texte}></div>`;
  }
  const t = pctBounds(n);
  return html`<div class="jauge grande" id=${j.id} role="slider" tabindex="0" aria-label=${j.nom} aria-valuemin="0" aria-valuemax="100"
    aria-valuenow=${j.p ?? nothing} aria-valuetext=${j.p === undefined ? 'non renseigné' : texte}
    title=${TITRE_JAUGE} style=${rempli(j.p, n)} .jauge=${j}>
    <div class="jauge-barre"></div>
    <span class="jauge-texte" aria-hidden="true" .textContent=${texte}></span>
    <div class="jauge-niveaux" aria-hidden="true">${j.niveaux.map((l, i) => html`<span
      style=${styleMap({ left: `${(t[i]! + t[i + 1]!) / 2}%` })}>${l}</span>`)}</div>
  </div>`;
}
