// The geometry of the magnetic drag of step 3: when a press becomes a drag, which line is the
// target (the nearest within reach), and where the ghost goes, pulled toward the target the
// closer the pointer gets. Plain numbers: the view measures, this decides.

/** A press becomes a drag once the pointer has moved this far (pixels). */
export const SEUIL_DEPART = 5;
/** A line is a target within this distance of the pointer (pixels). */
export const PORTEE = 38;
/** The ghost sits this far from the pointer. */
export const DECALAGE = { x: 14, y: 10 } as const;
/** Where on the target the ghost is pulled to, from its top-left corner. */
export const ANCRAGE = { x: 26, y: 18 } as const;

export interface Point { x: number; y: number }
export interface Rect { left: number; top: number; right: number; bottom: number }

export function aBouge(depart: Point, p: Point): boolean {
  return Math.hypot(p.x - depart.x, p.y - depart.y) >= SEUIL_DEPART;
}

/** Distance from a point to a rectangle: 0 inside it. */
export function distanceRect(p: Point, r: Rect): number {
  const dx = Math.max(r.left - p.x, 0, p.x - r.right);
  const dy = Math.max(r.top - p.y, 0, p.y - r.bottom);
  return Math.hypot(dx, dy);
}

/** The nearest zone within reach (the first one on a tie), or null. */
export function cibleProche(p: Point, zones: readonly Rect[]): { index: number; distance: number } | null {
  let meilleure: { index: number; distance: number } | null = null;
  zones.forEach((r, index) => {
    const distance = distanceRect(p, r);
    if (distance <= PORTEE && (!meilleure || distance < meilleure.distance)) meilleure = { index, distance };
  });
  return meilleure;
}

/** The pull toward a target at that distance: 0.9 × (1 − min(1, d / 38))^1.5. */
export function attraction(distance: number): number {
  return 0.9 * Math.pow(1 - Math.min(1, distance / PORTEE), 1.5);
}

/** The ghost's position: beside the pointer, pulled toward the target's anchor when there is one. */
export function positionFantome(p: Point, cible?: { rect: Rect; distance: number } | null): Point {
  const libre = { x: p.x + DECALAGE.x, y: p.y + DECALAGE.y };
  if (!cible) return libre;
  const ancre = { x: cible.rect.left + ANCRAGE.x, y: cible.rect.top + ANCRAGE.y };
  const k = attraction(cible.distance);
  return { x: libre.x + (ancre.x - libre.x) * k, y: libre.y + (ancre.y - libre.y) * k };
}
