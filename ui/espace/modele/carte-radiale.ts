// The radial map's live rules, free of any DOM: moving between segments by keyboard, the
// competency badges of an exploded portion, and the running heads of the rotation arrows.
import { anneeOf } from './calendrier';
import { ecNum } from './codes-ec';
import { eclatement, RAD, type Segment } from './explorateur';
import type { VueComp } from './types';

const TOUR = 2 * Math.PI;

/** The angular distance between two angles, whatever turn they are written in. */
function ecart(a: number, b: number): number {
  const d = Math.abs(a - b) % TOUR;
  return Math.min(d, TOUR - d);
}

/** Whether an angle lies in a span, both written in the same turn or one turn apart. */
function dans(a: number, a0: number, a1: number): boolean {
  return [a, a - TOUR, a + TOUR].some((x) => x >= a0 - 1e-9 && x <= a1 + 1e-9);
}

export type ToucheCarte = 'ArrowRight' | 'ArrowLeft' | 'ArrowUp' | 'ArrowDown' | 'Home' | 'End';
export const TOUCHES_CARTE: readonly string[] = ['ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowDown', 'Home', 'End'];

/**
 * The segment the keyboard moves to from segment i. Left and right go round the same ring (right
 * is clockwise, wrapping), Home and End to its first and last segment; up goes one ring outward
 * and down one ring inward, to the segment that holds the current middle angle (the first one
 * inside its span going outward), else the nearest by angle. Stays put when there is nowhere to go.
 */
export function segmentVoisin(segs: readonly Segment[], i: number, touche: ToucheCarte): number {
  const s = segs[i];
  if (!s) return segs.length ? 0 : -1;
  const anneau = (r: number) => segs.flatMap((x, j) => (x.ring === r ? [j] : []));
  const meme = anneau(s.ring);
  const k = meme.indexOf(i);
  switch (touche) {
    case 'ArrowRight': return meme[(k + 1) % meme.length]!;
    case 'ArrowLeft': return meme[(k - 1 + meme.length) % meme.length]!;
    case 'Home': return meme[0]!;
    case 'End': return meme[meme.length - 1]!;
  }
  const cible = s.ring + (touche === 'ArrowUp' ? 1 : -1);
  const autres = anneau(cible);
  if (!autres.length) return i;
  const proche = (l: number[]) => l.reduce((m, j) => (ecart(segs[j]!.am, s.am) < ecart(segs[m]!.am, s.am) ? j : m));
  if (touche === 'ArrowUp') {
    const dedans = autres.filter((j) => dans(segs[j]!.am, s.a0, s.a1));
    if (dedans.length) return dedans[0]!;
  } else {
    const tient = autres.find((j) => dans(s.am, segs[j]!.a0, segs[j]!.a1));
    if (tient !== undefined) return tient;
  }
  return proche(autres);
}

// ——— Badges ———

export interface Badge {
  comp: VueComp;
  /** Position of the badge's centre, in the wheel's own coordinates (before its rotation). */
  x: number;
  y: number;
  w: number;
  h: number;
  /** The scale: text size 10.5 × s. */
  s: number;
  couleur: string;
  /** The portion's segments the competency is linked with, lit when the badge is pinned. */
  segments: number[];
}

const MARGE = 0.006;

/**
 * The competency badges of the portion exploded from segment i, the wheel turned by `angle`
 * degrees, at zoom `zoom`. The competencies linked to the portion's ECs (and, for its year parts,
 * linked in that year), sorted by the mean angular offset of their segments from the middle angle,
 * then block, then code; laid out in columns of three rows beyond the year ring, centred on the
 * middle angle inside the portion's span, else inside the span of a lit inner segment (outermost
 * first), else shrunk down to 0.62 of their starting scale.
 */
