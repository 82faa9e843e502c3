// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { magasin } from './outils';

afterEach(() => {
  delete window.zelmoPont;
  vi.resetModules();
});

describe('the entry module', () => {
  it('on an empty store writes "dnmade.data" once with one diploma "Diplôme" (d0) and offers the projection', async () => {
    const m = magasin();
    window.zelmoPont = { stockage: m, telechargements: { save: async () => {} } };
    await import('../application');
    expect(m.ecritures.map((e) => e.cle)).toEqual(['dnmade.data']);
    expect(JSON.parse(m.entrees.get('dnmade.data')!).diplomes).toEqual([{ id: 'd0', nom: 'Diplôme', mention: '', code: '' }]);
    expect(window.zelmoPont.projeterReferentiel!('d0', '')).toMatchObject({ meta: { diplome: 'Diplôme' }, competences: [] });
    expect(window.zelmoPont.projeterReferentiel!('inconnu', '')).toBeNull();
    expect(document.documentElement.dataset.espaceTravail).toBe('pret');
  });

  it('refuses to run without the bridge', async () => {
    await expect(import('../application')).rejects.toThrow("le pont de l'interface est absent");
  });
});
