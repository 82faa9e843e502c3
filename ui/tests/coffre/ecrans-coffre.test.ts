// @vitest-environment jsdom
// The vault screens (creation, code, unlock, recovery), the identity screen and the transfer dialog.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afficherEcransCoffre, demanderIdentite, dialogueTransfert, verifierMotDePasse } from '../../coffre/ecrans-coffre';
import { Echec, simulerCanal, type CanalFactice } from '../socle/canal-factice';
import type { CompteRendu } from '../../coffre/enregistreur';
import { ErreurDuCoffre } from '../../coffre/client-coffre';

let canal: CanalFactice;
beforeEach(() => {
  canal = simulerCanal();
  document.body.innerHTML = '<header class="bar"></header><main></main>';
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const MESSAGE_TROP_COURT = 'Le mot de passe doit compter au moins 8 caractères.';
const MESSAGE_CONFIRMATION = 'Les deux saisies du mot de passe ne sont pas identiques.';
const SEPT_ET_EMOJI = 'abcdefg😀';

const ecran = () => document.querySelector<HTMLElement>('.ecran-coffre');
const form = () => ecran()!.querySelector('form')!;
const titre = () => form().querySelector('h1')?.textContent;
const champ = (nom: string) => form().elements.namedItem(nom) as HTMLInputElement;
const remplir = (valeurs: Record<string, string>) => {
  for (const [nom, valeur] of Object.entries(valeurs)) champ(nom).value = valeur;
};
const soumettre = () => form().requestSubmit();
const bouton = () => form().querySelector<HTMLButtonElement>('button[type=submit]')!;
const lien = (role: string) => form().querySelector<HTMLButtonElement>(`[data-role=${role}]`)!;
const erreur = () => form().querySelector<HTMLElement>('.coffre-erreur')!;
const texte = (el: Element) => el.textContent!.replace(/\s+/g, ' ').trim();
/** The lines of a paragraph, split where it holds a line break. */
const lignes = (el: Element) => {
  const parts = [''];
  for (const n of el.childNodes) {
    if (n.nodeName === 'BR') parts.push('');
    else parts[parts.length - 1] += n.textContent ?? '';
  }
  return parts.map((p) => p.replace(/\s+/g, ' ').trim());
};
/** Every label: its text and its input's type, name and attributes. */
const champs = () =>
  [...form().querySelectorAll('label')].map((l) => {
    const i = l.querySelector('input')!;
    return {
      libelle: texte(l),
      type: i.type,
      nom: i.name,
      autocomplete: i.getAttribute('autocomplete'),
      requis: i.required,
    };
  });
const actions = () =>
  [...form().querySelector('.coffre-actions')!.children].map((e) => [e.tagName, e.className, e.getAttribute('data-role'), texte(e)]);
const attendreEcran = (h1: string) => vi.waitFor(() => expect(titre()).toBe(h1));

describe('verifierMotDePasse', () => {
  it.each([
    ['seven letters', 'abcdefg', 'abcdefg', 'trop-court'],
    ['seven letters and an emoji (8 code points)', SEPT_ET_EMOJI, SEPT_ET_EMOJI, null],
    ['four emoji (8 UTF-16 units)', '😀😀😀😀', '😀😀😀😀', 'trop-court'],
    ['a trailing space in the confirmation', 'motdepasse', 'motdepasse ', 'confirmation-differente'],
    ['a different normalisation form', 'caf\u00e9-cr\u00e8me', 'cafe\u0301-cre\u0300me', 'confirmation-differente'],
    ['too short takes precedence', 'court', 'autre', 'trop-court'],
    ['exact match', 'correct horse', 'correct horse', null],
  ])('%s', (_cas, motDePasse, confirmation, attendu) => {
    expect(verifierMotDePasse(motDePasse, confirmation)).toBe(attendu);
  });
});

describe('afficherEcransCoffre: markup', () => {
  it('the creation screen, first in the body, focus on the password', () => {
    void afficherEcransCoffre(false);
    expect(document.body.firstElementChild).toBe(ecran());
    expect(ecran()!.children).toHaveLength(1);
    expect(titre()).toBe('Protégez vos données');
    const [intro, avertissement] = form().querySelectorAll('p');
    expect(lignes(intro!)).toEqual([
      "ZELMO chiffre tout ce que vous saisissez — évaluations, élèves, résultats — avant de l'écrire sur cet ordinateur.",
      'Choisissez un mot de passe : il vous sera demandé à chaque ouverture.',
    ]);
    expect(champs()).toEqual([
      { libelle: 'Mot de passe (8 caractères au moins)', type: 'password', nom: 'motDePasse', autocomplete: 'new-password', requis: true },
      { libelle: 'Mot de passe, une seconde fois', type: 'password', nom: 'confirmation', autocomplete: 'new-password', requis: true },
    ]);
    expect(avertissement!.className).toBe('coffre-avertissement');
    // One sentence, its consequence stressed.
    expect(texte(avertissement!)).toBe(
      "Sans ce mot de passe ni le code de secours affiché à l'étape suivante, vos données sont définitivement illisibles : personne ne peut les récupérer.",
    );
    expect(avertissement!.querySelector('strong')!.textContent).toBe(
      'sont définitivement illisibles : personne ne peut les récupérer.',
    );
    expect(erreur().getAttribute('role')).toBe('alert');
    expect(erreur().hidden).toBe(true);
    expect(actions()).toEqual([
      ['BUTTON', 'lnk', 'transfert', "J'ai déjà mes données sur un autre ordinateur"],
      ['BUTTON', 'btn primary', null, 'Créer mon espace protégé'],
    ]);
    expect(lien('transfert').type).toBe('button');
    expect(document.activeElement).toBe(champ('motDePasse'));
  });

  it('the unlock screen and the recovery screen', () => {
    void afficherEcransCoffre(true);
    expect(titre()).toBe('ZELMO');
    expect(texte(form().querySelector('p')!)).toBe('Saisissez votre mot de passe pour ouvrir vos données.');
    expect(champs()).toEqual([
      { libelle: 'Mot de passe', type: 'password', nom: 'motDePasse', autocomplete: 'current-password', requis: true },
    ]);
    expect(erreur().hidden).toBe(true);
    expect(actions()).toEqual([
      ['BUTTON', 'lnk', 'oubli', 'Mot de passe oublié ?'],
      ['BUTTON', 'btn primary', null, 'Ouvrir'],
    ]);
    expect(document.activeElement).toBe(champ('motDePasse'));

    lien('oubli').click();
    expect(titre()).toBe('Mot de passe oublié');
    expect(texte(form().querySelector('p')!)).toBe(
      'Saisissez le code de secours noté à la création, puis choisissez un nouveau mot de passe.',
    );
    expect(champs()).toEqual([
      { libelle: 'Code de secours', type: 'text', nom: 'codeSecours', autocomplete: 'off', requis: true },
      { libelle: 'Nouveau mot de passe (8 caractères au moins)', type: 'password', nom: 'motDePasse', autocomplete: 'new-password', requis: true },
      { libelle: 'Nouveau mot de passe, une seconde fois', type: 'password', nom: 'confirmation', autocomplete: 'new-password', requis: true },
    ]);
    expect(champ('codeSecours').getAttribute('spellcheck')).toBe('false');
    expect(erreur().hidden).toBe(true);
    expect(actions()).toEqual([
      ['BUTTON', 'lnk', 'retour', '← Retour'],
      ['BUTTON', 'btn primary', null, 'Ouvrir et changer le mot de passe'],
    ]);
    expect(document.activeElement).toBe(champ('codeSecours'));
  });
});

describe('afficherEcransCoffre: creation', () => {
  it('creation → code screen → end with empty entries; the container goes away', async () => {
    canal.repondre('creer_coffre', { codeSecours: 'ABCDE-FGHJK-<b>-STVWX' });
    const entrees = afficherEcransCoffre(false);
    remplir({ motDePasse: SEPT_ET_EMOJI, confirmation: SEPT_ET_EMOJI });
    soumettre();
    await attendreEcran('Notez votre code de secours');
    expect(canal.appels).toEqual([{ nom: 'creer_coffre', args: { motDePasse: SEPT_ET_EMOJI } }]);

    expect(lignes(form().querySelector('p')!)).toEqual([
      'Si vous oubliez votre mot de passe, ce code est le seul moyen de retrouver vos données.',
      'Il ne sera plus jamais affiché : recopiez-le sur papier et rangez-le hors de cet ordinateur.',
    ]);
    const code = form().querySelector<HTMLElement>('.coffre-code')!;
    expect(code.getAttribute('data-role')).toBe('code');
    expect(code.textContent).toBe('ABCDE-FGHJK-<b>-STVWX');
    expect(code.querySelector('b')).toBeNull();
    const caseNote = form().querySelector('label.coffre-case')!;
    expect(texte(caseNote)).toBe("J'ai noté ce code en lieu sûr");
    expect(champ('note')).toMatchObject({ type: 'checkbox', required: true });
    expect(actions()).toEqual([
      ['SPAN', '', null, ''],
      ['BUTTON', 'btn primary', null, 'Continuer'],
    ]);

    code.click(); // selects the whole code
    expect(window.getSelection()!.toString()).toBe('ABCDE-FGHJK-<b>-STVWX');

    let fini = false;
    void entrees.then(() => (fini = true));
    bouton().click(); // unticked: the browser refuses the submission
    await Promise.resolve();
    expect(fini).toBe(false);
    expect(ecran()).not.toBeNull();

    champ('note').click();
    bouton().click();
    await expect(entrees).resolves.toEqual({});
    expect(ecran()).toBeNull();
    expect(canal.noms()).toEqual(['creer_coffre']); // nothing read: the new vault is empty
  });

  it.each([
    ['a password too short', { motDePasse: 'abcdefg', confirmation: 'abcdefg' }, MESSAGE_TROP_COURT],
    ['a confirmation with a trailing space', { motDePasse: 'motdepasse', confirmation: 'motdepasse ' }, MESSAGE_CONFIRMATION],
  ])('%s shows its message and sends nothing', async (_cas, valeurs, message) => {
    void afficherEcransCoffre(false);
    remplir(valeurs);
    soumettre();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect(erreur().textContent).toBe(message);
    expect(bouton().disabled).toBe(false);
    expect(canal.appels).toEqual([]);
  });

  it('a refused creation shows the command message and lets the user try again', async () => {
    canal.repondre('creer_coffre', () => {
      throw new Echec('coffre-deja-present');
    });
    void afficherEcransCoffre(false);
    remplir({ motDePasse: 'motdepasse', confirmation: 'motdepasse' });
    soumettre();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect(erreur().textContent).toBe("Des données protégées existent déjà sur cet ordinateur. Relancez l'application.");
    expect(titre()).toBe('Protégez vos données');
    expect(bouton().disabled).toBe(false);
    // A later local problem replaces the text; the line stays visible.
    remplir({ confirmation: 'autre chose' });
    soumettre();
    await vi.waitFor(() => expect(erreur().textContent).toBe(MESSAGE_CONFIRMATION));
    expect(erreur().hidden).toBe(false);
  });

  it('an answer of the wrong shape is shown as the internal error', async () => {
    canal.repondre('creer_coffre', { code: 'ABCDE' });
    void afficherEcransCoffre(false);
    remplir({ motDePasse: 'motdepasse', confirmation: 'motdepasse' });
    soumettre();
    await vi.waitFor(() => expect(erreur().textContent).toBe("Une erreur inattendue s'est produite. Réessayez."));
  });
});

describe('afficherEcransCoffre: the transfer link', () => {
  it('an installed transfer file leads to the unlock screen', async () => {
    canal.repondre('installer_coffre', true);
    canal.repondre('ouvrir_coffre', { 'dnmade.data': '{"v":1}' });
    const entrees = afficherEcransCoffre(false);
    lien('transfert').click();
    await attendreEcran('ZELMO');
    remplir({ motDePasse: 'ancien mot de passe' });
    soumettre();
    await expect(entrees).resolves.toEqual({ 'dnmade.data': '{"v":1}' });
    expect(canal.noms()).toEqual(['installer_coffre', 'ouvrir_coffre']);
  });

  it('a dismissed dialog stays on the creation screen; a failure shows its message', async () => {
    canal.repondre('installer_coffre', false);
    void afficherEcransCoffre(false);
    const premier = form();
    lien('transfert').click();
    await vi.waitFor(() => expect(canal.appels).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(form()).toBe(premier);
    expect(erreur().hidden).toBe(true);

    canal.repondre('installer_coffre', () => {
      throw new Echec('fichier-illisible');
    });
    lien('transfert').click();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect(erreur().textContent).toMatch(/^Ce fichier de données est illisible/);
    expect(titre()).toBe('Protégez vos données');
  });

  it('the link stays enabled while the call runs', async () => {
    const liberer = canal.retenir('installer_coffre');
    void afficherEcransCoffre(false);
    lien('transfert').click();
    await vi.waitFor(() => expect(canal.appels).toHaveLength(1));
    expect(lien('transfert').disabled).toBe(false);
    liberer(false);
  });
});

describe('afficherEcransCoffre: unlock and recovery', () => {
  it('a wrong password stays with its message; the right one resolves with the entries', async () => {
    canal.repondre('ouvrir_coffre', (args: Record<string, unknown>) => {
      if (args.motDePasse !== 'le bon mot de passe') throw new Echec('acces-refuse');
      return { 'dnmade.fiches': '[]', 'zelmo.identite': '{"id":"u","nom":"Ana"}' };
    });
    const entrees = afficherEcransCoffre(true);
    remplir({ motDePasse: 'court' }); // no local length rule when unlocking
    soumettre();
    await vi.waitFor(() => expect(erreur().textContent).toBe('Mot de passe ou code de secours incorrect.'));
    expect(bouton().disabled).toBe(false);
    remplir({ motDePasse: 'le bon mot de passe' });
    soumettre();
    await expect(entrees).resolves.toEqual({ 'dnmade.fiches': '[]', 'zelmo.identite': '{"id":"u","nom":"Ana"}' });
    expect(ecran()).toBeNull();
    expect(canal.appels.map((a) => a.args)).toEqual([{ motDePasse: 'court' }, { motDePasse: 'le bon mot de passe' }]);
  });

  it('Enter twice quickly sends one command', async () => {
    const liberer = canal.retenir('ouvrir_coffre');
    const entrees = afficherEcransCoffre(true);
    remplir({ motDePasse: 'mot de passe' });
    soumettre();
    soumettre();
    expect(bouton().disabled).toBe(true);
    await vi.waitFor(() => expect(canal.appels).toHaveLength(1));
    soumettre();
    liberer({});
    await expect(entrees).resolves.toEqual({});
    expect(canal.appels).toHaveLength(1);
  });

  it('the button is enabled again after a failure, and a new submission is sent', async () => {
    const liberer = canal.retenir('ouvrir_coffre');
    void afficherEcransCoffre(true);
    remplir({ motDePasse: 'mot de passe' });
    soumettre();
    await vi.waitFor(() => expect(canal.appels).toHaveLength(1));
    liberer(new Echec('disque-inaccessible'));
    await vi.waitFor(() => expect(bouton().disabled).toBe(false));
    expect(erreur().textContent).toBe("Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.");
    canal.repondre('ouvrir_coffre', {});
    soumettre();
    await vi.waitFor(() => expect(canal.appels).toHaveLength(2));
  });

  it('"Mot de passe oublié ?" → recovery → "← Retour" → unlock', () => {
    void afficherEcransCoffre(true);
    lien('oubli').click();
    expect(titre()).toBe('Mot de passe oublié');
    lien('retour').click();
    expect(titre()).toBe('ZELMO');
    expect(erreur().hidden).toBe(true);
    expect(canal.appels).toEqual([]);
  });

  it('recovery sends the code exactly as typed with the new password, and resolves with the entries', async () => {
    canal.repondre('ouvrir_coffre_par_secours', { 'dnmade.data': '{}' });
    const entrees = afficherEcransCoffre(true);
    lien('oubli').click();
    remplir({ codeSecours: ' abcde fghjk-mnpqr ', motDePasse: SEPT_ET_EMOJI, confirmation: SEPT_ET_EMOJI });
    soumettre();
    await expect(entrees).resolves.toEqual({ 'dnmade.data': '{}' });
    expect(canal.appels).toEqual([
      { nom: 'ouvrir_coffre_par_secours', args: { codeSecours: ' abcde fghjk-mnpqr ', nouveauMotDePasse: SEPT_ET_EMOJI } },
    ]);
  });

  it.each([
    ['too short', 'abcdefg', 'abcdefg', MESSAGE_TROP_COURT],
    ['different', 'nouveau mdp', 'nouveau mdp ', MESSAGE_CONFIRMATION],
  ])('recovery with a new password %s shows its message and sends nothing', async (_cas, motDePasse, confirmation, message) => {
    void afficherEcransCoffre(true);
    lien('oubli').click();
    remplir({ codeSecours: 'ABCDE', motDePasse, confirmation });
    soumettre();
    await vi.waitFor(() => expect(erreur().textContent).toBe(message));
    expect(canal.appels).toEqual([]);
  });

  it('a wrong recovery code shows the access message and stays', async () => {
    canal.repondre('ouvrir_coffre_par_secours', () => {
      throw new Echec('acces-refuse');
    });
    void afficherEcransCoffre(true);
    lien('oubli').click();
    remplir({ codeSecours: 'FAUX', motDePasse: 'nouveau mdp', confirmation: 'nouveau mdp' });
    soumettre();
    await vi.waitFor(() => expect(erreur().textContent).toBe('Mot de passe ou code de secours incorrect.'));
    expect(titre()).toBe('Mot de passe oublié');
    expect(champ('codeSecours').value).toBe('FAUX');
  });
});

describe('vault and identity screens: own French checks, tied to their fields', () => {
  /** Shows a screen: creation, code (after a created vault), unlock, recovery or identity. */
  async function afficher(ecranVoulu: string): Promise<void> {
    if (ecranVoulu === 'identité') {
      void demanderIdentite(() => 'id');
      return;
    }
    if (ecranVoulu === 'code') {
      canal.repondre('creer_coffre', { codeSecours: 'ABCDE-FGHJK' });
      void afficherEcransCoffre(false);
      remplir({ motDePasse: 'motdepasse', confirmation: 'motdepasse' });
      soumettre();
      await attendreEcran('Notez votre code de secours');
      canal.appels.length = 0;
      return;
    }
    void afficherEcransCoffre(ecranVoulu !== 'création');
    if (ecranVoulu === 'secours') lien('oubli').click();
  }
  const invalides = () => [...form().querySelectorAll('[aria-invalid=true]')].map((c) => (c as HTMLInputElement).name);
  const decritPar = (c: Element) => (c.getAttribute('aria-describedby') ?? '').split(/\s+/).filter(Boolean);

  it.each([
    ['création', 'nothing typed', {}, MESSAGE_TROP_COURT, ['motDePasse']],
    ['création', 'no confirmation', { motDePasse: 'motdepasse' }, MESSAGE_CONFIRMATION, ['confirmation']],
    ['déverrouillage', 'nothing typed', {}, 'Saisissez votre mot de passe.', ['motDePasse']],
    ['secours', 'nothing typed', {}, 'Saisissez votre code de secours.', ['codeSecours']],
    ['secours', 'a code, no password', { codeSecours: 'ABCDE' }, MESSAGE_TROP_COURT, ['motDePasse']],
    ['secours', 'a different confirmation', { codeSecours: 'ABCDE', motDePasse: 'motdepasse' }, MESSAGE_CONFIRMATION, ['confirmation']],
    ['code', 'the box unticked', {}, 'Cochez la case pour confirmer que vous avez noté ce code.', ['note']],
    ['identité', 'nothing typed', {}, 'Indiquez votre nom pour continuer.', ['nom']],
  ])('%s, %s: the message in French, the field marked and described by it, focus on it, nothing sent', async (ecranVoulu, _cas, valeurs, message, champsInvalides) => {
    await afficher(ecranVoulu);
    expect(form().noValidate).toBe(true); // never the browser's bubble, in the system's language
    remplir(valeurs);
    soumettre();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect(erreur().textContent).toBe(message);
    expect(erreur().id).not.toBe('');
    expect(invalides()).toEqual(champsInvalides);
    for (const nom of champsInvalides) expect(decritPar(champ(nom))).toContain(erreur().id);
    expect(document.activeElement).toBe(champ(champsInvalides[0]!));
    expect(canal.appels).toEqual([]);
  });

  it('a corrected field is no longer marked; the next problem marks its own field', async () => {
    void afficherEcransCoffre(false);
    remplir({ motDePasse: 'court' });
    soumettre();
    await vi.waitFor(() => expect(invalides()).toEqual(['motDePasse']));
    remplir({ motDePasse: 'motdepasse', confirmation: 'autre chose' });
    soumettre();
    await vi.waitFor(() => expect(invalides()).toEqual(['confirmation']));
    expect(decritPar(champ('motDePasse'))).not.toContain(erreur().id);
  });

  it('the code screen focuses its heading; the code is reachable and selected from the keyboard and describes the box', async () => {
    await afficher('code');
    const code = form().querySelector<HTMLElement>('.coffre-code')!;
    expect(document.activeElement).toBe(form().querySelector('h1'));
    expect(code.tabIndex).toBe(0);
    code.focus();
    await vi.waitFor(() => expect(window.getSelection()!.toString()).toBe('ABCDE-FGHJK'));
    const [id] = decritPar(champ('note'));
    expect(document.getElementById(id!)).toBe(code);
    // The box still leads on once ticked.
    champ('note').click();
    soumettre();
    await vi.waitFor(() => expect(ecran()).toBeNull());
  });
});

describe('vault screens while the password is checked', () => {
  it.each([
    ['création', 'creer_coffre', { motDePasse: 'motdepasse', confirmation: 'motdepasse' }, 'Créer mon espace protégé', 'Création en cours…', null],
    ['déverrouillage', 'ouvrir_coffre', { motDePasse: 'pas le bon' }, 'Ouvrir', 'Vérification du mot de passe…', 'motDePasse'],
    ['secours', 'ouvrir_coffre_par_secours', { codeSecours: 'FAUX', motDePasse: 'motdepasse', confirmation: 'motdepasse' }, 'Ouvrir et changer le mot de passe', 'Vérification du code de secours…', 'codeSecours'],
  ])('%s: busy with its label while %s runs; a refusal selects what was typed wrong', async (ecranVoulu, commande, valeurs, libelle, libelleOccupe, aReprendre) => {
    const liberer = canal.retenir(commande);
    void afficherEcransCoffre(ecranVoulu !== 'création');
    if (ecranVoulu === 'secours') lien('oubli').click();
    remplir(valeurs);
    soumettre();
    expect(form().getAttribute('aria-busy')).toBe('true');
    expect([bouton().textContent, bouton().disabled]).toEqual([libelleOccupe, true]);
    await vi.waitFor(() => expect(canal.appels).toHaveLength(1));
    liberer(new Echec('acces-refuse'));
    await vi.waitFor(() => expect(bouton().disabled).toBe(false));
    expect(form().hasAttribute('aria-busy')).toBe(false);
    expect(bouton().textContent).toBe(libelle);
    expect(erreur().textContent).toBe('Mot de passe ou code de secours incorrect.');
    if (aReprendre) {
      const c = champ(aReprendre);
      expect(document.activeElement).toBe(c);
      expect([c.selectionStart, c.selectionEnd]).toEqual([0, c.value.length]);
      expect(c.getAttribute('aria-invalid')).toBe('true');
    }
  });

  it('a failure that is not about what was typed marks no field', async () => {
    canal.repondre('ouvrir_coffre', () => {
      throw new Echec('disque-inaccessible');
    });
    void afficherEcransCoffre(true);
    remplir({ motDePasse: 'mot de passe' });
    soumettre();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect(form().querySelector('[aria-invalid=true]')).toBeNull();
  });
});

describe('demanderIdentite', () => {
  it('shows the identity screen, first in the body', () => {
    void demanderIdentite(() => 'id');
    expect(document.body.firstElementChild).toBe(ecran());
    expect(titre()).toBe('Qui êtes-vous ?');
    expect(lignes(form().querySelector('p')!)).toEqual([
      "Votre prénom et votre nom accompagnent ce que vous modifiez et signent les fichiers que vous envoyez à d'autres enseignants :",
      'chacun voit ainsi qui a écrit quoi.',
    ]);
    expect(champs()).toEqual([
      {
        libelle: 'Votre prénom et votre nom, tels que les autres enseignants les liront',
        type: 'text',
        nom: 'nom',
        autocomplete: 'name',
        requis: true,
      },
    ]);
    expect(champ('nom').getAttribute('maxlength')).toBe('80');
    expect(erreur().hidden).toBe(true);
    expect(actions()).toEqual([
      ['SPAN', '', null, ''],
      ['BUTTON', 'btn primary', null, 'Continuer'],
    ]);
    expect(document.activeElement).toBe(champ('nom'));
  });

  it('refuses a name of only spaces, then resolves with a normalised name and a fresh identifier', async () => {
    const ids = ['premier', 'second'];
    const identite = demanderIdentite(() => ids.shift()!);
    remplir({ nom: '  \t  ' });
    soumettre();
    expect(erreur().hidden).toBe(false);
    expect(erreur().textContent).toBe('Indiquez votre nom pour continuer.');
    expect(ecran()).not.toBeNull();
    remplir({ nom: '  Ana\n  Lopez ' });
    soumettre();
    await expect(identite).resolves.toEqual({ id: 'second', nom: 'Ana Lopez' });
    expect(ecran()).toBeNull();
    expect(canal.appels).toEqual([]); // storing it is the boot's step
  });

  it('keeps the first 80 letters of a pasted 85-letter name', async () => {
    const identite = demanderIdentite(() => 'id');
    champ('nom').value = 'é'.repeat(85);
    soumettre();
    await expect(identite).resolves.toEqual({ id: 'id', nom: 'é'.repeat(80) });
  });
});

describe('dialogueTransfert', () => {
  const boite = () => document.querySelector<HTMLElement>('.echange-boite');
  const creer = () => boite()!.querySelector<HTMLButtonElement>('[data-role=creer]')!;
  const erreurDialogue = () => boite()!.querySelector<HTMLElement>('.echange-erreur')!;

  function acces(journal: string[] = [], compteRendu: CompteRendu = { reussi: true }) {
    return {
      enregistrerMaintenant: vi.fn(async () => {
        journal.push('enregistrerMaintenant');
        return compteRendu;
      }),
    };
  }

  it('shows its title, texts and buttons', () => {
    dialogueTransfert(acces());
    expect(boite()!.firstElementChild!.textContent).toBe("Changer d'ordinateur");
    const [p1, p2] = boite()!.querySelectorAll('p');
    expect(p1!.textContent).toBe(
      'Le fichier de transfert contient toutes vos données. Il reste chiffré : il s\'ouvre avec votre mot de passe actuel, ou votre code de secours.',
    );
    expect(p2!.textContent).toBe(
      "Sur le nouvel ordinateur, installez ZELMO puis, au premier lancement, choisissez « J'ai déjà mes données sur un autre ordinateur ». Cela n'est possible que sur une installation qui ne contient encore rien.",
    );
    expect([erreurDialogue().hidden, erreurDialogue().getAttribute('role')]).toEqual([true, 'alert']);
    const boutons = [...boite()!.querySelectorAll('.echange-actions button')] as HTMLButtonElement[];
    expect(boutons.map((b) => [b.type, b.className, b.textContent])).toEqual([
      ['button', 'btn ghost', 'Fermer'],
      ['button', 'btn primary', 'Créer le fichier de transfert'],
    ]);
    boutons[0]!.click();
    expect(boite()).toBeNull();
  });

  it('writes pending changes first, then exports, and closes when the file was written', async () => {
    const journal: string[] = [];
    const liberer = canal.retenir('exporter_coffre');
    dialogueTransfert(acces(journal));
    creer().click();
    expect(creer().disabled).toBe(true);
    await vi.waitFor(() => expect(canal.appels).toHaveLength(1));
    journal.push(...canal.noms());
    expect(journal).toEqual(['enregistrerMaintenant', 'exporter_coffre']);
    liberer(true);
    await vi.waitFor(() => expect(boite()).toBeNull());
  });

  it('exports nothing when the pending changes could not be written, and says why', async () => {
    const journal: string[] = [];
    dialogueTransfert(acces(journal, { reussi: false, erreur: new ErreurDuCoffre('disque-inaccessible') }));
    creer().click();
    await vi.waitFor(() => expect(erreurDialogue().hidden).toBe(false));
    expect(erreurDialogue().textContent).toBe(
      "Le fichier de transfert n'a pas été créé : vos dernières modifications ne sont pas enregistrées. " +
        "Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.",
    );
    expect(journal).toEqual(['enregistrerMaintenant']);
    expect(canal.appels).toHaveLength(0);
    await vi.waitFor(() => expect(creer().disabled).toBe(false));
    expect(boite()).not.toBeNull();
  });

  it('stays when the save dialog was dismissed; shows the message of a failure; the button comes back', async () => {
    canal.repondre('exporter_coffre', false);
    dialogueTransfert(acces());
    creer().click();
    await vi.waitFor(() => expect(creer().disabled).toBe(false));
    expect(erreurDialogue().hidden).toBe(true);

    canal.repondre('exporter_coffre', () => {
      throw new Echec('disque-inaccessible');
    });
    creer().click();
    await vi.waitFor(() => expect(erreurDialogue().hidden).toBe(false));
    expect(erreurDialogue().textContent).toBe("Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.");
    await vi.waitFor(() => expect(creer().disabled).toBe(false));
    expect(boite()).not.toBeNull();
  });
});
