// The radial map, free of any DOM: its geometry (rings, segments and their labels, sector paths,
// the hub), the explosion of a hovered portion, the info box (`radInfo`), the zoom and the rotation,
// moving between segments by keyboard, the competency badges of an exploded portion, and the
// running heads of the rotation arrows.
import { anneeOf, SEMS, trierSems } from './calendrier';
import { ecNum } from './codes-ec';
import { anneeCode } from './etablissement';
import { filtComps, fitN, groupesRadial, pluriel, sansUe, wrapN, type Annees, type RefFilter } from './explorateur';
import type { Referentiel, Vue, VueComp, VueEc, VueUe } from './types';
import { texte } from './valeurs';

// ——— Geometry ———

export const RAD = {
  S: 760, c: 380, PAD: 100, HUB: 84, RARR: 505, ZMAX: 1.65, DIST: [9, 17, 25, 33], GAP: 0.014,
  ue: [90, 186], ec: [192, 274], annee: [280, 324], points: 338,
} as const;

export interface Segment {
  ring: 0 | 1 | 2 | 3;
  a0: number;
  a1: number;
  am: number;
  couleur: string;
  lignes: string[];
  /** What the info box and the accessible name describe. */
  ue?: VueUe | null;
  ec?: VueEc;
  annee?: number;
  sems?: string[];
  comp?: VueComp;
  /** Dots: their radius. */
  r?: number;
  nom: string;
}

const TOUR = 2 * Math.PI;
const arc = (r: number, a0: number, a1: number) => r * (a1 - a0);

/** Every segment of the wheel: UE ring 0, EC ring 1, year parts ring 2, competency dots ring 3. */
export function segmentsRadial(vue: Vue, f: RefFilter): Segment[] {
  const groupes = groupesRadial(vue, f);
  const comps = filtComps(vue, f);
  const total = groupes.reduce((s, g) => s + Math.max(1, g.ecs.length), 0);
  const segs: Segment[] = [];
  let a = -Math.PI / 2;
  const { GAP } = RAD;
  for (const g of groupes) {
    const part = (Math.max(1, g.ecs.length) / total) * TOUR;
    const g0 = a + GAP / 2;
    const g1 = a + part - GAP / 2;
    a += part;
    const rm = (RAD.ue[0] + RAD.ue[1]) / 2;
    const boite = Math.min(arc(rm, g0, g1), RAD.ue[1] - RAD.ue[0]) - 10;
    segs.push({ ring: 0, a0: g0, a1: g1, am: (g0 + g1) / 2, couleur: g.couleur, ue: g.ue, nom: g.nom, lignes: fitN(sansUe(g.nom), 10, 11, boite) });
    const pas = (g1 - g0) / g.ecs.length;
    g.ecs.forEach((ec, i) => {
      const e0 = g0 + i * pas + GAP / 3;
      const e1 = g0 + (i + 1) * pas - GAP / 3;
      const couleur = ec.couleur || g.couleur;
      const rme = (RAD.ec[0] + RAD.ec[1]) / 2;
      segs.push({
        ring: 1, a0: e0, a1: e1, am: (e0 + e1) / 2, couleur, ec, ue: g.ue, nom: ec.nom,
        lignes: ec.nom.trim() ? fitN(ec.nom, 9, 9.5, arc(rme, e0, e1) - 3, 4) : [],
      });
      segs.push(...partiesAnnees(ec, e0, e1, couleur, g.ue));
      const liees = comps.filter((c) => c.ecs.some((l) => l.id === ec.id));
      liees.forEach((c, j) => {
        const am = e0 + ((j + 0.5) / liees.length) * (e1 - e0);
        segs.push({ ring: 3, a0: am, a1: am, am, couleur, comp: c, ec, ue: g.ue, r: RAD.points + (j % 3) * 10, nom: `${c.code} · ${c.libelle}`, lignes: [] });
      });
    });
  }
  return segs;
}

/** The year parts of an EC's span: its semesters split the span into slots; one part per year present. */
export function partiesAnnees(ec: VueEc, e0: number, e1: number, couleur: string, ue: VueUe | null = null): Segment[] {
  const sems = trierSems(ec.sems).filter((s) => (SEMS as readonly string[]).includes(s));
  const rm = (RAD.annee[0] + RAD.annee[1]) / 2;
  if (!sems.length) return [{ ring: 2, a0: e0, a1: e1, am: (e0 + e1) / 2, couleur, ec, ue, sems: [], nom: '—', lignes: ['—'] }];
  const slot = (e1 - e0) / sems.length;
  const annees = [...new Set(sems.map(anneeOf))];
  const inset = annees.length > 1 ? RAD.GAP / 5 : 0;
  return annees.map((n) => {
    const idx = sems.flatMap((s, i) => (anneeOf(s) === n ? [i] : []));
    const a0 = e0 + idx[0]! * slot + inset;
    const a1 = e0 + (idx[idx.length - 1]! + 1) * slot - inset;
    const long = `Année ${n}`;
    const label = 4.6 * long.length <= arc(rm, a0, a1) - 4 ? long : `A${n}`;
    return { ring: 2 as const, a0, a1, am: (a0 + a1) / 2, couleur, ec, ue, annee: n, sems: idx.map((i) => sems[i]!), nom: long, lignes: [label] };
  });
}

