import { describe, expect, it, vi } from 'vitest';
import { creerLS, type Stockage } from '../../espace/modele/stockage';
import { magasin } from './outils';

describe('LS.get', () => {
  it.each([
    ['absent', undefined, 'défaut'],
    ['empty', '', 'défaut'],
    ['not JSON', '{"a":', 'défaut'],
    ['JSON text', '{"a":[1,2]}', { a: [1, 2] }],
    ['JSON null', 'null', null],
  ])('%s value', (_nom, stocke, attendu) => {
    const m = magasin(stocke === undefined ? {} : { k: stocke });
    expect(creerLS(m).get('k', 'défaut')).toEqual(attendu);
  });

  it('a store that throws on read yields the default', () => {
    const s = { getItem: () => { throw new Error('x'); } } as unknown as Stockage;
    expect(creerLS(s).get('k', 7)).toBe(7);
  });
});

describe('LS.set', () => {
  it('writes compact JSON', () => {
    const m = magasin();
    creerLS(m).set('k', { a: [1, { b: 'é' }] });
    expect(m.entrees.get('k')).toBe('{"a":[1,{"b":"é"}]}');
  });

  it('swallows a store that throws, and so does the removal', () => {
    const s: Stockage = {
      getItem: () => null,
      setItem: vi.fn(() => { throw new Error('plein'); }),
      removeItem: vi.fn(() => { throw new Error('plein'); }),
    };
    const ls = creerLS(s);
    expect(() => ls.set('k', 1)).not.toThrow();
    expect(() => ls.retirer('k')).not.toThrow();
  });
});
