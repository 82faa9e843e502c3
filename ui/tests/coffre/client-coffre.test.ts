// The vault client: the wire form of each vault command, the error codes, the checks of each answer.
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  appelerCoffre,
  changerMotDePasse,
  CODES_ERREUR,
  creerCoffre,
  dechiffrerFichierEchange,
  enregistrerCoffre,
  enregistrerFichierProtege,
  ErreurDuCoffre,
  etatCoffre,
  exporterCoffre,
  installerCoffre,
  lireCoffre,
  messageErreur,
  ouvrirCoffre,
  ouvrirCoffreParSecours,
  ouvrirFichierEchange,
} from '../../coffre/client-coffre';

interface Envoi {
  nom: string;
  corps: unknown;
}
let envois: Envoi[];
let reponse: { succes: boolean; valeur: unknown };

beforeEach(() => {
  envois = [];
  reponse = { succes: true, valeur: null };
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    envois.push({
      nom: decodeURIComponent(url.split('/').pop()!),
      corps: JSON.parse(new TextDecoder().decode(init.body as Uint8Array)),
    });
    return new Response(JSON.stringify(reponse.valeur), { status: reponse.succes ? 200 : 500 });
  });
});
afterEach(() => vi.unstubAllGlobals());

async function codeDe(promesse: Promise<unknown>): Promise<string> {
  try {
    await promesse;
  } catch (e) {
    expect(e).toBeInstanceOf(ErreurDuCoffre);
    return (e as ErreurDuCoffre).code;
  }
  throw new Error('the call succeeded');
}

describe('appelerCoffre', () => {
  it.each(CODES_ERREUR.map((c) => [c]))('a failure "%s" becomes an ErreurDuCoffre with that code', async (code) => {
    reponse = { succes: false, valeur: code };
    const erreur = await appelerCoffre('lire_coffre').catch((e: unknown) => e);
    expect(erreur).toBeInstanceOf(ErreurDuCoffre);
    expect((erreur as ErreurDuCoffre).code).toBe(code);
    expect((erreur as ErreurDuCoffre).message).toBe(`erreur du coffre : ${code}`);
  });

  it.each([
    ['a platform sentence', 'commande inconnue : « lire_cofre »'],
    ['a code in capitals', 'ACCES-REFUSE'],
    ['a code with a space', ' acces-refuse'],
    ['an object holding a code', { code: 'acces-refuse' }],
    ['a number', 42],
    ['null', null],
  ])('any other failure value (%s) becomes "interne"', async (_cas, valeur) => {
    reponse = { succes: false, valeur };
    expect(await codeDe(appelerCoffre('lire_coffre'))).toBe('interne');
  });

  it('a channel that does not answer becomes "interne"', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Load failed');
    });
    expect(await codeDe(appelerCoffre('etat_coffre'))).toBe('interne');
  });

  it('an unknown code is refused where the error is made', () => {
    expect(() => new ErreurDuCoffre('acces-refusé')).toThrow(TypeError);
  });
});

// The list both halves are built from.
const configurees: { code: string; message: string }[] = JSON.parse(
  readFileSync(new URL('../../../config/zelmo.json', import.meta.url), 'utf8'),
).erreurs;

describe('messageErreur', () => {
  it("the codes are the configuration's, in its order", () => {
    expect(CODES_ERREUR).toEqual(configurees.map((e) => e.code));
    expect(CODES_ERREUR).toHaveLength(12);
  });

  it.each(configurees.map((e) => [e.code, e.message]))('"%s" shows its configured message', (code, message) => {
    expect(messageErreur(new ErreurDuCoffre(code))).toBe(message);
  });

  // Read as text here, so that a damaged configuration cannot pass unseen.
  it.each([
    ['mot-de-passe-trop-court', 'Le mot de passe doit compter au moins 8 caractères.'],
    ['acces-refuse', 'Mot de passe ou code de secours incorrect.'],
    ['fichier-illisible', "Ce fichier de données est illisible, endommagé, ou n'est pas un fichier ZELMO. Pour vos propres données, des copies quotidiennes se trouvent dans le dossier « sauvegardes »."],
    ['interne', "Une erreur inattendue s'est produite. Réessayez."],
    ['emplacement-occupe', "Un dossier ou un lien occupe la place d'un fichier du coffre dans le dossier de données de ZELMO. Retirez-le, puis réessayez."],
  ] as const)('"%s" shows its exact message', (code, message) => {
    expect(messageErreur(new ErreurDuCoffre(code))).toBe(message);
  });

  it.each([[new Error('écriture impossible : disque plein')], ['aucun document n\'a été exporté'], [undefined]])(
    'anything else shows the "interne" message, never raw text (%s)',
    (erreur) => {
      expect(messageErreur(erreur)).toBe("Une erreur inattendue s'est produite. Réessayez.");
    },
  );
});