/** The SVG path of an annular sector: outer arc, down to the inner radius, back along the inner arc. */
export function secteur(r0: number, r1: number, a0: number, a1: number, c: number = RAD.c): string {
  const p = (r: number, a: number) => `${(c + r * Math.cos(a)).toFixed(2)} ${(c + r * Math.sin(a)).toFixed(2)}`;
  const grand = a1 - a0 > Math.PI ? 1 : 0;
  return `M ${p(r1, a0)} A ${r1} ${r1} 0 ${grand} 1 ${p(r1, a1)} L ${p(r0, a1)} A ${r0} ${r0} 0 ${grand} 0 ${p(r0, a0)} Z`;
}

export function rayons(ring: number): readonly [number, number] {
  return ring === 0 ? RAD.ue : ring === 1 ? RAD.ec : RAD.annee;
}

/** The hub's lines: the diploma's name wrapped at 14 characters (3 lines at most), then "mention " + mention. */
export function lignesMoyeu(ref: Referentiel): string[] {
  const nom = ref.meta.diplomeNom || ref.meta.diplome || 'Diplôme';
  const l = wrapN(nom, 14, 3, false);
  if (ref.meta.mention) l.push(`mention ${ref.meta.mention}`);
  return l;
}

// ——— The explosion of a portion ———

/**
 * The explosion of a hovered segment: it moves outward, and so do the segments of outer rings whose
 * middle angle lies in its span; inner segments whose span holds its middle angle are lit; all
 * others fade. A competency dot lights its ECs, their UEs and the year parts of its links instead.
 */
export function eclatement(segs: readonly Segment[], i: number): { sortis: Set<number>; eclaires: Set<number> } {
  const s = segs[i];
  const sortis = new Set<number>();
  const eclaires = new Set<number>();
  if (!s) return { sortis, eclaires };
  if (s.ring === 3 && s.comp) {
    const comp = s.comp;
    sortis.add(i);
    segs.forEach((x, j) => {
      const lien = x.ec ? comp.ecs.find((l) => l.id === x.ec!.id) : undefined;
      if (x.ring === 1 && lien) eclaires.add(j);
      else if (x.ring === 0 && x.ue && segs.some((y) => y.ring === 1 && y.ue === x.ue && comp.ecs.some((l) => l.id === y.ec?.id))) eclaires.add(j);
      else if (x.ring === 2 && lien && x.sems?.some((sem) => lien.sems.includes(sem))) eclaires.add(j);
    });
    return { sortis, eclaires };
  }
  segs.forEach((x, j) => {
    if (j === i) sortis.add(j);
    else if (x.ring > s.ring && x.am >= s.a0 && x.am <= s.a1) sortis.add(j);
    else if (x.ring < s.ring && s.am >= x.a0 && s.am <= x.a1) eclaires.add(j);
  });
  return { sortis, eclaires };
}

// ——— The info box ———