export function badgesPortion(segs: readonly Segment[], i: number, angle: number, zoom: number): Badge[] {
  const s = segs[i];
  if (!s || s.ring === 3) return [];
  const { sortis, eclaires } = eclatement(segs, i);
  const comps = new Map<string, VueComp>();
  for (const x of segs) if (x.ring === 3 && x.comp) comps.set(x.comp.id, x.comp);
  const portion = [...sortis].filter((j) => segs[j]!.ring === 1 || segs[j]!.ring === 2).sort((a, b) => a - b);
  const lignes = [...comps.values()].flatMap((comp) => {
    const segments = portion.filter((j) => {
      const x = segs[j]!;
      const lien = comp.ecs.find((l) => l.id === x.ec?.id);
      if (!lien) return false;
      return x.ring === 1 || lien.sems.some((sem) => anneeOf(sem) === x.annee);
    });
    if (!segments.length) return [];
    const decalage = segments.reduce((t, j) => t + (segs[j]!.am - s.am), 0) / segments.length;
    return [{ comp, segments, decalage }];
  });
  lignes.sort((a, b) => a.decalage - b.decalage || (Number(a.comp.bloc) || 9999) - (Number(b.comp.bloc) || 9999) || ecNum(a.comp.code) - ecNum(b.comp.code));
  const n = lignes.length;
  if (!n) return [];
  const rangs = Math.min(3, n);
  const colonnes = Math.ceil(n / rangs);
  const long = Math.max(...lignes.map((l) => [...l.comp.code].length));
  const theta = s.am + (angle * Math.PI) / 180;
  const sin = Math.abs(Math.sin(theta));
  const cos = Math.abs(Math.cos(theta));
  const depart = 1 / (1 + 0.45 * (zoom - 1));
  const mesure = (k: number) => {
    const w = (long * 6.6 + 12) * k;
    const h = 19 * k;
    const pas = w * sin + h * cos + 4 * k;
    const rang = w * cos + h * sin + 3 * k;
    const r0 = 365 + rang / 2;
    return { k, w, h, pas, rang, r0, largeur: (colonnes * pas) / r0 };
  };
  const etendues: [number, number][] = [[s.a0, s.a1], ...[...eclaires].sort((a, b) => segs[b]!.ring - segs[a]!.ring).map((j) => [segs[j]!.a0, segs[j]!.a1] as [number, number])];
  const essayer = (m: ReturnType<typeof mesure>) => etendues.find(([a0, a1]) => m.largeur <= a1 - a0 - 2 * MARGE);
  let m = mesure(depart);
  let etendue = essayer(m);
  for (let k = depart * 0.95; !etendue && k > depart * 0.62; k *= 0.95) {
    m = mesure(k);
    etendue = essayer(m);
  }
  if (!etendue) {
    m = mesure(depart * 0.62);
    etendue = essayer(m);
  }
  let centre = s.am;
  if (etendue) centre = Math.min(Math.max(centre, etendue[0] + MARGE + m.largeur / 2), etendue[1] - MARGE - m.largeur / 2);
  return lignes.map((l, idx) => {
    const col = Math.floor(idx / rangs);
    const rang = idx % rangs;
    const r = m.r0 + rang * m.rang;
    const a = centre + ((col - (colonnes - 1) / 2) * m.pas) / r;
    return {
      comp: l.comp, x: RAD.c + r * Math.cos(a), y: RAD.c + r * Math.sin(a), w: m.w, h: m.h, s: m.k,
      couleur: segs[l.segments[0]!]!.couleur, segments: l.segments,
    };
  });
}

/** The radius beyond which the pointer ends an explosion: the outer badge row + 18 (the dots' ring without badges). */
export function rayonSortie(badges: readonly Badge[]): number {
  const r = badges.reduce((m, b) => Math.max(m, Math.hypot(b.x - RAD.c, b.y - RAD.c) + b.h / 2), 364);
  return r + 18;
}

// ——— Rotation arrows' heads ———

/** A head's progress along its arc after one frame: 0.028 of the arc when hovered, 0.009 otherwise. */
export function avancerTete(t: number, survolee: boolean): number {
  return (t + (survolee ? 0.028 : 0.009)) % 1;
}

/**
 * Where a head stands at progress t along the arrow centred on angle a (arc of ±0.24 radian on the
 * arrows' circle) turning in direction `sens`: its point, its heading in degrees, and its opacity,
 * fading in over the first fifth of the arc and out over the last.
 */
export function teteFleche(a: number, sens: 1 | -1, t: number): { x: number; y: number; cap: number; opacite: number } {
  const ang = a + sens * (-0.24 + 0.48 * t);
  const cap = ((ang + (sens * Math.PI) / 2) * 180) / Math.PI;
  return {
    x: RAD.c + RAD.RARR * Math.cos(ang),
    y: RAD.c + RAD.RARR * Math.sin(ang),
    cap,
    opacite: Math.max(0, Math.min(1, t / 0.2, (1 - t) / 0.2)),
  };
}
