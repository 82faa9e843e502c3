// The magnetic drag of step 3 (`magnetDrag`), with the pointer: a press on a chip becomes a drag
// after 5 pixels, a ghost follows the pointer and is pulled toward the nearest line within reach,
// which alone is highlighted; the release drops the chip there (or away from every line). The
// click the release may produce is swallowed. The geometry is the model's.
import { aBouge, cibleProche, positionFantome, type Point } from '../modele/aimant';

export interface Charge {
  kind: 'comp' | 'livr';
  valeur: string;
  label: string;
  /** The line the chip comes from, or null for the palette. */
  origine: string | null;
  /** Leaving every line detaches (a grouped competency; a deliverable on its line). */
  detache: boolean;
}

export interface Zone { cle: string; el: HTMLElement }

export const CLASSE_CIBLE = 'cible-aimant';

/** The hint of the ghost: over a target, or away from every line. */
export function indiceFantome(charge: Charge, cible: boolean): string {
  if (cible) return charge.kind === 'comp' ? 'réunir ici' : 'associer ici';
  if (!charge.detache) return '';
  return charge.kind === 'comp' ? 'détacher du groupe' : 'retirer de la ligne';
}

/**
 * Starts following a primary-button press on a chip. `zones` lists the drop zones (for a
 * competency, its own line is left out by the caller); `deposer` receives the target's key, or
 * null when released away from every line. A press that never moves 5 pixels stays a click.
 */
export function magnetDrag(e: PointerEvent, chip: HTMLElement, charge: Charge, zones: () => Zone[], deposer: (cle: string | null) => void): void {
  if (e.button !== 0 || !e.isPrimary) return;
  const depart: Point = { x: e.clientX, y: e.clientY };
  const doc = chip.ownerDocument;
  const fenetre = doc.defaultView!;
  let parti = false;
  let liste: Zone[] = [];
  let fantome: HTMLElement | null = null;
  let indice: HTMLElement | null = null;
  let cible: Zone | null = null;

  const marquer = (z: Zone | null) => {
    if (cible === z) return;
    cible?.el.classList.remove(CLASSE_CIBLE);
    cible = z;
    cible?.el.classList.add(CLASSE_CIBLE);
  };
  const commencer = () => {
    parti = true;
    liste = zones();
    chip.classList.add('glisse');
    doc.body.classList.add('aimant-actif');
    fantome = doc.createElement('div');
    fantome.className = 'fantome-aimant';
    fantome.setAttribute('aria-hidden', 'true');
    const texte = doc.createElement('span');
    texte.textContent = charge.label;
    indice = doc.createElement('span');
    indice.className = 'indice-aimant';
    fantome.append(texte, indice);
    doc.body.append(fantome);
  };
  const bouger = (ev: PointerEvent) => {
    if (ev.pointerId !== e.pointerId) return;
    const p = { x: ev.clientX, y: ev.clientY };
    if (!parti) {
      if (!aBouge(depart, p)) return;
      commencer();
    }
    ev.preventDefault();
    const rects = liste.map((z) => z.el.getBoundingClientRect());
    const proche = cibleProche(p, rects);
    marquer(proche ? liste[proche.index]! : null);
    const pos = positionFantome(p, proche ? { rect: rects[proche.index]!, distance: proche.distance } : null);
    fantome!.style.transform = `translate(${pos.x}px, ${pos.y}px)`;
    indice!.textContent = indiceFantome(charge, !!proche);
  };
  const nettoyer = () => {
    fenetre.removeEventListener('pointermove', bouger);
    fenetre.removeEventListener('pointerup', relacher);
    fenetre.removeEventListener('pointercancel', annuler);
    chip.classList.remove('glisse');
    doc.body.classList.remove('aimant-actif');
    fantome?.remove();
  };
  const relacher = (ev: PointerEvent) => {
    if (ev.pointerId !== e.pointerId) return;
    const fin = cible;
    marquer(null);
    nettoyer();
    if (!parti) return;
    // The release over the chip would click it (and remove a line's deliverable): that click is the drag's end.
    const avaler = (c: Event) => {
      c.stopPropagation();
      c.preventDefault();
    };
    fenetre.addEventListener('click', avaler, { capture: true, once: true });
    setTimeout(() => fenetre.removeEventListener('click', avaler, { capture: true }), 0);
    deposer(fin?.cle ?? null);
  };
  const annuler = (ev: PointerEvent) => {
    if (ev.pointerId !== e.pointerId) return;
    marquer(null);
    nettoyer();
  };
  fenetre.addEventListener('pointermove', bouger);
  fenetre.addEventListener('pointerup', relacher);
  fenetre.addEventListener('pointercancel', annuler);
}
