import { describe, expect, it } from 'vitest';
import {
  avancerTete, badgesPortion, eclatement, flechesRotation, lignesMoyeu, partiesAnnees, RAD, rayonSortie, secteur, segmentsRadial, segmentVoisin, teteFleche,
  tourner, vueZoom, zoomMolette, type Segment, type ToucheCarte,
} from '../../espace/modele/carte-radiale';
import type { RefFilter } from '../../espace/modele/explorateur';
import type { Espace, Vue, VueEc } from '../../espace/modele/types';
import { atelier } from './atelier';

const SANS: RefFilter = { kind: '', value: '' };
const vueDe = (E: Espace) => E.DATA as unknown as Vue;

function carte(): Segment[] {
  const { E } = atelier();
  return segmentsRadial(E.DATA as unknown as Vue, SANS);
}
const nommer = (s: Segment | undefined) => (s ? `${s.ring}:${s.ring === 3 ? s.comp!.code : s.nom}` : 'aucun');

describe('the radial map', () => {
  it('segments turn clockwise from the top, every EC inside its UE, dots inside their EC', () => {
    const { E } = atelier();
    const segs = segmentsRadial(vueDe(E), SANS);
    const ues = segs.filter((s) => s.ring === 0);
    expect(ues[0]!.a0).toBeCloseTo(-Math.PI / 2 + 0.007);
    expect(ues.at(-1)!.a1).toBeCloseTo((3 * Math.PI) / 2 - 0.007);
    // The default framework's ECs: 2, 5, 4 and 2 per UE, a turn shared by 13.
    expect(ues[0]!.a1 - ues[0]!.a0).toBeCloseTo((2 / 13) * 2 * Math.PI - 0.014);
    for (const s of segs.filter((x) => x.ring > 0)) {
      const parent = s.ring === 3 || s.ring === 2 ? segs.find((x) => x.ring === 1 && x.ec === s.ec)! : ues.find((u) => u.ue === s.ue)!;
      expect(s.a0).toBeGreaterThanOrEqual(parent.a0 - 1e-9);
      expect(s.a1).toBeLessThanOrEqual(parent.a1 + 1e-9);
    }
    // Every competency link gives one dot on its EC.
    const liens = E.DATA.competences!.reduce((n, c) => n + c.ecs.length, 0);
    expect(segs.filter((s) => s.ring === 3)).toHaveLength(liens);
    // The label fits a box of 86 units at size 10: 16 characters.
    expect(ues[3]!.lignes).toEqual(['PROFESSIONNALIS…']);
  });

  it.each([
    ['three years in a wide span', ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'], 0.6, ['Année 1', 'Année 2', 'Année 3']],
    ['a narrow span gets the short form', ['S4', 'S5'], 0.05, ['A2', 'A3']],
    ['no semester: one part "—"', [], 0.3, ['—']],
  ])('year parts: %s', (_cas, sems, span, labels) => {
    const ec = { id: 'e', nom: 'x', couleur: '#000', ueId: '', sems, ects: '', codes: {} } as VueEc;
    const parts = partiesAnnees(ec, 0, span, '#000');
    expect(parts.map((p) => p.lignes[0])).toEqual(labels);
    if (parts.length > 1) expect(parts[0]!.a0).toBeCloseTo(0.014 / 5);
  });

  it('sector paths take the large-arc flag beyond half a turn; the hub names the diploma', () => {
    expect(secteur(90, 186, 0, Math.PI / 2)).toBe('M 566.00 380.00 A 186 186 0 0 1 380.00 566.00 L 380.00 470.00 A 90 90 0 0 0 470.00 380.00 Z');
    expect(secteur(90, 186, 0, 4)).toContain('A 186 186 0 1 1');
    const { E } = atelier();
    expect(lignesMoyeu(E.REF)).toEqual(['DN MADE', 'mention Objet']);
  });

  it.each([
    [1, 0, [-100, -100, 960, 960]],
    [1.65, 0, [282, 282, 960 / 1.65, 960 / 1.65]],
  ])('zoom %d: its view box', (z, _d, attendu) => {
    vueZoom(z).forEach((x, i) => expect(x).toBeCloseTo(attendu[i]!));
  });

  it.each([
    [1.65, -1000, 0, 1.65],
    [1.2, 1000, 0, 1],
    [1.2, 2, 1, 1.2 * Math.exp(-32 * 0.0015)],
  ])('the wheel at zoom %d, Δ %d (mode %d)', (z, d, mode, attendu) => {
    expect(zoomMolette(z, d, mode)).toBeCloseTo(attendu);
  });
});

describe('the explosion of a portion', () => {
  const segsDe = (E: Espace) => segmentsRadial(vueDe(E), SANS);

  it('an EC moves out with its year parts and dots; its UE is lit; nothing of the other ECs moves', () => {
    const { E } = atelier();
    const segs = segsDe(E);
    const i = segs.findIndex((s) => s.ring === 1 && s.ec!.nom === 'Stage');
    const { sortis, eclaires } = eclatement(segs, i);
    const stage = segs[i]!.ec;
    expect([...sortis].every((j) => segs[j]!.ec === stage)).toBe(true);
    expect([...sortis].map((j) => segs[j]!.ring).sort()).toEqual([1, 2, 2, ...Array(sortis.size - 3).fill(3)]);
    expect([...eclaires].map((j) => segs[j]!.nom)).toEqual(['UE PROFESSIONNALISATION']);
  });

  it('a UE moves out with everything of its portion and lights nothing', () => {
    const { E } = atelier();
    const segs = segsDe(E);
    const i = segs.findIndex((s) => s.ring === 0);
    const { sortis, eclaires } = eclatement(segs, i);
    expect(eclaires.size).toBe(0);
    expect(new Set([...sortis].map((j) => segs[j]!.ue))).toEqual(new Set([segs[i]!.ue]));
    expect(sortis.size).toBe(segs.filter((s) => s.ue === segs[i]!.ue).length);
  });

  it('a competency dot lights its ECs, their UEs and the year parts of its links', () => {
    const { E } = atelier();
    const segs = segsDe(E);
    const i = segs.findIndex((s) => s.ring === 3 && s.comp!.code === 'C2.2');
    const { eclaires } = eclatement(segs, i);
    expect([...eclaires].map((j) => `${segs[j]!.ring} ${segs[j]!.nom}`)).toEqual([
      '0 UE METHODOLOGIES, TECHNIQUES ET LANGUES', '1 Langues vivantes', '2 Année 1', '2 Année 2', '2 Année 3',
    ]);
  });
});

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

describe('the rotation arrows', () => {
  it('sit on the visible part of their circle, right-up and left-down, wherever the zoom puts the view', () => {
    for (const z of [1, 1.3, 1.65]) {
      const vb = vueZoom(z);
      const { haut, bas } = flechesRotation(vb, 20);
      for (const a of [haut, bas]) {
        const [px, py] = [380 + 505 * Math.cos(a), 380 + 505 * Math.sin(a)];
        expect(px).toBeGreaterThanOrEqual(vb[0] + 20 - 1e-9);
        expect(px).toBeLessThanOrEqual(vb[0] + vb[2] - 20 + 1e-9);
        expect(py).toBeGreaterThanOrEqual(vb[1] + 20 - 1e-9);
        expect(py).toBeLessThanOrEqual(vb[1] + vb[3] - 20 + 1e-9);
      }
      expect(haut).toBeLessThan(bas);
    }
  });

  it.each([
    [0, 1, 0.5, 3.6],
    [359, 1, 0.05, 2],
    [1, -1, 0.05, 358],
  ] as const)('from %d°, direction %d, a frame of %d s', (angle, sens, s, attendu) => {
    expect(tourner(angle, sens, s)).toBeCloseTo(attendu);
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
