import { describe, expect, it } from 'vitest';
import { avancerTete, badgesPortion, rayonSortie, segmentVoisin, teteFleche, type ToucheCarte } from '../../espace/modele/carte-radiale';
import { eclatement, RAD, segmentsRadial, type RefFilter, type Segment } from '../../espace/modele/explorateur';
import type { Vue } from '../../espace/modele/types';
import { atelier } from './atelier';

const SANS: RefFilter = { kind: '', value: '' };

function carte(): Segment[] {
  const { E } = atelier();
  return segmentsRadial(E.DATA as unknown as Vue, SANS);
}
const nommer = (s: Segment | undefined) => (s ? `${s.ring}:${s.ring === 3 ? s.comp!.code : s.nom}` : 'aucun');

describe('moving between segments by keyboard', () => {
  const segs = carte();
  const premier = (ring: number, nom?: string) => segs.findIndex((s) => s.ring === ring && (!nom || s.nom === nom));
  const ues = segs.filter((s) => s.ring === 0);

  it.each<[string, number, ToucheCarte, (j: number) => void]>([
    ['right goes clockwise on the same ring', premier(0), 'ArrowRight', (j) => expect(segs[j]).toBe(ues[1])],
    ['left from the first UE wraps to the last one', premier(0), 'ArrowLeft', (j) => expect(segs[j]).toBe(ues.at(-1))],
    ['End goes to the last segment of the ring', premier(1), 'End', (j) => expect(segs[j]).toBe(segs.filter((s) => s.ring === 1).at(-1))],
    ['Home goes to the first one', segs.map((s) => s.ring).lastIndexOf(2), 'Home', (j) => expect(j).toBe(premier(2))],
    ['up from a UE goes to its first EC', premier(0), 'ArrowUp', (j) => expect(segs[j]!.ec).toBe(segs.find((s) => s.ring === 1 && s.ue === ues[0]!.ue)!.ec)],
    ['down from an EC goes to the UE that holds it', premier(1, 'Stage'), 'ArrowDown', (j) => expect(nommer(segs[j])).toBe('0:UE PROFESSIONNALISATION')],
    ['up from a year part goes to one of its dots', premier(2), 'ArrowUp', (j) => {
      expect(segs[j]!.ring).toBe(3);
      expect(segs[j]!.ec).toBe(segs[premier(2)]!.ec);
    }],
    ['down from a dot goes to the year part under it', segs.findIndex((s) => s.ring === 3), 'ArrowDown', (j) => {
      const dot = segs.find((s) => s.ring === 3)!;
      expect(segs[j]!.ring).toBe(2);
      expect(dot.am).toBeGreaterThanOrEqual(segs[j]!.a0);
      expect(dot.am).toBeLessThanOrEqual(segs[j]!.a1);
    }],
    ['down from a UE stays put', premier(0), 'ArrowDown', (j) => expect(j).toBe(premier(0))],
    ['up from a dot stays put', premier(3), 'ArrowUp', (j) => expect(j).toBe(premier(3))],
  ])('%s', (_cas, depart, touche, verifier) => {
    verifier(segmentVoisin(segs, depart, touche));
  });

  it('going round a ring visits each of its segments once and comes back', () => {
    for (const ring of [0, 1, 2, 3]) {
      const vus = new Set<number>();
      let j = premier(ring);
      do {
        vus.add(j);
        j = segmentVoisin(segs, j, 'ArrowRight');
      } while (j !== premier(ring) && vus.size < segs.length);
      expect(vus.size).toBe(segs.filter((s) => s.ring === ring).length);
    }
  });

  it('an unknown starting point goes to the first segment; an empty map has none', () => {
    expect(segmentVoisin(segs, -1, 'ArrowRight')).toBe(0);
    expect(segmentVoisin([], 0, 'ArrowRight')).toBe(-1);
  });
});