/** The info box's lines for a segment (`radInfo`); the default lines without one. */
export function radInfo(vue: Vue, f: RefFilter, s: Segment | null, d: Annees): string[] {
  if (!s) return ['Carte du référentiel', 'Survole pour éclater une portion, clique pour la figer.'];
  const comps = filtComps(vue, f);
  const codeAnnee = (n: number) => anneeCode(n, d);
  if (s.ring === 0) {
    const ecs = vue.ecs.filter((e) => s.ue && e.ueId === s.ue.id);
    const nc = comps.filter((c) => c.ecs.some((l) => ecs.some((e) => e.id === l.id))).length;
    return [s.ue?.code || '', "Unité d'enseignement", sansUe(s.nom), `${pluriel(ecs.length, 'enseignement')} · ${pluriel(nc, 'compétence')}`];
  }
  if (s.ring === 1 && s.ec) {
    const ec = s.ec;
    const codes = [1, 2, 3].filter((n) => texte(ec.codes[n]).trim()).map((n) => `${codeAnnee(n)} : ${ec.codes[n]}`).join('  ·  ');
    const nc = comps.filter((c) => c.ecs.some((l) => l.id === ec.id)).length;
    return [s.ue?.nom ?? 'Sans UE', 'Enseignement constitutif', ec.nom, codes || 'code à renseigner', trierSems(ec.sems).join(' ') || 'aucun semestre', pluriel(nc, 'compétence')];
  }
  if (s.ring === 2 && s.ec && s.annee) {
    const ec = s.ec;
    const n = s.annee;
    const nc = comps.filter((c) => c.ecs.some((l) => l.id === ec.id && l.sems.some((x) => anneeOf(x) === n))).length;
    const autres = [1, 2, 3].filter((a) => a !== n && texte(ec.codes[a]).trim()).map((a) => `${codeAnnee(a)} : ${ec.codes[a]}`).join('  ·  ');
    return [`Année ${n} · ${codeAnnee(n)} · ${(s.sems ?? []).join(' ')}`, `${texte(ec.codes[n]).trim() || 'code à renseigner'} · ${ec.nom}`, autres, `${pluriel(nc, 'compétence')} évaluée${nc > 1 ? 's' : ''}`];
  }
  if (s.ring === 3 && s.comp) {
    const c = s.comp;
    const bloc = vue.blocs.find((b) => b.num === c.bloc);
    return [bloc ? `Bloc ${bloc.num} · ${bloc.nom}` : 'Sans bloc', 'Compétence', c.code, c.libelle, pluriel(c.ecs.length, 'enseignement')];
  }
  return [s.nom];
}

// ——— Zoom and rotation ———

/** The wheel zoom after a mouse-wheel move (Δ in pixels; lines count 16, pages 100), bounded to [1, 1.65]. */
export function zoomMolette(z: number, deltaY: number, mode = 0): number {
  const px = deltaY * (mode === 1 ? 16 : mode === 2 ? 100 : 1);
  return bornerZoom(z * Math.exp(-px * 0.0015));
}

export function bornerZoom(z: number): number {
  return Math.min(RAD.ZMAX, Math.max(1, Number.isFinite(z) ? z : 1));
}

/** The view box at zoom z: at full zoom the lower-right quarter of the wheel fills the view, the hub whole. */
export function vueZoom(z: number, aspect = 1): [number, number, number, number] {
  const w = 960 / z;
  const t = (z - 1) / 0.65;
  const o = -100 + t * (380 - 98 + 100);
  return [o, o, w * aspect, w];
}

/** No zoom on a phone or when the map is narrower than 480 pixels. */
export function zoomPermis(phone: boolean, largeur: number): boolean {
  return !phone && largeur >= 480;
}

/**
 * Where the two rotation arrows sit on the circle of radius RARR, for a view box and a margin (in
 * view units) from its edges: the upper one on the right, the lower one on the left, each at the
 * visible angle that minimises its cost, else at the visible angle nearest its preferred one.
 */
export function flechesRotation(vb: readonly [number, number, number, number], marge: number): { haut: number; bas: number } {
  const [x, y, w, h] = vb;
  const visible = (a: number) => {
    const px = RAD.c + RAD.RARR * Math.cos(a);
    const py = RAD.c + RAD.RARR * Math.sin(a);
    return px >= x + marge && px <= x + w - marge && py >= y + marge && py <= y + h - marge;
  };
  const chercher = (de: number, a: number, cout: (t: number) => number, prefere: number): number => {
    let best: number | null = null;
    for (let i = 0; i <= 400; i++) {
      const t = de + ((a - de) * i) / 400;
      if (visible(t) && (best === null || cout(t) < cout(best))) best = t;
    }
    if (best !== null) return best;
    // Nothing visible in the range: the visible angle nearest the preferred one, else the preferred one.
    for (let d = 0; d <= Math.PI; d += Math.PI / 400) {
      if (visible(prefere + d)) return prefere + d;
      if (visible(prefere - d)) return prefere - d;
    }
    return prefere;
  };
  const PI = Math.PI;
  return {
    haut: chercher(-PI / 2, 0.3 * PI, (t) => Math.sin(t) + 0.15 * Math.abs(t + 0.43 * PI), -0.43 * PI),
    bas: chercher(0.3 * PI, 1.25 * PI, (t) => Math.cos(t) + 0.15 * Math.abs(t - 0.83 * PI), 0.83 * PI),
  };
}

/** The wheel's angle after a frame of rotation: 60 degrees a second, the frame time capped at 0.06 s. */
export function tourner(angle: number, sens: 1 | -1, secondes: number): number {
  return (((angle + sens * 60 * Math.min(secondes, 0.06)) % 360) + 360) % 360;
}

// ——— Moving by keyboard ———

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
