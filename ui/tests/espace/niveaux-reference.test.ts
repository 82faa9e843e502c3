// The reference scale of "Progression": a level carried in proportion, the threshold, and the
// default scale's reading (no acquisition on a one-level scale).
import { describe, expect, it } from 'vitest';
import { normaliserEchelles } from '../../espace/modele/echelles';
import { arrondi, echelleRef, seuil, versRef } from '../../espace/modele/niveaux-reference';

describe('the reference scale', () => {
  it.each([
    // level, levels of the sheet, levels of the reference, carried level
    [1, 3, 4, 2], [0, 4, 4, 0], [3, 4, 4, 3], [2, 4, 4, 2], [1, 2, 4, 3], [0, 2, 4, 0], [1, 5, 4, 1], [2, 5, 4, 2], [3, 5, 4, 2],
    [9, 4, 4, 3], [2, 3, 3, 2],
    // A one-level sheet's only level stays the lowest, never another scale's top; onto one level, all is 0.
    [0, 1, 4, 0], [0, 1, 3, 0], [0, 1, 1, 0], [3, 4, 1, 0],
  ])('level %i of %i carried onto %i levels is %i', (v, N, NL, attendu) => {
    expect(versRef(v, N, NL)).toBe(attendu);
  });

  it('rounds halves up', () => {
    expect([1.5, -0.5, 2.49, 0.5].map(arrondi)).toEqual([2, 0, 2, 1]);
  });

  it.each([[4, 2], [3, 1], [5, 2], [6, 3], [2, 1], [1, 1]])('threshold on %i levels is %i, never below 1', (NL, thr) => {
    expect(seuil(NL)).toBe(thr);
  });

  it.each([
    // default scale, custom labels, label at the threshold, acquisition applicable
    ['maitrise', undefined, 'Satisfaisant', true], ['acq', undefined, 'Acquis', true],
    // One level: the threshold 1 is beyond the scale, nothing is ever acquired.
    ['note', undefined, undefined, false], ['libre', undefined, undefined, false], ['libre', ['Non', 'Oui'], 'Oui', true],
  ] as const)('the default scale %s (%j) names its threshold %s; acquisition applies: %s', (def, libre, label, acquisition) => {
    const r = echelleRef({ ECH: normaliserEchelles({ actifs: [def], def, libre }) });
    expect([r.LV[r.thr], r.acquisition]).toEqual([label, acquisition]);
  });
});
