// @vitest-environment jsdom
// The exchange dialogs: the header button and the choice, sending (offer, filter, ticks, the
// protected option, the save's outcomes), the protected file's password, the receive flow's
// refusals, the preview of a received file with its choices and its application, and the welcome
// panel of an empty start.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Acces } from '../../coffre/acces';
import { afficherAccueil, demarrageVide } from '../../demarrage/accueil';
import {
  afficherBoutonEchange, dateCourte, dateEtAuteur, dateLongue, demanderMotDePasseFichier, ouvrirEnvoi, recevoirFichier,
  recevoirFichierLancement,
} from '../../echange/ecran-echange';
import { ErreurDuCoffre } from '../../coffre/client-coffre';
import { composerFichierEchange, texteFichierEchange } from '../../echange/fichier-echange';
import { dateHeureCourte } from '../../echange/reception';
import type { Entrees } from '../../socle/magasin';
import { Echec, simulerCanal, type CanalFactice } from '../socle/canal-factice';
import { catalogueDe, donnees, entreesDe, lire, type Brut } from './echange-atelier';

let canal: CanalFactice;
beforeEach(() => {
  canal = simulerCanal();
  document.body.innerHTML = '<header class="bar"><button type="button" id="bouton-echange" hidden>Échanger…</button></header><main></main>';
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const boites = () => [...document.querySelectorAll<HTMLElement>('.echange-boite')];
const boite = () => boites().at(-1)!;
const titreBoite = () => boite()?.querySelector('h2')?.textContent;
const bouton = (role: string) => boite().querySelector<HTMLButtonElement>(`[data-role=${role}]`)!;
const erreur = () => boite().querySelector<HTMLElement>('.echange-erreur')!;
const textes = (sel: string, racine: ParentNode = boite()) => [...racine.querySelectorAll(sel)].map((e) => e.textContent!.replace(/\s+/g, ' ').trim());
const cocher = (input: HTMLInputElement, oui = !input.checked) => {
  input.checked = oui;
  input.dispatchEvent(new Event('change'));
};
const saisir = (input: HTMLInputElement, valeur: string) => {
  input.value = valeur;
  input.dispatchEvent(new Event('input'));
};

function accesSur(entrees: Entrees, nom = 'Ana Lopez'): Acces & { remplacerEntrees: ReturnType<typeof vi.fn> } {
  return {
    identite: { id: 'u-1', nom },
    renommer: () => true,
    dresserCatalogue: catalogueDe,
    enregistrerMaintenant: async () => ({ reussi: true }),
    ecrireEntree: () => {},
    lireEntree: (cle) => entrees[cle] ?? null,
    lireEntrees: () => entrees,
    remplacerEntrees: vi.fn(async () => {}),
  };
}

const PROMO = { id: 'p1', nom: 'DNO-2025-2028', diplomeId: 'd1', debut: 2025, liste: [{ id: 's1', nom: 'Ana Durand' }, { id: 's2', nom: 'Bob Martin' }] };
const FICHES = [
  { id: 'f1', titre: 'Maquette', classes: ['DNO-2025-2028'], promoId: 'p1', semestre: 'S1', res: { s1: { n: { 'one:C1.1': 1 } } } },
  { id: 'f2', titre: 'Affiche', classes: ['DNO-2025-2028'], promoId: 'p1', semestre: 'S2' },
  { id: 'f3', titre: '', classes: [], semestre: '' },
];
const JOURNAL = { f1: { le: '2026-02-01T10:00:00.000Z', par: 'Ana' } };

/** A sender's workspace: the fixture's framework validated, one promotion, three sheets. */
function expediteur(): Entrees {
  const d = donnees();
  d.versions = { d1: [{ id: 'vA', date: '2026-09-01', note: '', snap: structuredClone(d.refs.d1) }] };
  d.valide = { d1: 'vA' };
  return entreesDe(d, { 'dnmade.fiches': FICHES, 'dnmade.promos': [PROMO], 'zelmo.modifications': JOURNAL });
}

/** A workspace whose only diploma has no competency: a fresh installation. */
function installationVide(autres: Record<string, unknown> = {}): Entrees {
  const d = donnees();
  d.refs.d1 = { ues: [], ecs: [], blocs: [], competences: [] };
  return entreesDe(d, autres);
}

describe('dates', () => {
  it.each([
    ['', 'date inconnue'],
    ['hier', 'date inconnue'],
    ['2026-13-45T00:00:00Z', 'date inconnue'],
    ['2026-02-01T10:00:00.000Z', dateHeureCourte(new Date('2026-02-01T10:00:00.000Z'))],
  ])('short form of %j', (texte, attendu) => expect(dateCourte(texte)).toBe(attendu));
  it.each([
    ['2026-09-01', '1 septembre 2026'],
    ['2026-02-28T12:00:00Z', '28 février 2026'],
    ['2026-02-30', 'date inconnue'],
    ['', 'date inconnue'],
  ])('long form of %j', (texte, attendu) => expect(dateLongue(texte)).toBe(attendu));
  it('pairs the date with its author when there is one', () => {
    expect(dateEtAuteur('', 'Ben')).toBe('date inconnue, par Ben');
    expect(dateEtAuteur('', '')).toBe('date inconnue');
  });
});

describe('the header button and the choice', () => {
  it('shows the button with its tooltip; the choice leads to sending, receiving and the transfer', async () => {
    const acces = accesSur(expediteur());
    afficherBoutonEchange(acces);
    const b = document.getElementById('bouton-echange')!;
    expect([b.hidden, b.title]).toEqual([false, 'Vous êtes identifié·e comme Ana Lopez']);
    b.click();
    expect(titreBoite()).toBe("Échanger avec d'autres enseignants");
    expect(textes('.echange-choix button strong')).toEqual(['Envoyer', 'Recevoir', "Changer d'ordinateur"]);
    expect(textes('.echange-choix button span')[1]).toBe('Ouvrir un fichier reçu et choisir, ligne par ligne, ce que vous en gardez.');
    expect([...boite().querySelectorAll('button')].every((x) => x.type === 'button')).toBe(true);

    bouton('transferer').click();
    expect(boites().map((x) => x.querySelector('h2')!.textContent)).toEqual(["Changer d'ordinateur"]);
    boite().querySelector<HTMLButtonElement>('[data-role=fermer]')!.click();

    b.click();
    bouton('envoyer').click();
    await vi.waitFor(() => expect(titreBoite()).toBe('Envoyer des évaluations et des référentiels'));
    bouton('annuler').click();

    canal.repondre('ouvrir_fichier_echange', null); // the open dialog dismissed: nothing shows
    b.click();
    bouton('recevoir').click();
    await vi.waitFor(() => expect(canal.noms()).toEqual(['ouvrir_fichier_echange']));
    await new Promise((r) => setTimeout(r, 0));
    expect(boites()).toHaveLength(0);
  });
});

describe('sending', () => {
  async function ouvrir(entrees = expediteur()) {
    const acces = accesSur(entrees);
    const d = ouvrirEnvoi(acces, entrees, await catalogueDe(entrees));
    return { acces, d };
  }
  const lignes = () => [...boite().querySelectorAll<HTMLElement>('.echange-liste .echange-ligne')];
  const visibles = () => lignes().filter((l) => !l.hidden).map((l) => l.querySelector('.echange-titre')!.textContent!.replace(/\s+/g, ' ').trim());
  const creer = () => bouton('creer');

  it('offers frameworks then sheets, all unticked, with their details', async () => {
    await ouvrir();
    expect(boite().querySelector('p')!.textContent).toContain('Le fichier sera signé de votre nom (Ana Lopez) et ne contient ni noms');
    expect(lignes().map((l) => [textes('.echange-titre', l)[0], textes('.echange-detail', l)[0]])).toEqual([
      ['Référentiel DN MADE — Objet', 'Version en vigueur, validée le 1 septembre 2026.'],
      ['Maquette', `DNO-2025-2028 · S1 · modifiée le ${dateCourte(JOURNAL.f1.le)}, par Ana`],
      ['Affiche', 'DNO-2025-2028 · S2 · modifiée le date inconnue'],
      ['(sans intitulé)', 'modifiée le date inconnue'],
    ]);
    expect(lignes()[0]!.querySelector('.echange-pastille')!.textContent).toBe('Référentiel');
    expect(lignes().every((l) => !l.querySelector('input')!.checked)).toBe(true);
    expect([creer().textContent, creer().disabled]).toEqual(['Créer le fichier (0)', true]);
    expect(boite().querySelector<HTMLInputElement>('.echange-outils input')!.placeholder).toBe('Filtrer par intitulé ou promotion');
  });

  it('the search hides sheet lines only; "Toutes les évaluations" and "Aucune" act on the visible ones', async () => {
    await ouvrir();
    const recherche = boite().querySelector<HTMLInputElement>('.echange-outils input')!;
    saisir(recherche, '  s2 ');
    expect(visibles()).toEqual(['Référentiel DN MADE — Objet', 'Affiche']);
    bouton('toutes').click();
    expect(creer().textContent).toBe('Créer le fichier (1)');
    saisir(recherche, 'MAQ');
    bouton('toutes').click();
    saisir(recherche, '');
    expect(lignes().map((l) => l.querySelector('input')!.checked)).toEqual([false, true, true, false]);
    saisir(recherche, 'affiche');
    bouton('aucune').click();
    saisir(recherche, '');
    expect(lignes().map((l) => l.querySelector('input')!.checked)).toEqual([false, true, false, false]);
  });

  it('a plain file: the ticked items, the name and the instant, saved as "evaluations.zelmo"; a dismissed save stays, a failure reads the generic message', async () => {
    await ouvrir();
    cocher(lignes()[2]!.querySelector('input')!);
    cocher(lignes()[0]!.querySelector('input')!);
    expect(creer().textContent).toBe('Créer le fichier (2)');
    canal.repondre('enregistrer_fichier', false);
    creer().click();
    expect(creer().disabled).toBe(true);
    await vi.waitFor(() => expect(creer().disabled).toBe(false));
    const envoye = canal.appels[0]!.args as Brut;
    expect([envoye.expediteur, envoye.evaluations.map((e: Brut) => e.modele.id), envoye.referentiels.map((r: Brut) => r.mention)]).toEqual(['Ana Lopez', ['f2'], ['Objet']]);
    expect(envoye.evaluations[0].donneesEleves).toBeNull();
    expect(boites()).toHaveLength(1);

    canal.repondre('enregistrer_fichier', () => {
      throw new Echec("Le fichier n'a pas pu être écrit.");
    });
    creer().click();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect(erreur().textContent).toBe("Une erreur inattendue s'est produite. Réessayez.");
    expect([creer().textContent, creer().disabled]).toEqual(['Créer le fichier (2)', false]);

    canal.repondre('enregistrer_fichier', true);
    creer().click();
    await vi.waitFor(() => expect(boites()).toHaveLength(0));
  });

  it('with the students: the password typed twice, at least 8 characters, before anything is written', async () => {
    await ouvrir();
    cocher(lignes()[1]!.querySelector('input')!);
    expect(boite().querySelectorAll('input[type=password]')).toHaveLength(0);
    cocher(boite().querySelector<HTMLInputElement>('[data-role=eleves]')!);
    const [mdp, confirmation] = [...boite().querySelectorAll<HTMLInputElement>('input[type=password]')];
    expect([mdp!.placeholder, confirmation!.placeholder, mdp!.autocomplete, confirmation!.autocomplete]).toEqual(['Mot de passe du fichier', 'Mot de passe, une seconde fois', 'new-password', 'new-password']);
    for (const [a, b] of [['abcdefg', 'abcdefg'], ['abcdefg😀', 'abcdefg😀'.slice(0, 8)], ['abcdefgh', 'abcdefgi']]) {
      saisir(mdp!, a!);
      saisir(confirmation!, b!);
      creer().click();
      await vi.waitFor(() => expect(erreur().hidden).toBe(false));
      expect(erreur().textContent).toBe("Choisissez un mot de passe d'au moins 8 caractères et saisissez-le deux fois à l'identique.");
      expect(creer().disabled).toBe(false);
    }
    expect(canal.appels).toHaveLength(0);
    saisir(mdp!, 'abcdefg😀');
    saisir(confirmation!, 'abcdefg😀');
    canal.repondre('enregistrer_fichier_protege', () => {
      throw new Echec('disque-inaccessible');
    });
    creer().click();
    await vi.waitFor(() => expect(erreur().textContent).toBe("Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez."));
    canal.repondre('enregistrer_fichier_protege', true);
    // Enter in the second field creates the file, as the button does.
    confirmation!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await vi.waitFor(() => expect(boites()).toHaveLength(0));
    const args = canal.appels.at(-1)!.args as Brut;
    expect([args.nomPropose, args.motDePasse]).toEqual(['evaluations.zelmo', 'abcdefg😀']);
    const contenu = JSON.parse(args.texte);
    expect(contenu.evaluations[0].donneesEleves.champs.res).toEqual(FICHES[0]!.res);
    expect(contenu.promotions.map((p: Brut) => p.nom)).toEqual(['DNO-2025-2028']);
  });

  it('a fresh installation has nothing to send: its empty framework is not offered', async () => {
    const { d } = await ouvrir(installationVide());
    expect(d).toBeNull();
    expect([titreBoite(), erreur().textContent]).toEqual(['Envoyer', "Vous n'avez encore ni évaluation enregistrée ni référentiel à envoyer."]);
    // Frameworks alone can be sent.
    document.body.innerHTML = '';
    await ouvrir(entreesDe(donnees()));
    expect(textes('.echange-liste .echange-titre')).toEqual(['Référentiel DN MADE — Objet']);
    expect(textes('.echange-liste .echange-detail')).toEqual(['Référentiel de travail, non validé.']);
  });
});

describe('the protected file', () => {
  it('checks an empty password itself, in French, with no command and no browser bubble', async () => {
    const issue = demanderMotDePasseFichier('SCELLE');
    const formulaire = boite().querySelector('form')!;
    const champ = formulaire.querySelector('input')!;
    expect(formulaire.noValidate).toBe(true);
    formulaire.requestSubmit();
    expect([erreur().hidden, erreur().textContent, erreur().getAttribute('role')]).toEqual([false, 'Saisissez le mot de passe du fichier.', 'alert']);
    expect([champ.getAttribute('aria-describedby'), champ.getAttribute('aria-invalid'), document.activeElement]).toEqual([erreur().id, 'true', champ]);
    expect(canal.appels).toEqual([]);
    bouton('renoncer').click();
    expect(await issue).toBeNull();
  });

  it('stays open on a wrong password, resolves with the opened text, or with null when given up', async () => {
    canal.repondre('dechiffrer_fichier_echange', ({ motDePasse }: Brut) => {
      if (motDePasse !== 'bon mot de passe') throw new Echec('acces-refuse');
      return '{"ouvert":true}';
    });
    const issue = demanderMotDePasseFichier('SCELLE');
    expect(titreBoite()).toBe('Fichier protégé');
    const champ = boite().querySelector<HTMLInputElement>('input[type=password]')!;
    expect([document.activeElement, champ.required, champ.placeholder]).toEqual([champ, true, 'Mot de passe du fichier']);
    const ouvrir = boite().querySelector<HTMLButtonElement>('button[type=submit]')!;
    champ.value = 'mauvais';
    boite().querySelector('form')!.requestSubmit();
    expect(ouvrir.disabled).toBe(true);
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect([erreur().textContent, ouvrir.disabled, boites().length]).toEqual(['Mot de passe ou code de secours incorrect.', false, 1]);
    champ.value = 'bon mot de passe';
    boite().querySelector('form')!.requestSubmit();
    expect(await issue).toBe('{"ouvert":true}');
    expect(canal.appels.map((a) => a.args)).toEqual([{ fichier: 'SCELLE', motDePasse: 'mauvais' }, { fichier: 'SCELLE', motDePasse: 'bon mot de passe' }]);
    expect(boites()).toHaveLength(0);

    const renonce = demanderMotDePasseFichier('SCELLE');
    bouton('renoncer').click();
    expect(await renonce).toBeNull();
    const echappe = demanderMotDePasseFichier('SCELLE');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(await echappe).toBeNull();
  });
});

describe('receiving', () => {
  /** The sender's file: both frameworks' reference and the given sheets, with students when asked. */
  async function fichierDe(fiches: string[], avecEleves = false, modifier: (f: Brut) => void = () => {}): Promise<string> {
    const entrees = expediteur();
    const f: Brut = composerFichierEchange(entrees, new Set(fiches), '2026-12-01T08:00:00.000Z', 'Ben', await catalogueDe(entrees), ['d1'], avecEleves);
    modifier(f);
    return texteFichierEchange(f as never);
  }
  const lignes = () => [...boite().querySelectorAll<HTMLElement>('.echange-liste > .echange-ligne')];
  const appliquer = () => bouton('appliquer');

  it.each([
    ['a text that is no exchange file', 'pas du JSON', "Ce fichier n'est pas un fichier d'échange ZELMO, ou il est endommagé."],
    ['another format', '{"format":"autre","version":1}', "Ce fichier n'est pas un fichier d'échange ZELMO."],
    ['a newer version', '{"format":"zelmo-echange","version":2}', "Ce fichier a été créé par une version plus récente de ZELMO. Mettez l'application à jour pour l'ouvrir."],
    ['an empty file', '{"format":"zelmo-echange","version":1,"evaluations":[],"referentiels":[]}', 'Ce fichier ne contient ni évaluation ni référentiel.'],
  ])('%s is refused in the dialog "Recevoir"', async (_, texte, message) => {
    canal.repondre('ouvrir_fichier_echange', texte);
    await recevoirFichier(accesSur(expediteur()));
    expect([titreBoite(), erreur().textContent]).toEqual(['Recevoir', message]);
  });

  it('a command failure ends in the dialog "Recevoir" with its message', async () => {
    canal.repondre('ouvrir_fichier_echange', () => {
      throw new Echec('fichier-trop-volumineux');
    });
    await recevoirFichier(accesSur(expediteur()));
    expect(erreur().textContent).toBe("Ce fichier est trop volumineux pour être un fichier d'échange ZELMO.");
    // The launch file's text stands for the open dialog.
    document.body.innerHTML = '';
    await recevoirFichier(accesSur(expediteur()), '{"format":"autre","version":1}');
    expect(erreur().textContent).toBe("Ce fichier n'est pas un fichier d'échange ZELMO.");
    expect(canal.noms()).toEqual(['ouvrir_fichier_echange']);
  });

  it('previews lines in order with their badges and details; sender and date fall back', async () => {
    // The receiver holds f1 changed and f2 identical, and a different framework: f3 is new.
    const local = expediteur();
    const fiches = lire(local, 'dnmade.fiches').filter((f: Brut) => f.id !== 'f3');
    fiches[0].titre = 'Maquette (ancienne)';
    const d = lire(local, 'dnmade.data');
    d.dico.competences.push({ id: 'c9', code: 'C9.9', libelle: 'En plus' });
    d.refs.d1.competences.push({ id: 'c9', bloc: '1', ecs: [] });
    d.versions = {};
    d.valide = {};
    const texte = await fichierDe(['f1', 'f2', 'f3'], false, (f) => {
      f.expediteur = '';
      f.creeLe = '';
    });
    canal.repondre('ouvrir_fichier_echange', texte);
    const acces = accesSur({ ...local, 'dnmade.data': JSON.stringify(d), 'dnmade.fiches': JSON.stringify(fiches) });
    await recevoirFichier(acces);
    expect(titreBoite()).toBe('Ce que ce fichier changerait');
    expect(textes('.echange-zone > p').slice(0, 2)).toEqual([
      'Fichier créé par un enseignant non identifié le date inconnue.',
      "1 nouvelle(s) · 1 modifiée(s) · 1 identique(s). Rien n'est changé tant que vous n'avez pas validé. Vos évaluations absentes de ce fichier ne sont pas touchées.",
    ]);
    expect(lignes().map((l) => [l.querySelector('.echange-pastille')!.className, textes('.echange-titre', l)[0], l.classList.contains('inactive')])).toEqual([
      ['echange-pastille creer', 'Nouvelle version Référentiel DN MADE — Objet', false],
      ['echange-pastille creer', 'Nouvelle (sans intitulé)', false],
      ['echange-pastille modifier', 'Modifiée Maquette', false],
      ['echange-pastille aucune', 'Identique Affiche', true],
    ]);
    expect(textes('.echange-detail', lignes()[0]!)).toEqual([
      'Version validée le 1 septembre 2026.',
      'Par rapport au vôtre — Compétences : 1 en moins (C9.9).',
      'Il sera ajouté comme nouvelle version, sans être activé : votre référentiel et vos promotions ne changent pas.',
    ]);
    expect(textes('.echange-detail', lignes()[2]!)).toEqual([
      `Chez vous : ${dateCourte(JOURNAL.f1.le)}, par Ana · Dans le fichier : ${dateCourte(JOURNAL.f1.le)}, par Ana`,
      'Ce qui change : Intitulé.',
      'Vos élèves, leurs résultats et votre suivi sont conservés.',
      'Référentiel différent du vôtre : certaines compétences peuvent ne pas correspondre.',
    ]);
    expect(lignes()[2]!.querySelector('.echange-avertissement')!.textContent).toContain('Référentiel différent');
    expect(lignes()[3]!.querySelector('input')!.disabled).toBe(true);
    expect([appliquer().textContent, appliquer().disabled]).toEqual(['Appliquer (3)', false]);
    cocher(lignes()[0]!.querySelector('input')!, false);
    expect(appliquer().textContent).toBe('Appliquer (2)');
    appliquer().click();
    await vi.waitFor(() => expect(acces.remplacerEntrees).toHaveBeenCalledTimes(1));
    const apres = acces.remplacerEntrees.mock.calls[0]![0] as Entrees;
    expect(lire(apres, 'dnmade.fiches').map((f: Brut) => [f.id, f.titre])).toEqual([['f3', ''], ['f1', 'Maquette'], ['f2', 'Affiche']]);
    expect(lire(apres, 'dnmade.data').versions).toEqual(d.versions); // the framework unticked
  });

  it('shows what the file names as text, never as markup', async () => {
    const piege = '<img src=x onerror="window.piege=1"><b>gras</b>';
    canal.repondre('ouvrir_fichier_echange', JSON.stringify({ format: 'zelmo-echange', version: 1, creeLe: '', expediteur: piege,
      evaluations: [{ modele: { id: piege, titre: piege }, modifiePar: piege }] }));
    await recevoirFichier(accesSur(expediteur()));
    expect(boite().querySelectorAll('img, b')).toHaveLength(0);
    expect(textes('.echange-titre')).toEqual(['Nouvelle ' + piege]);
    expect(textes('.echange-zone > p')[0]).toBe(`Fichier créé par ${piege} le date inconnue.`);
    expect(boite().querySelector('.echange-ligne input')!.id).toMatch(/^echange-ligne-\d+$/);
  });

  it('results: counted with their sheet, taken away with an unticked new sheet; nothing to apply is disabled', async () => {
    canal.repondre('ouvrir_fichier_echange', '{"format":"zelmo-coffre"}');
    canal.repondre('dechiffrer_fichier_echange', async () => fichierDe(['f1', 'f2'], true));
    const local = entreesDe(donnees(), { 'dnmade.promos': [PROMO] });
    const acces = accesSur(local);
    const flux = recevoirFichier(acces);
    await vi.waitFor(() => expect(titreBoite()).toBe('Fichier protégé'));
    boite().querySelector<HTMLInputElement>('input[type=password]')!.value = 'secret du fichier';
    boite().querySelector('form')!.requestSubmit();
    await flux;
    expect(textes('.echange-zone > p')[0]).toBe(`Fichier créé par Ben le ${dateCourte('2026-12-01T08:00:00.000Z')}.`);
    const maquette = lignes().find((l) => l.dataset.fiche === 'f1')!;
    const resultats = () => maquette.querySelector<HTMLInputElement>('[data-role=resultats]')!;
    expect(textes('.echange-sous-option', maquette)).toEqual([
      'Recevoir les résultats des élèves : 1 élève(s) sans résultat chez vous, 0 aux résultats différents des vôtres, 0 identiques.',
    ]);
    // A sheet sent without results still carries its students: its option shows, unticked.
    expect(lignes().find((l) => l.dataset.fiche === 'f2')!.querySelector<HTMLInputElement>('[data-role=resultats]')!.checked).toBe(false);
    // Framework identical: no badge class; two new sheets; f1's results.
    expect(lignes()[0]!.querySelector('.echange-pastille')!.className).toBe('echange-pastille');
    expect([resultats().checked, appliquer().textContent]).toEqual([true, 'Appliquer (3)']);
    cocher(maquette.querySelector<HTMLInputElement>('input[type=checkbox]')!, false);
    expect([resultats().checked, resultats().disabled, appliquer().textContent]).toEqual([false, true, 'Appliquer (1)']);
    cocher(lignes().find((l) => l.dataset.fiche === 'f2')!.querySelector<HTMLInputElement>('input')!, false);
    expect([appliquer().textContent, appliquer().disabled]).toEqual(['Appliquer (0)', true]);
    appliquer().click();
    cocher(maquette.querySelector<HTMLInputElement>('input[type=checkbox]')!, true);
    expect([resultats().checked, appliquer().textContent]).toEqual([true, 'Appliquer (2)']);

    // A failed write: the message, the button usable again, then a retry.
    acces.remplacerEntrees.mockRejectedValueOnce(new ErreurDuCoffre('disque-inaccessible'));
    appliquer().click();
    await vi.waitFor(() => expect(erreur().hidden).toBe(false));
    expect([erreur().textContent, appliquer().disabled]).toEqual(["Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.", false]);
    appliquer().click();
    await vi.waitFor(() => expect(acces.remplacerEntrees).toHaveBeenCalledTimes(2));
    expect(appliquer().disabled).toBe(true);
    const apres = acces.remplacerEntrees.mock.calls[1]![0] as Entrees;
    expect(lire(apres, 'dnmade.fiches').map((f: Brut) => [f.id, f.res])).toEqual([['f1', { s1: { n: { 'one:C1.1': 1 } } }]]);
  });

  it("a fresh workspace: results whose diploma the file's framework creates come in the same reception, following that framework's tick", async () => {
    canal.repondre('ouvrir_fichier_echange', '{"format":"zelmo-coffre"}');
    canal.repondre('dechiffrer_fichier_echange', async () => fichierDe(['f1', 'f2'], true));
    const vide = { ues: [], ecs: [], blocs: [], competences: [] };
    const acces = accesSur(entreesDe({ diplomes: [{ id: 'd0', nom: 'Nouveau diplôme', mention: '' }], activeDiplome: 'd0', dico: vide, refs: { d0: vide }, niveaux: [], versions: {}, valide: {} }));
    const flux = recevoirFichier(acces);
    await vi.waitFor(() => expect(titreBoite()).toBe('Fichier protégé'));
    boite().querySelector<HTMLInputElement>('input[type=password]')!.value = 'secret du fichier';
    boite().querySelector('form')!.requestSubmit();
    await flux;
    const referentiel = () => lignes()[0]!.querySelector<HTMLInputElement>('input')!;
    const etat = () => [
      ...['f1', 'f2'].map((id) => {
        const l = lignes().find((x) => x.dataset.fiche === id)!;
        const option = l.querySelector<HTMLInputElement>('[data-role=resultats]');
        return [id, option?.checked ?? null, textes('.echange-sous-option, .echange-avertissement', l).filter((t) => /sultats/.test(t))];
      }),
      appliquer().textContent,
    ];
    const importables = [
      ['f1', true, ['Recevoir les résultats des élèves : 1 élève(s) sans résultat chez vous, 0 aux résultats différents des vôtres, 0 identiques · la promotion sera créée.']],
      // Sent without results, its students still travel: the option shows, unticked.
      ['f2', false, ['Recevoir les résultats des élèves : 0 élève(s) sans résultat chez vous, 0 aux résultats différents des vôtres, 0 identiques · la promotion sera créée.']],
      'Appliquer (4)',
    ];
    const nonImportable = ["Résultats d'élèves non importables : la promotion concernée relève d'un diplôme absent de votre établissement."];
    expect(textes('.echange-titre', lignes()[0]!)).toEqual(['Nouveau diplôme Référentiel DN MADE — Objet']);
    expect(etat()).toEqual(importables);
    cocher(referentiel(), false);
    expect(etat()).toEqual([['f1', null, nonImportable], ['f2', null, nonImportable], 'Appliquer (2)']);
    cocher(referentiel(), true);
    expect(etat()).toEqual(importables);

    // Applied without the framework: the sheets only, nothing of their students.
    cocher(referentiel(), false);
    appliquer().click();
    await vi.waitFor(() => expect(acces.remplacerEntrees).toHaveBeenCalledTimes(1));
    const apres = acces.remplacerEntrees.mock.calls[0]![0] as Entrees;
    expect(lire(apres, 'dnmade.fiches').map((f: Brut) => [f.id, f.res, f.promoId])).toEqual([['f1', undefined, undefined], ['f2', undefined, undefined]]);
    expect(apres['dnmade.promos']).toBeUndefined();
  });
});

describe('the file ZELMO was opened with', () => {
  it('none: nothing; its text goes to the receive flow without the open dialog; a refused file says why', async () => {
    canal.repondre('plateforme.fichier_lancement', null);
    await recevoirFichierLancement(accesSur(expediteur()));
    expect(boites()).toHaveLength(0);
    canal.repondre('plateforme.fichier_lancement', { nom: 'evaluations.zelmo', texte: '{"format":"zelmo-echange","version":1,"evaluations":[{"modele":{"id":"n1","titre":"Reçue"}}]}' });
    await recevoirFichierLancement(accesSur(expediteur()));
    expect([titreBoite(), textes('.echange-titre')]).toEqual(['Ce que ce fichier changerait', ['Nouvelle Reçue']]);
    document.body.innerHTML = '';
    canal.repondre('plateforme.fichier_lancement', () => {
      throw new Echec('fichier-trop-volumineux');
    });
    await recevoirFichierLancement(accesSur(expediteur()));
    expect([titreBoite(), erreur().textContent]).toEqual(['Recevoir', "Ce fichier est trop volumineux pour être un fichier d'échange ZELMO."]);
    expect(canal.noms()).not.toContain('ouvrir_fichier_echange');
  });
});

describe('the welcome panel', () => {
  const panneau = () => document.querySelector<HTMLElement>('main > .accueil-vide');

  it.each([
    ['a fresh installation', true, installationVide()],
    ['no workspace at all', true, {}],
    ['a sheet saved', false, installationVide({ 'dnmade.fiches': [{ id: 'f1' }] })],
    ['only sheets without id', true, installationVide({ 'dnmade.fiches': [{ id: '' }, 'x'] })],
    ['a framework with competencies', false, entreesDe(donnees())],
  ])('%s: shown %s', async (_, attendu, entrees) => {
    expect(await demarrageVide(accesSur(entrees as Entrees))).toBe(attendu);
  });

  it('first in the main area; its download, its failure with the address, receiving and hiding', async () => {
    document.querySelector('main')!.innerHTML = '<section id="v-saved" class="vue"><h2 id="liste-titre" tabindex="-1" data-repli-focus></h2></section>';
    const ouvrirUrl = vi.fn(async () => {
      throw new Error('refusé');
    });
    await afficherAccueil(accesSur(installationVide()), { offre: { nom: 'DN MADE mention Objet', adresse: 'https://exemple.org/r.zelmo' }, ouvrirUrl });
    const p = panneau()!;
    expect([document.querySelector('main')!.firstElementChild, p.getAttribute('aria-label')]).toEqual([p, 'Pour commencer']);
    expect(textes('h2, p:not([hidden]), li span, button', p)).toEqual([
      'Pour commencer, il vous faut un référentiel',
      "ZELMO démarre vide : aucun référentiel ni aucune donnée n'est installé d'office. Vous pouvez recevoir celui du DN MADE mention Objet, recevoir celui d'un autre enseignant, ou construire le vôtre dans l'onglet Référentiel.",
      '1. Téléchargez le référentiel DN MADE mention Objet (votre navigateur l\'enregistre).',
      'Télécharger',
      "2. Ouvrez le fichier téléchargé : ZELMO vous montre ce qu'il contient avant de l'installer.",
      'Recevoir le fichier…',
      "Pour simplement découvrir l'application, utilisez « charge un exemple » ci-dessous.",
      'Masquer',
    ]);
    p.querySelector<HTMLButtonElement>('[data-role=telecharger]')!.click();
    await vi.waitFor(() => expect(p.querySelector<HTMLElement>('.accueil-erreur')!.hidden).toBe(false));
    expect(ouvrirUrl).toHaveBeenCalledWith('https://exemple.org/r.zelmo');
    expect(p.querySelector('.accueil-erreur')!.textContent).toBe("Le navigateur n'a pas pu être ouvert. Adresse du fichier : https://exemple.org/r.zelmo");
    canal.repondre('ouvrir_fichier_echange', null);
    p.querySelector<HTMLButtonElement>('[data-role=recevoir]')!.click();
    await vi.waitFor(() => expect(canal.noms()).toEqual(['ouvrir_fichier_echange']));
    p.querySelector<HTMLButtonElement>('[data-role=masquer]')!.focus();
    p.querySelector<HTMLButtonElement>('[data-role=masquer]')!.click();
    expect(panneau()).toBeNull();
    expect(document.activeElement?.id).toBe('liste-titre'); // not lost with the panel

    expect(await afficherAccueil(accesSur(entreesDe(donnees())))).toBeNull();
    const enEchec = { ...accesSur(installationVide()), dresserCatalogue: async () => Promise.reject(new Error('projection')) };
    expect(await afficherAccueil(enEchec)).toBeNull();
    expect(panneau()).toBeNull();
  });
});
