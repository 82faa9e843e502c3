// @vitest-environment jsdom
// The update block of the account dialog: its text, the check and the version query run together,
// the wording of each outcome, and the installation's writes going through the access object.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ouvrirCompte } from '../../coffre/compte';
import type { Acces } from '../../coffre/acces';
import { Echec, simulerCanal, type CanalFactice } from '../socle/canal-factice';

let canal: CanalFactice;
let ecritures: number;
const acces = {
  identite: { id: 'u-1', nom: 'Ana Lopez' },
  renommer: () => true,
  enregistrerMaintenant: vi.fn(async () => {
    ecritures += 1;
    return { reussi: true as const };
  }),
} as unknown as Acces;

beforeEach(() => {
  canal = simulerCanal();
  ecritures = 0;
  canal.repondre('plateforme.version', '0.3.0');
  canal.repondre('plateforme.maj_verifier', null);
  document.body.innerHTML = '<main></main>';
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const bloc = () => document.querySelector<HTMLElement>('.echange-boite [data-role=mise-a-jour]')!;
const bouton = () => bloc().querySelector('button')!;
const ligne = () => bloc().querySelector<HTMLElement>('.compte-message')!;
const attendre = () => new Promise((r) => setTimeout(r, 0));

describe('the update block', () => {
  it('sits in "À propos" between the description and the links, and names the release host', () => {
    ouvrirCompte(acces);
    const rubrique = document.querySelector('[data-role=a-propos]')!;
    expect([...rubrique.children].map((e) => e.getAttribute('data-role') ?? e.className ?? e.tagName)).toEqual([
      '',
      'version',
      '',
      'mise-a-jour',
      'compte-liens',
      'compte-message',
    ]);
    expect(bloc().className).toBe('compte-formulaire');
    expect(bloc().querySelector('p')!.textContent).toBe(
      'ZELMO ne se connecte à Internet que lorsque vous le demandez ici : il interroge alors le dépôt du projet sur forge.example.org, sans rien transmettre de vos données.',
    );
    expect([bouton().type, bouton().className, bouton().textContent]).toEqual(['button', 'btn', 'Rechercher une mise à jour']);
    expect([ligne().getAttribute('role'), ligne().hidden, ligne().textContent]).toEqual(['status', false, '']); // in the page, empty
    expect(canal.noms()).not.toContain('plateforme.maj_verifier'); // never on its own
  });

  it.each([
    ['up to date', null, '0.3.0', 'ZELMO est à jour (version 0.3.0).', false],
    ['up to date, the version unknown', null, new Echec('inconnu'), 'ZELMO est à jour.', false],
    ['up to date, an empty version', null, '', 'ZELMO est à jour.', false],
    [
      'the check failed',
      new Echec('téléchargement impossible'),
      '0.3.0',
      "La vérification n'a pas abouti. Vérifiez votre connexion à Internet, puis réessayez.",
      true,
    ],
    [
      'a release found',
      { poignee: '1', version: '0.3.1', notes: '', installable: true },
      '0.3.0',
      'Une nouvelle version est proposée en bas à droite de la fenêtre.',
      false,
    ],
  ])('%s', async (_cas, verification, version, attendu, enErreur) => {
    ouvrirCompte(acces);
    await attendre(); // the dialog's own version query
    const libererVerification = canal.retenir('plateforme.maj_verifier');
    const libererVersion = canal.retenir('plateforme.version');
    ligne().textContent = 'Résultat précédent'; // an earlier outcome is cleared by a new check
    bouton().click();
    expect(bouton().disabled).toBe(true);
    expect(ligne().textContent).toBe('');
    bouton().click(); // impossible while a check runs
    await attendre();
    expect(canal.noms().filter((n) => n === 'plateforme.maj_verifier')).toHaveLength(1);
    // Both must answer before the outcome is shown.
    libererVerification(verification);
    await attendre();
    expect(bouton().disabled).toBe(true);
    libererVersion(version);
    await attendre();
    await attendre();
    expect(bouton().disabled).toBe(false);
    expect(ligne().hidden).toBe(false);
    expect(ligne().textContent).toBe(attendu);
    expect(ligne().className).toBe(enErreur ? 'compte-message echange-erreur' : 'compte-message');
    expect(document.querySelectorAll('.annonce-mise-a-jour')).toHaveLength(attendu.startsWith('Une nouvelle') ? 1 : 0);
  });

  it("the announcement's installation writes the pending changes through the access object, before and after", async () => {
    canal.repondre('plateforme.maj_verifier', { poignee: '1', version: '0.3.1', notes: 'Corrections', installable: true });
    canal.repondre('plateforme.maj_telecharger_installer', null);
    canal.repondre('plateforme.redemarrer', null);
    ouvrirCompte(acces);
    bouton().click();
    await attendre();
    await attendre();
    const installer = document.querySelector<HTMLButtonElement>('.annonce-mise-a-jour [data-role=installer]')!;
    // Above the dialog's backdrop: the announcement is outside it, at the end of the body.
    expect(installer.closest('.echange-fond')).toBeNull();
    installer.click();
    await attendre();
    await attendre();
    await attendre();
    expect(ecritures).toBe(2);
    expect(canal.noms().slice(-2)).toEqual(['plateforme.maj_telecharger_installer', 'plateforme.redemarrer']);
  });
});