describe('the badges of an exploded portion', () => {
  const segs = carte();
  const indice = (ring: number, nom: string) => segs.findIndex((s) => s.ring === ring && s.nom === nom);
  const rayon = (b: { x: number; y: number }) => Math.hypot(b.x - RAD.c, b.y - RAD.c);
  // In the wheel's turn: from −π/2 to 3π/2.
  const angle = (b: { x: number; y: number }) => {
    const a = Math.atan2(b.y - RAD.c, b.x - RAD.c);
    return a < -Math.PI / 2 ? a + 2 * Math.PI : a;
  };

  it("an EC's badges are its competencies, each once, beyond the year ring, in columns of three rows", () => {
    const i = indice(1, 'Stage');
    const b = badgesPortion(segs, i, 0, 1);
    const attendues = new Set(segs.filter((s) => s.ring === 3 && s.ec === segs[i]!.ec).map((s) => s.comp!.code));
    expect(b.map((x) => x.comp.code).sort()).toEqual([...attendues].sort());
    // The first row just beyond the exploded year ring; three rows at most.
    const rayons = [...new Set(b.map((x) => rayon(x).toFixed(3)))];
    expect(rayons).toHaveLength(Math.min(3, b.length));
    expect(Math.min(...b.map(rayon))).toBeGreaterThan(365);
    // Zoom 1: the starting scale 1; width from the longest code ("C10.6" is 5 long).
    const long = Math.max(...b.map((x) => x.comp.code.length));
    expect(b[0]).toMatchObject({ s: 1, h: 19, w: long * 6.6 + 12, couleur: segs[i]!.couleur });
  });

  it('badges do not overlap and stay inside the span that holds them', () => {
    for (const [ring, nom] of [[1, 'Stage'], [0, 'UE ATELIERS DE CREATION'], [1, 'Pratiques et mises en œuvre du projet'], [2, 'Année 3']] as const) {
      const i = indice(ring, nom);
      for (const tour of [0, 37, 90]) {
        const b = badgesPortion(segs, i, tour, 1.65);
        for (let p = 0; p < b.length; p++) {
          for (let q = p + 1; q < b.length; q++) {
            // Upright rectangles on screen: compare them in the turned frame.
            const t = (tour * Math.PI) / 180;
            const tourne = (x: typeof b[0]) => [Math.cos(t) * (x.x - RAD.c) - Math.sin(t) * (x.y - RAD.c), Math.sin(t) * (x.x - RAD.c) + Math.cos(t) * (x.y - RAD.c)];
            const [x1, y1] = tourne(b[p]!);
            const [x2, y2] = tourne(b[q]!);
            const separes = Math.abs(x1! - x2!) >= b[p]!.w - 1e-6 || Math.abs(y1! - y2!) >= b[p]!.h - 1e-6;
            expect(separes, `${nom} ${tour}° ${b[p]!.comp.code}/${b[q]!.comp.code}`).toBe(true);
          }
        }
        const { eclaires } = eclatement(segs, i);
        const etendues = [segs[i]!, ...[...eclaires].map((j) => segs[j]!)];
        // Each badge's centre lies inside one of the spans, by more than the margin.
        for (const x of b) expect(etendues.some((s) => angle(x) > s.a0 + 0.006 && angle(x) < s.a1 - 0.006)).toBe(true);
      }
    }
  });

  it("a crowded EC's badges widen to its UE's span, and shrink no further than 0.62 of their scale", () => {
    const i = indice(1, 'Pratiques et mises en œuvre du projet');
    const b = badgesPortion(segs, i, 0, 1);
    const s = segs[i]!;
    const hors = b.filter((x) => angle(x) < s.a0 || angle(x) > s.a1);
    expect(b.length).toBe(30);
    expect(hors.length).toBeGreaterThan(0);
    const ue = segs.find((x) => x.ring === 0 && x.ue === s.ue)!;
    for (const x of b) expect(angle(x)).toBeGreaterThan(ue.a0);
    for (const x of b) expect(x.s).toBeGreaterThanOrEqual(0.62 - 1e-9);
    // At full zoom they start smaller: 1 / (1 + 0.45 × 0.65).
    expect(badgesPortion(segs, indice(1, 'Stage'), 0, 1.65)[0]!.s).toBeCloseTo(1 / (1 + 0.45 * 0.65));
  });

  it('a year part keeps the competencies linked in that year; a dot and an empty portion have none', () => {
    const ec = segs.find((s) => s.ring === 1 && s.nom === 'Stage')!.ec!;
    const parts = segs.flatMap((s, j) => (s.ring === 2 && s.ec === ec ? [j] : []));
    for (const j of parts) {
      const n = segs[j]!.annee!;
      for (const b of badgesPortion(segs, j, 0, 1)) {
        expect(b.comp.ecs.find((l) => l.id === ec.id)!.sems.some((x) => Math.ceil(Number(x.slice(1)) / 2) === n)).toBe(true);
      }
    }
    expect(badgesPortion(segs, segs.findIndex((s) => s.ring === 3), 0, 1)).toEqual([]);
    expect(badgesPortion(segs, 9999, 0, 1)).toEqual([]);
  });

  it('are sorted by the mean offset of their segments, so that the block reads clockwise', () => {
    const i = indice(0, 'UE ATELIERS DE CREATION');
    const b = badgesPortion(segs, i, 0, 1);
    const decalages = b.map((x) => x.segments.reduce((t, j) => t + segs[j]!.am, 0) / x.segments.length);
    expect(decalages).toEqual([...decalages].sort((p, q) => p - q));
    expect(rayonSortie(b)).toBeCloseTo(Math.max(...b.map((x) => rayon(x) + x.h / 2)) + 18);
    expect(rayonSortie([])).toBe(364 + 18);
  });
});

describe('the heads of the rotation arrows', () => {
  it.each([
    [0, false, 0.009],
    [0.99, true, 0.018],
  ])('from %d, hovered %s: %d', (t, survol, attendu) => {
    expect(avancerTete(t, survol)).toBeCloseTo(attendu);
  });

  it('run along their arc in their direction, on the arrows circle, fading at both ends', () => {
    for (const sens of [1, -1] as const) {
      const debut = teteFleche(0, sens, 0.1);
      const fin = teteFleche(0, sens, 0.9);
      const ang = (p: { x: number; y: number }) => Math.atan2(p.y - RAD.c, p.x - RAD.c);
      expect(Math.sign(ang(fin) - ang(debut))).toBe(sens);
      expect(Math.hypot(fin.x - RAD.c, fin.y - RAD.c)).toBeCloseTo(RAD.RARR);
      // Heading: the tangent in the direction of rotation (90° clockwise at angle 0, −90° the other way).
      expect(teteFleche(0, sens, 0.5).cap).toBeCloseTo(sens * 90);
    }
    expect([0, 0.1, 0.5, 0.9, 1].map((t) => teteFleche(0, 1, t).opacite)).toEqual([0, 0.5, 1, expect.closeTo(0.5), 0]);
  });
});
