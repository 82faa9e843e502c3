// @vitest-environment jsdom
// The boot inside the shell: the close request is heard from the first vault screen on, and the
// recovery code, shown once, is not lost to a careless close.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { demarrer } from '../../demarrage/demarrage';
import { EVENEMENT_DOM_FERMETURE } from '../../coffre/fermeture';
import { simulerCanal, type CanalFactice } from '../socle/canal-factice';

vi.mock('../../socle/canal', async (original) => ({
  ...(await original<typeof import('../../socle/canal')>()),
  dansLeShell: () => true,
}));

let canal: CanalFactice;
/** Each boot listens on the window: remove its listener after the case, or the next case hears it too. */
let ecouteurs: EventListenerOrEventListenerObject[] = [];
beforeEach(() => {
  const ajouter = window.addEventListener.bind(window);
  vi.spyOn(window, 'addEventListener').mockImplementation((type: string, ecouteur: EventListenerOrEventListenerObject, options?: boolean | AddEventListenerOptions) => {
    if (type === EVENEMENT_DOM_FERMETURE) ecouteurs.push(ecouteur);
    ajouter(type, ecouteur, options);
  });
  canal = simulerCanal();
  canal.repondre('plateforme.fenetre_ecouter', null);
  canal.repondre('plateforme.fenetre_detruire', null);
  canal.repondre('etat_coffre', 'absent');
  canal.repondre('creer_coffre', { codeSecours: 'ABCDE-FGHJK-MNPQR' });
  document.documentElement.className = 'coffre-ferme';
  document.body.innerHTML = '<header class="bar"></header><main></main>';
});
afterEach(() => {
  for (const e of ecouteurs) window.removeEventListener(EVENEMENT_DOM_FERMETURE, e);
  ecouteurs = [];
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
  document.documentElement.className = '';
});

const form = () => document.querySelector<HTMLFormElement>('.ecran-coffre form')!;
const titre = () => form().querySelector('h1')?.textContent;
const champ = (nom: string) => form().elements.namedItem(nom) as HTMLInputElement;
const boite = () => document.querySelector<HTMLElement>('.echange-boite');
const demanderFermeture = () => window.dispatchEvent(new Event(EVENEMENT_DOM_FERMETURE));
const detruite = () => canal.noms().filter((n) => n === 'plateforme.fenetre_detruire').length;
const ecoutes = () => canal.noms().filter((n) => n === 'plateforme.fenetre_ecouter').length;
const echap = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));

async function jusquAuCode(): Promise<void> {
  void demarrer();
  await vi.waitFor(() => expect(titre()).toBe('Protégez vos données'));
  champ('motDePasse').value = 'motdepasse';
  champ('confirmation').value = 'motdepasse';
  form().requestSubmit();
  await vi.waitFor(() => expect(titre()).toBe('Notez votre code de secours'));
}

describe('closing the window during the vault screens', () => {
  it('the close request is heard before the first screen; closing there loses nothing and asks nothing', async () => {
    void demarrer();
    await vi.waitFor(() => expect(titre()).toBe('Protégez vos données'));
    expect(canal.noms().indexOf('plateforme.fenetre_ecouter')).toBeGreaterThanOrEqual(0);
    demanderFermeture();
    await vi.waitFor(() => expect(detruite()).toBe(1));
    expect(boite()).toBeNull();
  });

  it.each([
    ['"Rester"', () => [...boite()!.querySelectorAll('button')].find((b) => b.textContent === 'Rester')!.click()],
    ['Escape', echap],
  ])('on the code screen it asks first, "Rester" by default; %s keeps the window and the code', async (_cas, repondre) => {
    await jusquAuCode();
    demanderFermeture();
    await vi.waitFor(() => expect(boite()).not.toBeNull());
    expect(boite()!.textContent).toContain('Votre code de secours ne sera plus affiché.');
    expect(document.activeElement?.textContent).toBe('Rester');
    expect(document.activeElement?.className).toBe('btn primary');
    repondre();
    await vi.waitFor(() => expect(ecoutes()).toBe(2)); // the request is answered: the window stays
    expect(detruite()).toBe(0);
    expect(boite()).toBeNull();
    expect(form().querySelector('.coffre-code')!.textContent).toBe('ABCDE-FGHJK-MNPQR');
    // Asked again at the next request.
    demanderFermeture();
    await vi.waitFor(() => expect(boite()).not.toBeNull());
  });

  it('closing anyway from the code screen destroys the window', async () => {
    await jusquAuCode();
    demanderFermeture();
    await vi.waitFor(() => expect(boite()).not.toBeNull());
    [...boite()!.querySelectorAll('button')].find((b) => b.textContent === 'Fermer quand même')!.click();
    await vi.waitFor(() => expect(detruite()).toBe(1));
  });

  it('once the code is noted, closing no longer asks about it', async () => {
    await jusquAuCode();
    champ('note').click();
    form().requestSubmit();
    await vi.waitFor(() => expect(titre()).toBe('Qui êtes-vous ?'));
    demanderFermeture();
    await vi.waitFor(() => expect(detruite()).toBe(1));
    expect(boite()).toBeNull();
  });
});
