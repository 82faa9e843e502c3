// @vitest-environment jsdom
// The close sequence: the window is destroyed once pending work is done; after a failed write the
// user chooses between staying and losing the changes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmerFermetureSansEnregistrer, installerFermeture, EVENEMENT_DOM_FERMETURE } from '../../coffre/fermeture';
import { ErreurDuCoffre } from '../../coffre/client-coffre';
import { simulerCanal, type CanalFactice } from '../socle/canal-factice';

let canal: CanalFactice;
beforeEach(() => {
  canal = simulerCanal();
  canal.repondre('plateforme.fenetre_ecouter', null);
  canal.repondre('plateforme.fenetre_detruire', null);
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const demanderFermeture = () => window.dispatchEvent(new Event(EVENEMENT_DOM_FERMETURE));
const detruite = () => canal.noms().filter((n) => n === 'plateforme.fenetre_detruire').length;

describe('installerFermeture', () => {
  it('listens to the close request, finishes the work, then destroys the window once', async () => {
    let finir!: (v: boolean) => void;
    const terminer = vi.fn(() => new Promise<boolean>((r) => (finir = r)));
    await installerFermeture(terminer);
    expect(canal.appels[0]).toEqual({ nom: 'plateforme.fenetre_ecouter', args: { evenement: 'fermeture-demandee' } });
    demanderFermeture();
    demanderFermeture(); // a second request while the first runs changes nothing
    await vi.waitFor(() => expect(terminer).toHaveBeenCalledOnce());
    expect(detruite()).toBe(0);
    finir(true);
    await vi.waitFor(() => expect(detruite()).toBe(1));
  });

  it('keeps the window when the work answers false, and asks again at the next request', async () => {
    const terminer = vi.fn(async () => false);
    await installerFermeture(terminer);
    demanderFermeture();
    await vi.waitFor(() => expect(terminer).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 10));
    expect(detruite()).toBe(0);
    // Listening again tells the shell the request was answered.
    expect(canal.noms().filter((n) => n === 'plateforme.fenetre_ecouter')).toHaveLength(2);
    demanderFermeture();
    await vi.waitFor(() => expect(terminer).toHaveBeenCalledTimes(2));
  });

  it('closes all the same when the work throws', async () => {
    await installerFermeture(async () => {
      throw new Error('imprévu');
    });
    demanderFermeture();
    await vi.waitFor(() => expect(detruite()).toBe(1));
  });
});

describe('confirmerFermetureSansEnregistrer', () => {
  it.each([
    ['Rester dans ZELMO', false],
    ['Fermer sans enregistrer', true],
  ])('"%s" answers %s', async (bouton, attendu) => {
    const choix = confirmerFermetureSansEnregistrer(new ErreurDuCoffre('disque-inaccessible'));
    const boite = document.querySelector('.echange-boite')!;
    expect(boite.querySelector('h2')!.textContent).toBe('Modifications non enregistrées');
    expect(boite.textContent).toContain("Impossible de lire ou d'écrire sur le disque.");
    [...boite.querySelectorAll('button')].find((b) => b.textContent === bouton)!.click();
    await expect(choix).resolves.toBe(attendu);
    expect(document.querySelector('.echange-fond')).toBeNull();
  });

  it('Escape keeps the window open, with the focus on "Rester"', async () => {
    const choix = confirmerFermetureSansEnregistrer('interne');
    expect(document.activeElement?.textContent).toBe('Rester dans ZELMO');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await expect(choix).resolves.toBe(false);
  });
});
