// The vault client: one typed function per vault command, each checking the shape of its answer;
// every failure becomes an ErreurDuCoffre carrying one of the command error codes.
import { invoquer } from '../socle/canal';
import type { Entrees } from '../socle/magasin';

// The command errors, shared with the native half: the "erreurs" list of config/zelmo.json, in its
// order, given to the bundles at build time.
declare const __ZELMO_CONFIGURATION__: { erreurs: readonly { code: string; message: string }[] };
const ERREURS = __ZELMO_CONFIGURATION__.erreurs;

/** A command error code: one of the configured list's (the native half's enumeration). */
export type CodeErreur = string;
export const CODES_ERREUR: readonly CodeErreur[] = ERREURS.map((e) => e.code);

const messages = new Map(ERREURS.map((e) => [e.code, e.message]));
const messageInterne = messages.get('interne');
if (messageInterne === undefined) throw new Error('config/zelmo.json : le code d\'erreur « interne » manque');

/** Each code's French message; `interne` always exists. */
export const MESSAGES_ERREUR: Readonly<Record<CodeErreur, string | undefined> & { interne: string }> = {
  ...Object.fromEntries(messages),
  interne: messageInterne,
};

function estCode(valeur: unknown): valeur is CodeErreur {
  return typeof valeur === 'string' && messages.has(valeur);
}

export class ErreurDuCoffre extends Error {
  readonly code: CodeErreur;
  constructor(code: CodeErreur) {
    // The compiler cannot check a code (a string from the configuration): a misspelt one fails here.
    if (!estCode(code)) throw new TypeError(`code d'erreur du coffre inconnu : ${code}`);
    super(`erreur du coffre : ${code}`);
    this.name = 'ErreurDuCoffre';
    this.code = code;
  }
}

/** The French message of an error: its code's for a vault error, the internal one otherwise. */
export function messageErreur(erreur: unknown): string {
  return (erreur instanceof ErreurDuCoffre ? messages.get(erreur.code) : undefined) ?? MESSAGES_ERREUR.interne;
}

/** Calls a vault command; a failure value that is not exactly one of the codes becomes "interne". */
export async function appelerCoffre(nom: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    return await invoquer(nom, args);
  } catch (echec) {
    throw new ErreurDuCoffre(estCode(echec) ? echec : 'interne');
  }
}

export type EtatCoffre = 'absent' | 'verrouille' | 'ouvert';

function verifierEntrees(valeur: unknown): Entrees {
  if (valeur === null || typeof valeur !== 'object' || Array.isArray(valeur)) throw new ErreurDuCoffre('fichier-illisible');
  for (const v of Object.values(valeur)) if (typeof v !== 'string') throw new ErreurDuCoffre('fichier-illisible');
  return valeur as Entrees;
}

export async function etatCoffre(): Promise<EtatCoffre> {
  const v = await appelerCoffre('etat_coffre');
  if (v === 'absent' || v === 'verrouille' || v === 'ouvert') return v;
  throw new ErreurDuCoffre('interne');
}

export async function creerCoffre(motDePasse: string): Promise<string> {
  const v = await appelerCoffre('creer_coffre', { motDePasse });
  if (v !== null && typeof v === 'object' && 'codeSecours' in v && typeof v.codeSecours === 'string') return v.codeSecours;
  throw new ErreurDuCoffre('interne');
}

export async function ouvrirCoffre(motDePasse: string): Promise<Entrees> {
  return verifierEntrees(await appelerCoffre('ouvrir_coffre', { motDePasse }));
}

export async function ouvrirCoffreParSecours(codeSecours: string, nouveauMotDePasse: string): Promise<Entrees> {
  return verifierEntrees(await appelerCoffre('ouvrir_coffre_par_secours', { codeSecours, nouveauMotDePasse }));
}

export async function lireCoffre(): Promise<Entrees> {
  return verifierEntrees(await appelerCoffre('lire_coffre'));
}

export async function enregistrerCoffre(entrees: Entrees): Promise<void> {
  await appelerCoffre('enregistrer_coffre', { entrees });
}

export async function changerMotDePasse(ancienMotDePasse: string, nouveauMotDePasse: string): Promise<void> {
  await appelerCoffre('changer_mot_de_passe', { ancienMotDePasse, nouveauMotDePasse });
}

export async function exporterCoffre(): Promise<boolean> {
  return (await appelerCoffre('exporter_coffre')) === true;
}

export async function installerCoffre(): Promise<boolean> {
  return (await appelerCoffre('installer_coffre')) === true;
}

export async function ouvrirFichierEchange(): Promise<string | null> {
  const v = await appelerCoffre('ouvrir_fichier_echange');
  if (v === null || typeof v === 'string') return v;
  throw new ErreurDuCoffre('interne');
}

export async function enregistrerFichierProtege(nomPropose: string, texte: string, motDePasse: string): Promise<boolean> {
  return (await appelerCoffre('enregistrer_fichier_protege', { nomPropose, texte, motDePasse })) === true;
}

export async function dechiffrerFichierEchange(fichier: string, motDePasse: string): Promise<string> {
  const v = await appelerCoffre('dechiffrer_fichier_echange', { fichier, motDePasse });
  if (typeof v === 'string') return v;
  throw new ErreurDuCoffre('interne');
}
