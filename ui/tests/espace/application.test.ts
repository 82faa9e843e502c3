// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { creerExtensions } from '../../socle/extensions-espace';
import { magasin } from './outils';

afterEach(() => {
  delete window.zelmoPont;
  vi.resetModules();
});

describe('the entry module', () => {
  it('on an empty store writes "dnmade.data" once with one diploma "Diplôme" (d0) and offers the projection', async () => {
    const m = magasin();
    window.zelmoPont = { stockage: m, telechargements: { save: async () => {} }, extensions: creerExtensions() };
    await import('../../espace/application');
    expect(m.ecritures.map((e) => e.cle)).toEqual(['dnmade.data']);
    expect(JSON.parse(m.entrees.get('dnmade.data')!).diplomes).toEqual([{ id: 'd0', nom: 'Diplôme', mention: '', code: '' }]);
    expect(window.zelmoPont.projeterReferentiel!('d0', '')).toMatchObject({ meta: { diplome: 'Diplôme' }, competences: [] });
    expect(window.zelmoPont.projeterReferentiel!('inconnu', '')).toBeNull();
    expect(document.documentElement.dataset.espaceTravail).toBe('pret');
  });

  it('stores a promotion migrated at load, so that two starts give its students the same ids', async () => {
    const m = magasin({
      'dnmade.data': { diplomes: [{ id: 'd0', nom: 'DN MADE', mention: 'Objet', code: 'DNO' }] },
      'dnmade.promos': [{ id: 'p1', diplomeId: 'd0', nom: 'DNO1', eleves: 'Ana Lopez\nLéo Roy' }],
    });
    const demarrer = async () => {
      vi.resetModules();
      document.body.replaceChildren();
      window.zelmoPont = { stockage: m, telechargements: { save: async () => {} }, extensions: creerExtensions() };
      await import('../../espace/application');
      return JSON.parse(m.entrees.get('dnmade.promos')!)[0];
    };
    const premier = await demarrer();
    expect(premier.liste.map((e: { nom: string }) => e.nom)).toEqual(['Ana Lopez', 'Léo Roy']);
    const second = await demarrer();
    expect(second.liste).toEqual(premier.liste);
    expect(second.debut).toBe(premier.debut);
  });

  it('refuses to run without the bridge', async () => {
    await expect(import('../../espace/application')).rejects.toThrow("le pont de l'interface est absent");
  });
});