describe('the typed functions', () => {
  it('send each command under its name with its camelCase arguments', async () => {
    reponse = { succes: true, valeur: null };
    await enregistrerCoffre({ 'dnmade.fiches': '[]' });
    await changerMotDePasse('ancien mdp', 'nouveau mdp');
    await enregistrerFichierProtege('echange.zelmo', 'texte', 'partagé 2026');
    reponse = { succes: true, valeur: {} };
    await ouvrirCoffre('mot de passe');
    await ouvrirCoffreParSecours('ABCDE-FGHJK-MNPQR-STVWX', 'nouveau mdp');
    await lireCoffre();
    expect(envois).toEqual([
      { nom: 'enregistrer_coffre', corps: { entrees: { 'dnmade.fiches': '[]' } } },
      { nom: 'changer_mot_de_passe', corps: { ancienMotDePasse: 'ancien mdp', nouveauMotDePasse: 'nouveau mdp' } },
      { nom: 'enregistrer_fichier_protege', corps: { nomPropose: 'echange.zelmo', texte: 'texte', motDePasse: 'partagé 2026' } },
      { nom: 'ouvrir_coffre', corps: { motDePasse: 'mot de passe' } },
      { nom: 'ouvrir_coffre_par_secours', corps: { codeSecours: 'ABCDE-FGHJK-MNPQR-STVWX', nouveauMotDePasse: 'nouveau mdp' } },
      { nom: 'lire_coffre', corps: {} },
    ]);
  });

  type Cas = [string, () => Promise<unknown>, unknown, { rend: unknown } | { code: string }];
  const cas: Cas[] = [
    ['etat_coffre', etatCoffre, 'verrouille', { rend: 'verrouille' }],
    ['etat_coffre', etatCoffre, 'ouverte', { code: 'interne' }],
    ['etat_coffre', etatCoffre, null, { code: 'interne' }],
    ['creer_coffre', () => creerCoffre('mot de passe'), { codeSecours: 'ABCDE-FGHJK-MNPQR-STVWX' }, { rend: 'ABCDE-FGHJK-MNPQR-STVWX' }],
    ['creer_coffre', () => creerCoffre('mot de passe'), {}, { code: 'interne' }],
    ['creer_coffre', () => creerCoffre('mot de passe'), null, { code: 'interne' }],
    ['creer_coffre', () => creerCoffre('mot de passe'), { codeSecours: 12 }, { code: 'interne' }],
    ['lire_coffre', lireCoffre, { a: '1', b: '' }, { rend: { a: '1', b: '' } }],
    ['lire_coffre', lireCoffre, { a: 1 }, { code: 'fichier-illisible' }],
    ['lire_coffre', lireCoffre, ['a'], { code: 'fichier-illisible' }],
    ['lire_coffre', lireCoffre, null, { code: 'fichier-illisible' }],
    ['lire_coffre', lireCoffre, 'texte', { code: 'fichier-illisible' }],
    ['ouvrir_coffre', () => ouvrirCoffre('x'), { a: null }, { code: 'fichier-illisible' }],
    ['ouvrir_coffre_par_secours', () => ouvrirCoffreParSecours('x', 'y'), { a: {} }, { code: 'fichier-illisible' }],
    ['exporter_coffre', exporterCoffre, false, { rend: false }],
    ['exporter_coffre', exporterCoffre, true, { rend: true }],
    ['exporter_coffre', exporterCoffre, 'true', { rend: false }],
    ['installer_coffre', installerCoffre, 1, { rend: false }],
    ['installer_coffre', installerCoffre, true, { rend: true }],
    ['enregistrer_fichier_protege', () => enregistrerFichierProtege('a', 'b', 'c'), null, { rend: false }],
    ['ouvrir_fichier_echange', ouvrirFichierEchange, null, { rend: null }],
    ['ouvrir_fichier_echange', ouvrirFichierEchange, '{"format":"zelmo-echange"}', { rend: '{"format":"zelmo-echange"}' }],
    ['ouvrir_fichier_echange', ouvrirFichierEchange, 5, { code: 'interne' }],
    ['dechiffrer_fichier_echange', () => dechiffrerFichierEchange('{}', 'x'), 'texte', { rend: 'texte' }],
    ['dechiffrer_fichier_echange', () => dechiffrerFichierEchange('{}', 'x'), null, { code: 'interne' }],
    ['enregistrer_coffre', () => enregistrerCoffre({}), 'n’importe quoi', { rend: undefined }],
  ];
  it.each(cas)('%s answering %j', async (_nom, appel, valeur, attendu) => {
    reponse = { succes: true, valeur };
    if ('rend' in attendu) expect(await appel()).toEqual(attendu.rend);
    else expect(await codeDe(appel())).toBe(attendu.code);
  });
});
