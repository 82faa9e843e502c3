import { describe, expect, it } from 'vitest';
import { DEF_PRESET_GET, niveauxEchelle, normaliserEchelles } from '../../espace/modele/echelles';
import { normaliserModules } from '../../espace/modele/modules';

describe('scale settings at load', () => {
  it.each([
    ['unreadable', null, ['maitrise'], 'maitrise'],
    ['only dn', { actifs: ['dn'] }, ['maitrise'], 'maitrise'],
    ['acq without default', { actifs: ['acq'] }, ['acq'], 'acq'],
    ['default not active', { actifs: ['acq', 'maitrise'], def: 'note' }, ['acq', 'maitrise'], 'maitrise'],
    ['kept', { actifs: ['note', 'acq'], def: 'acq' }, ['note', 'acq'], 'acq'],
  ])('%s', (_nom, brut, actifs, def) => {
    const e = normaliserEchelles(brut);
    expect(e.actifs).toEqual(actifs);
    expect(e.def).toBe(def);
  });

  it('uses the custom labels and falls back to "maitrise" for an unknown default', () => {
    const e = normaliserEchelles({ actifs: ['libre'], libre: ['A', 'B'], autre: 1 });
    expect(niveauxEchelle(e, 'libre')).toEqual(['A', 'B']);
    expect(e.autre).toBe(1);
    expect(DEF_PRESET_GET({ actifs: ['x'], def: 'x' })).toBe('maitrise');
  });
});

describe('module switches at load', () => {
  it('forces the base keys on and "dn" off without "eleves"', () => {
    const m = normaliserModules({ base: false, referentiel: false, dn: true, eleves: false, autre: 'oui' });
    expect(m).toMatchObject({ base: true, ec: true, consignes: true, fiches: true, referentiel: true, dn: false, eleves: false });
    expect(m.autre).toBeUndefined();
    expect(normaliserModules({ eleves: true, dn: true })).toMatchObject({ eleves: true, dn: true });
  });
});
