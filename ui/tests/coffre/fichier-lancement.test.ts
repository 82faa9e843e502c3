// @vitest-environment jsdom
// The exchange file given at launch, as the exchange screen receives it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { prendreFichierLancement } from '../../coffre/fichier-lancement';
import { ErreurDuCoffre } from '../../coffre/client-coffre';
import { Echec, simulerCanal, type CanalFactice } from '../socle/canal-factice';

let canal: CanalFactice;
beforeEach(() => {
  canal = simulerCanal();
});
afterEach(() => vi.unstubAllGlobals());

describe('prendreFichierLancement', () => {
  it('no file: null; a file: its name and text', async () => {
    canal.repondre('plateforme.fichier_lancement', null);
    expect(await prendreFichierLancement()).toBeNull();
    canal.repondre('plateforme.fichier_lancement', { nom: 'fiche.zelmo', texte: '{"format":"zelmo-echange"}' });
    expect(await prendreFichierLancement()).toEqual({ nom: 'fiche.zelmo', texte: '{"format":"zelmo-echange"}' });
  });

  it.each([
    ['a code of the reader', new Echec('fichier-trop-volumineux'), 'fichier-trop-volumineux'],
    ['the vault still locked', new Echec('coffre-verrouille'), 'coffre-verrouille'],
    ['a sentence', new Echec('commande inconnue : plateforme.fichier_lancement'), 'interne'],
    ['an answer of another shape', { nom: 'fiche.zelmo' }, 'interne'],
    ['a text', 'fiche.zelmo', 'interne'],
  ])('%s: an ErreurDuCoffre "%s"', async (_cas, reponse, code) => {
    canal.repondre('plateforme.fichier_lancement', () => {
      if (reponse instanceof Echec) throw reponse;
      return reponse;
    });
    const erreur = await prendreFichierLancement().catch((e: unknown) => e);
    expect(erreur).toBeInstanceOf(ErreurDuCoffre);
    expect((erreur as ErreurDuCoffre).code).toBe(code);
  });
});
