// @vitest-environment jsdom
// The account dialog (name, password change, about), the account button, the footer and the ideas
// address.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { adresseIdees, afficherBoutonCompte, ajouterPied, ouvrirCompte } from '../../coffre/compte';
import { ADRESSE_CONFIDENTIALITE, ADRESSE_IDEES, ADRESSE_SITE, ADRESSE_SOURCE, LICENCE } from '../../socle/configuration';
import { normaliserNom, type Identite } from '../../coffre/identite';
import type { Acces } from '../../coffre/acces';
import { EVENEMENT_DOM_FERMETURE, installerFermeture } from '../../coffre/fermeture';
import { Echec, simulerCanal, type CanalFactice } from '../socle/canal-factice';

const AGENT_LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';

let canal: CanalFactice;
let journal: string[];
beforeEach(() => {
  canal = simulerCanal();
  canal.repondre('plateforme.version', '0.3.0');
  canal.repondre('plateforme.ouvrir_url', null);
  journal = [];
  vi.spyOn(Object.getPrototypeOf(navigator), 'userAgent', 'get').mockReturnValue(AGENT_LINUX);
  document.body.innerHTML =
    '<header class="bar"><button type="button" id="bouton-compte" hidden>Mon compte…</button></header><main id="app"></main>';
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

/** An access object with just what the dialog uses; `enregistrerMaintenant` notes its calls. */
function faireAcces(nom = 'Ana Lopez'): Acces & { enregistrerMaintenant: ReturnType<typeof vi.fn> } {
  let identite: Identite = { id: 'u-1', nom };
  return {
    get identite() {
      return identite;
    },
    renommer: (texte: string) => {
      const n = normaliserNom(texte);
      if (!n) return false;
      identite = { id: identite.id, nom: n };
      return true;
    },
    enregistrerMaintenant: vi.fn(async () => {
      journal.push('enregistrerMaintenant');
    }),
  } as unknown as Acces & { enregistrerMaintenant: ReturnType<typeof vi.fn> };
}

const boite = () => document.querySelector<HTMLElement>('.echange-boite');
const rubrique = (role: string) => boite()!.querySelector<HTMLElement>(`[data-role=${role}]`)!;
const ligne = (role: string) => rubrique(role).querySelector<HTMLElement>('.compte-message')!;
const champ = (role: string, nom: string) => rubrique(role).querySelector('form')!.elements.namedItem(nom) as HTMLInputElement;
const soumettre = (role: string) => rubrique(role).querySelector('form')!.requestSubmit();
const boutonMdp = () => rubrique('mot-de-passe').querySelector<HTMLButtonElement>('button[type=submit]')!;
const texte = (el: Element) => el.textContent!.replace(/\s+/g, ' ').trim();
const echap = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
const remplirMdp = (ancien: string, nouveau: string, confirmation: string) => {
  champ('mot-de-passe', 'ancien').value = ancien;
  champ('mot-de-passe', 'nouveau').value = nouveau;
  champ('mot-de-passe', 'confirmation').value = confirmation;
};

describe('adresseIdees', () => {
  const base = 'https://zelmo.example.org/#idees';
  it.each([
    ['a full version and Linux', '1.4.2', AGENT_LINUX, 'https://zelmo.example.org/?version=1.4.2&systeme=Linux#idees'],
    ['a version with spaces around it', ' 0.3.0\n', AGENT_LINUX, 'https://zelmo.example.org/?version=0.3.0&systeme=Linux#idees'],
    ['two numbers only', '1.4', AGENT_LINUX, 'https://zelmo.example.org/?systeme=Linux#idees'],
    ['a pre-release', '1.4.2-beta', AGENT_LINUX, 'https://zelmo.example.org/?systeme=Linux#idees'],
    ['an empty version', '', AGENT_LINUX, 'https://zelmo.example.org/?systeme=Linux#idees'],
    ['Windows, any case', '1.0.0', 'Mozilla/5.0 (WINDOWS NT 10.0; Win64; x64)', 'https://zelmo.example.org/?version=1.0.0&systeme=Windows#idees'],
    ['Windows before Linux', '', 'Mozilla/5.0 (Windows NT 10.0) Linux', 'https://zelmo.example.org/?systeme=Windows#idees'],
    ['Macintosh', '', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15', 'https://zelmo.example.org/?systeme=macOS#idees'],
    ['Mac OS X alone', '', 'Mozilla/5.0 (Mac OS X)', 'https://zelmo.example.org/?systeme=macOS#idees'],
    ['an unknown system', '2.0.1', 'Mozilla/5.0 (X11; FreeBSD amd64)', 'https://zelmo.example.org/?version=2.0.1#idees'],
    ['nothing known', '1.4', '', 'https://zelmo.example.org/#idees'],
  ])('%s', (_cas, version, agent, attendu) => {
    expect(adresseIdees(version, agent, base)).toBe(attendu);
  });
});

describe('ouvrirCompte: layout', () => {
  it('three sections with their status lines, then one closing button', () => {
    ouvrirCompte(faireAcces('Ana <b>Lopez</b>'));
    expect(boite()!.firstElementChild!.textContent).toBe('Mon compte');
    const contenu = boite()!.querySelector('.compte-contenu')!;
    const rubriques = [...contenu.children];
    expect(rubriques.map((r) => [r.className, r.querySelector('h3')!.textContent])).toEqual([
      ['compte-rubrique', 'Votre nom'],
      ['compte-rubrique', 'Mot de passe'],
      ['compte-rubrique', 'À propos'],
    ]);
    for (const r of rubriques) {
      const l = r.querySelector<HTMLElement>('p.compte-message')!;
      expect([l.getAttribute('role'), l.hidden, l.textContent]).toEqual(['status', false, '']); // in the page, empty
    }
    const nom = champ('nom', 'nom');
    expect(nom.value).toBe('Ana <b>Lopez</b>');
    expect([nom.type, nom.autocomplete, nom.maxLength]).toEqual(['text', 'name', 80]);
    expect(rubrique('nom').querySelector('form')!.className).toBe('compte-formulaire');
    expect(texte(rubrique('nom').querySelector('label.compte-champ')!)).toBe(
      'Votre prénom et votre nom, tels que les autres enseignants les lisent',
    );
    expect(texte(rubrique('nom').querySelector('button')!)).toBe('Enregistrer le nom');
    const mdp = [...rubrique('mot-de-passe').querySelectorAll('label')].map((l) => [
      texte(l),
      l.querySelector('input')!.type,
      l.querySelector('input')!.autocomplete,
    ]);
    expect(mdp).toEqual([
      ['Mot de passe actuel', 'password', 'current-password'],
      ['Nouveau mot de passe (8 caractères au moins)', 'password', 'new-password'],
      ['Nouveau mot de passe, une seconde fois', 'password', 'new-password'],
    ]);
    expect(texte(boutonMdp())).toBe('Changer le mot de passe');
    expect(
      [...rubrique('a-propos').querySelectorAll('.compte-liens button')].map((b) => [b.className, b.getAttribute('type'), b.textContent]),
    ).toEqual([
      ['lnk', 'button', 'Proposer une idée ou signaler un bug'],
      ['lnk', 'button', 'Site et documentation'],
      ['lnk', 'button', 'Code source'],
    ]);
    const actions = [...boite()!.querySelectorAll(':scope > .echange-actions button')] as HTMLButtonElement[];
    expect(actions.map((b) => [b.type, b.className, b.textContent])).toEqual([['button', 'btn ghost', 'Fermer']]);
    actions[0]!.click();
    expect(boite()).toBeNull();
  });

  it.each([
    ['a version', '0.3.0', 'ZELMO, version 0.3.0'],
    ['an empty version', '', 'ZELMO'],
    ['a failed query', new Echec('inconnu'), 'ZELMO'],
  ])('the version paragraph with %s', async (_cas, reponse, attendu) => {
    canal.repondre('plateforme.version', () => {
      if (reponse instanceof Echec) throw reponse;
      return reponse;
    });
    ouvrirCompte(faireAcces());
    const paragraphe = rubrique('a-propos').querySelector('[data-role=version]')!;
    expect(paragraphe.textContent).toBe('ZELMO');
    await vi.waitFor(() => expect(canal.noms()).toContain('plateforme.version'));
    await new Promise((r) => setTimeout(r, 0));
    expect(paragraphe.textContent).toBe(attendu);
  });
});

describe('ouvrirCompte: the name', () => {
  it('a name is stored normalised; an empty one is refused as an error', () => {
    const acces = faireAcces();
    ouvrirCompte(acces);
    champ('nom', 'nom').value = '   ';
    soumettre('nom');
    expect([ligne('nom').className, ligne('nom').textContent, ligne('nom').hidden]).toEqual([
      'compte-message echange-erreur',
      'Indiquez un nom.',
      false,
    ]);
    expect(acces.identite.nom).toBe('Ana Lopez');

    champ('nom', 'nom').value = '  Ana   Martin ';
    soumettre('nom');
    expect(acces.identite).toEqual({ id: 'u-1', nom: 'Ana Martin' });
    expect(champ('nom', 'nom').value).toBe('Ana Martin');
    expect([ligne('nom').className, ligne('nom').textContent]).toEqual([
      'compte-message',
      'Nom enregistré. Il accompagnera vos prochaines modifications et vos prochains envois.',
    ]);
    expect(canal.noms()).not.toContain('changer_mot_de_passe');
  });
});

describe('ouvrirCompte: the password', () => {
  it.each([
    ['seven letters', 'abcdefg', 'abcdefg', 'Le nouveau mot de passe doit compter au moins 8 caractères.'],
    ['four emoji (8 UTF-16 units)', '😀😀😀😀', '😀😀😀😀', 'Le nouveau mot de passe doit compter au moins 8 caractères.'],
    ['too short and different: length first', 'court', 'autre', 'Le nouveau mot de passe doit compter au moins 8 caractères.'],
    ['a trailing space', 'nouveau mdp', 'nouveau mdp ', 'Les deux saisies du nouveau mot de passe ne sont pas identiques.'],
  ])('%s: an error, nothing written, nothing sent', async (_cas, nouveau, confirmation, message) => {
    const acces = faireAcces();
    ouvrirCompte(acces);
    remplirMdp('ancien mdp', nouveau, confirmation);
    soumettre('mot-de-passe');
    expect([ligne('mot-de-passe').className, ligne('mot-de-passe').textContent]).toEqual(['compte-message echange-erreur', message]);
    await new Promise((r) => setTimeout(r, 0));
    expect(acces.enregistrerMaintenant).not.toHaveBeenCalled();
    expect(canal.noms()).not.toContain('changer_mot_de_passe');
    expect(champ('mot-de-passe', 'ancien').value).toBe('ancien mdp');
  });

  it('writes pending changes first, then changes it; success empties the fields', async () => {
    const liberer = canal.retenir('changer_mot_de_passe');
    const acces = faireAcces();
    let ecrire!: () => void;
    acces.enregistrerMaintenant.mockImplementation(
      () => new Promise<void>((r) => (ecrire = () => (journal.push('enregistrerMaintenant'), r()))),
    );
    ouvrirCompte(acces);
    remplirMdp('ancien mdp', 'abcdefg😀', 'abcdefg😀');
    soumettre('mot-de-passe');
    expect(boutonMdp().disabled).toBe(true);
    await new Promise((r) => setTimeout(r, 0));
    expect(canal.noms()).not.toContain('changer_mot_de_passe'); // still writing
    ecrire();
    await vi.waitFor(() => expect(canal.noms()).toContain('changer_mot_de_passe'));
    expect([...journal, ...canal.noms().filter((n) => n === 'changer_mot_de_passe')]).toEqual([
      'enregistrerMaintenant',
      'changer_mot_de_passe',
    ]);
    expect(canal.appels.find((a) => a.nom === 'changer_mot_de_passe')!.args).toEqual({
      ancienMotDePasse: 'ancien mdp',
      nouveauMotDePasse: 'abcdefg😀',
    });
    liberer(null);
    await vi.waitFor(() => expect(boutonMdp().disabled).toBe(false));
    expect(['ancien', 'nouveau', 'confirmation'].map((n) => champ('mot-de-passe', n).value)).toEqual(['', '', '']);
    expect([ligne('mot-de-passe').className, ligne('mot-de-passe').textContent]).toEqual([
      'compte-message',
      'Mot de passe changé. Votre code de secours reste le même.',
    ]);
  });

  it.each([
    ['acces-refuse', 'Mot de passe ou code de secours incorrect.'],
    ['disque-inaccessible', "Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez."],
    ['a platform sentence', "Une erreur inattendue s'est produite. Réessayez."],
  ])('a failure (%s) shows its message, keeps the fields and enables the button again', async (valeur, message) => {
    canal.repondre('changer_mot_de_passe', () => {
      throw new Echec(valeur);
    });
    ouvrirCompte(faireAcces());
    remplirMdp('faux', 'nouveau mdp', 'nouveau mdp');
    soumettre('mot-de-passe');
    await vi.waitFor(() => expect(ligne('mot-de-passe').textContent).toBe(message));
    expect(ligne('mot-de-passe').className).toBe('compte-message echange-erreur');
    expect(boutonMdp().disabled).toBe(false);
    expect(champ('mot-de-passe', 'nouveau').value).toBe('nouveau mdp');
  });

  it('a second submission while a change runs sends nothing more', async () => {
    const liberer = canal.retenir('changer_mot_de_passe');
    ouvrirCompte(faireAcces());
    remplirMdp('ancien', 'nouveau mdp', 'nouveau mdp');
    soumettre('mot-de-passe');
    soumettre('mot-de-passe');
    await vi.waitFor(() => expect(canal.noms()).toContain('changer_mot_de_passe'));
    liberer(null);
    await vi.waitFor(() => expect(boutonMdp().disabled).toBe(false));
    expect(canal.noms().filter((n) => n === 'changer_mot_de_passe')).toHaveLength(1);
  });

  it.each([
    ['a success', null, 'Mot de passe changé. Votre code de secours reste le même.', false],
    ['a refusal', new Echec('acces-refuse'), 'Mot de passe ou code de secours incorrect.', true],
  ])('Escape closes the dialog during a change, which still completes; %s is still shown', async (_cas, reponse, message, enErreur) => {
    const liberer = canal.retenir('changer_mot_de_passe');
    ouvrirCompte(faireAcces());
    remplirMdp('ancien', 'nouveau mdp', 'nouveau mdp');
    soumettre('mot-de-passe');
    echap();
    expect(boite()).toBeNull();
    await vi.waitFor(() => expect(canal.noms()).toContain('changer_mot_de_passe'));
    expect(journal).toEqual(['enregistrerMaintenant']);
    liberer(reponse);
    await vi.waitFor(() => expect(boite()).not.toBeNull());
    expect(boite()!.firstElementChild!.textContent).toBe('Mot de passe');
    const issue = boite()!.querySelector<HTMLElement>('[role=status], [role=alert]')!;
    expect([issue.textContent, issue.classList.contains('echange-erreur')]).toEqual([message, enErreur]);
    boite()!.querySelector<HTMLButtonElement>('.echange-actions button')!.click();
    expect(boite()).toBeNull();
  });

  it('busy while the change runs; the field in question is marked, and a refused current password is selected', async () => {
    ouvrirCompte(faireAcces());
    const form = rubrique('mot-de-passe').querySelector('form')!;
    const invalides = () => [...form.querySelectorAll('[aria-invalid=true]')].map((c) => (c as HTMLInputElement).name);
    const idLigne = ligne('mot-de-passe').id;
    expect(idLigne).not.toBe('');
    for (const [nouveau, confirmation, attendu] of [
      ['court', 'court', 'nouveau'],
      ['nouveau mdp', 'autre', 'confirmation'],
    ] as const) {
      remplirMdp('ancien', nouveau, confirmation);
      soumettre('mot-de-passe');
      expect(invalides()).toEqual([attendu]);
      expect(champ('mot-de-passe', attendu).getAttribute('aria-describedby')).toBe(idLigne);
      expect(document.activeElement).toBe(champ('mot-de-passe', attendu));
    }

    const liberer = canal.retenir('changer_mot_de_passe');
    remplirMdp('pas le bon', 'nouveau mdp', 'nouveau mdp');
    soumettre('mot-de-passe');
    expect(invalides()).toEqual([]);
    expect(form.getAttribute('aria-busy')).toBe('true');
    expect(boutonMdp().textContent).toBe('Changement en cours…');
    await vi.waitFor(() => expect(canal.noms()).toContain('changer_mot_de_passe'));
    liberer(new Echec('acces-refuse'));
    await vi.waitFor(() => expect(boutonMdp().disabled).toBe(false));
    expect(form.hasAttribute('aria-busy')).toBe(false);
    expect(texte(boutonMdp())).toBe('Changer le mot de passe');
    const ancien = champ('mot-de-passe', 'ancien');
    expect(invalides()).toEqual(['ancien']);
    expect(document.activeElement).toBe(ancien);
    expect([ancien.selectionStart, ancien.selectionEnd]).toEqual([0, 'pas le bon'.length]);
  });

  it('closing the window waits for a change under way', async () => {
    canal.repondre('plateforme.fenetre_ecouter', null);
    canal.repondre('plateforme.fenetre_detruire', null);
    const terminer = vi.fn(async () => true);
    await installerFermeture(terminer);
    const liberer = canal.retenir('changer_mot_de_passe');
    ouvrirCompte(faireAcces());
    remplirMdp('ancien', 'nouveau mdp', 'nouveau mdp');
    soumettre('mot-de-passe');
    await vi.waitFor(() => expect(canal.noms()).toContain('changer_mot_de_passe'));
    window.dispatchEvent(new Event(EVENEMENT_DOM_FERMETURE));
    await new Promise((r) => setTimeout(r, 20));
    expect(terminer).not.toHaveBeenCalled();
    expect(canal.noms()).not.toContain('plateforme.fenetre_detruire');
    liberer(null);
    await vi.waitFor(() => expect(canal.noms()).toContain('plateforme.fenetre_detruire'));
    expect(terminer).toHaveBeenCalledOnce();
  });
});

describe('ouvrirCompte: the links', () => {
  it.each([
    ['Proposer une idée ou signaler un bug', adresseIdees('0.3.0', AGENT_LINUX, ADRESSE_IDEES)],
    ['Site et documentation', ADRESSE_SITE],
    ['Code source', ADRESSE_SOURCE],
  ])('"%s" opens its address in the browser; a failure shows it', async (libelle, adresse) => {
    ouvrirCompte(faireAcces());
    await vi.waitFor(() => expect(rubrique('a-propos').textContent).toContain('version 0.3.0'));
    const lien = [...rubrique('a-propos').querySelectorAll('button')].find((b) => b.textContent === libelle)!;
    lien.click();
    await vi.waitFor(() => expect(canal.noms()).toContain('plateforme.ouvrir_url'));
    expect(canal.appels.find((a) => a.nom === 'plateforme.ouvrir_url')!.args).toEqual({ url: adresse });
    expect(ligne('a-propos').textContent).toBe('');

    canal.repondre('plateforme.ouvrir_url', () => {
      throw new Echec('adresse non autorisée');
    });
    lien.click();
    await vi.waitFor(() => expect(ligne('a-propos').textContent).not.toBe(''));
    expect([ligne('a-propos').className, ligne('a-propos').textContent]).toEqual([
      'compte-message echange-erreur',
      `Le navigateur n'a pas pu être ouvert. Adresse : ${adresse}`,
    ]);
  });
});

describe('ouvrirCompte: a later link that opens clears the earlier failure', () => {
  it('the error under "À propos" goes away once a link opens', async () => {
    ouvrirCompte(faireAcces());
    const lien = (libelle: string) => [...rubrique('a-propos').querySelectorAll('button')].find((b) => b.textContent === libelle)!;
    canal.repondre('plateforme.ouvrir_url', () => {
      throw new Echec('refus');
    });
    lien('Code source').click();
    await vi.waitFor(() => expect(ligne('a-propos').textContent).not.toBe(''));
    canal.repondre('plateforme.ouvrir_url', null);
    lien('Site et documentation').click();
    await vi.waitFor(() => expect(canal.noms().filter((n) => n === 'plateforme.ouvrir_url')).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 0));
    expect(ligne('a-propos').textContent).toBe('');
  });
});

describe('afficherBoutonCompte', () => {
  it('shows the header button, whose click opens the dialog', () => {
    afficherBoutonCompte(faireAcces());
    const bouton = document.getElementById('bouton-compte')!;
    expect(bouton.hidden).toBe(false);
    bouton.click();
    expect(boite()!.firstElementChild!.textContent).toBe('Mon compte');
  });

  it('does nothing without the button', () => {
    document.body.innerHTML = '<main></main>';
    expect(() => afficherBoutonCompte(faireAcces())).not.toThrow();
  });
});

describe('ajouterPied', () => {
  const pied = () => document.querySelector<HTMLElement>('main > footer.pied-app');
  const liens = () => [...pied()!.querySelectorAll<HTMLButtonElement>('nav.pied-liens button')];
  const erreur = () => pied()!.querySelector<HTMLElement>('.pied-erreur')!;

  it('appends the footer at the end of main: name, version, licence, four links, an empty status', async () => {
    document.querySelector('main')!.innerHTML = '<section>espace</section>';
    ajouterPied();
    expect(document.querySelector('main')!.lastElementChild).toBe(pied());
    expect(pied()!.querySelector('nav')!.getAttribute('aria-label')).toBe('Liens utiles');
    expect(liens().map((b) => [b.type, b.className, b.textContent])).toEqual([
      ['button', 'lnk', 'À propos'],
      ['button', 'lnk', 'Confidentialité'],
      ['button', 'lnk', 'Site et documentation'],
      ['button', 'lnk', 'Proposer une idée ou signaler un bug'],
    ]);
    expect([erreur().tagName, erreur().getAttribute('role'), erreur().hidden, erreur().textContent]).toEqual(['SPAN', 'status', false, '']);
    await vi.waitFor(() => expect(pied()!.textContent).toContain('0.3.0'));
    expect(pied()!.textContent).toContain('ZELMO');
    expect(pied()!.textContent).toContain(LICENCE);
  });

  it('"À propos" clicks the account button', () => {
    ajouterPied();
    const clic = vi.fn();
    document.getElementById('bouton-compte')!.addEventListener('click', clic);
    liens()[0]!.click();
    expect(clic).toHaveBeenCalledTimes(1);
  });

  it.each([
    [1, ADRESSE_CONFIDENTIALITE],
    [2, ADRESSE_SITE],
    [3, adresseIdees('0.3.0', AGENT_LINUX, ADRESSE_IDEES)],
  ])('link %i opens %s; a failure shows the fixed message, cleared at the next click', async (rang, adresse) => {
    ajouterPied();
    await vi.waitFor(() => expect(pied()!.textContent).toContain('0.3.0'));
    canal.repondre('plateforme.ouvrir_url', () => {
      throw new Echec('refus');
    });
    liens()[rang]!.click();
    await vi.waitFor(() => expect(erreur().textContent).not.toBe(''));
    expect(erreur().textContent).toBe("Le navigateur n'a pas pu s'ouvrir.");
    expect(canal.appels.filter((a) => a.nom === 'plateforme.ouvrir_url').map((a) => a.args)).toEqual([{ url: adresse }]);

    const liberer = canal.retenir('plateforme.ouvrir_url');
    liens()[rang]!.click();
    expect(erreur().textContent).toBe('');
    liberer(null);
    await vi.waitFor(() => expect(canal.appels.filter((a) => a.nom === 'plateforme.ouvrir_url')).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 0));
    expect(erreur().textContent).toBe('');
  });

  it('does nothing without a main element', () => {
    document.body.innerHTML = '';
    ajouterPied();
    expect(document.querySelector('footer')).toBeNull();
  });
});
