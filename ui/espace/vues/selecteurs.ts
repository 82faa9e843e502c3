// Selectors whose choice performs an action ("+ enseignant", moving a student): a choice made with
// the pointer acts at once; with the keyboard the arrows and letters only browse the options, and
// Enter acts, so that reaching the third teacher never adds the first two on the way.
import { html, type TemplateResult } from 'lit-html';

/** Keys that browse a closed selector without opening it. */
const PARCOURS = /^(Arrow(Up|Down|Left|Right)|Home|End|Page(Up|Down))$/;

/** Selectors being browsed with the keyboard (kept on the element: views repaint often). */
const enParcours = new WeakSet<HTMLSelectElement>();

export function choixAction(agir: (valeur: string) => void): EventListenerObject {
  const fin = (s: HTMLSelectElement) => {
    enParcours.delete(s);
    if (s.value) agir(s.value);
  };
  return {
    handleEvent(e: Event) {
      const s = e.currentTarget as HTMLSelectElement;
      if (e.type === 'keydown') {
        const k = e as KeyboardEvent;
        if (k.key === 'Enter') {
          k.preventDefault();
          fin(s);
        } else if ((PARCOURS.test(k.key) && !k.altKey) || (k.key.length === 1 && k.key !== ' ')) {
          enParcours.add(s);
        } else {
          enParcours.delete(s);
        }
      } else if (e.type === 'pointerdown') {
        enParcours.delete(s);
      } else if (e.type === 'change') {
        if (!enParcours.has(s)) fin(s);
      } else if (e.type === 'blur') {
        // A choice browsed but never confirmed is not left showing.
        if (enParcours.has(s)) s.selectedIndex = 0;
        enParcours.delete(s);
      }
    },
  };
}

/** A selector that acts on its choice; its accessible name is its label, also its tooltip. */
export function selecteurAction(o: { id: string; label: string }, agir: (valeur: string) => void, options: unknown): TemplateResult {
  const h = choixAction(agir);
  return html`<select id=${o.id} aria-label=${o.label} title=${o.label}
    @change=${h} @keydown=${h} @blur=${h} @pointerdown=${h}>${options}</select>`;
}
