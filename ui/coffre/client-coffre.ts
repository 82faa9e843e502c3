// The vault client: one typed function per vault command, each checking the shape of its answer;
// every failure becomes an ErreurDuCoffre carrying one of the command error codes.
import { invoquer } from '../socle/canal';
import type { Entrees } from '../socle/magasin';

export const CODES_ERREUR = [
  'mot-de-passe-trop-court',
  'acces-refuse',
  'fichier-illisible',
  'version-inconnue',
  'coffre-deja-present',
  'coffre-absent',
  'coffre-verrouille',
  'disque-inaccessible',
  'fichier-trop-volumineux',
  'interne',
  'coffre-trop-volumineux',
  'emplacement-occupe',
] as const;
export type CodeErreur = (typeof CODES_ERREUR)[number];

export const MESSAGES_ERREUR: Record<CodeErreur, string> = {
  'mot-de-passe-trop-court': 'Le mot de passe doit compter au moins 8 caractères.',
  'acces-refuse': 'Mot de passe ou code de secours incorrect.',
  'fichier-illisible':
    "Ce fichier de données est illisible, endommagé, ou n'est pas un fichier ZELMO. Pour vos propres données, des copies quotidiennes se trouvent dans le dossier « sauvegardes ».",
  'version-inconnue':
    "Ces données ont été enregistrées par une version plus récente de ZELMO. Mettez l'application à jour pour les ouvrir.",
  'coffre-deja-present': 'Des données protégées existent déjà sur cet ordinateur. Relancez l\'application.',
  'coffre-absent': "Aucune donnée protégée n'a été trouvée sur cet ordinateur. Relancez l'application.",
  'coffre-verrouille': "Les données sont verrouillées. Relancez l'application.",
  'disque-inaccessible': "Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.",
  'fichier-trop-volumineux': "Ce fichier est trop volumineux pour être un fichier d'échange ZELMO.",
  interne: "Une erreur inattendue s'est produite. Réessayez.",
  'coffre-trop-volumineux': 'Ces données sont trop volumineuses pour un coffre ZELMO (200 Mo au plus).',
  'emplacement-occupe':
    "Un dossier ou un lien occupe la place d'un fichier du coffre dans le dossier de données de ZELMO. Retirez-le, puis réessayez.",
};

function estCode(valeur: unknown): valeur is CodeErreur {
  return typeof valeur === 'string' && (CODES_ERREUR as readonly string[]).includes(valeur);
}

export class ErreurDuCoffre extends Error {
  readonly code: CodeErreur;
  constructor(code: CodeErreur) {
    super(`erreur du coffre : ${code}`);
    this.name = 'ErreurDuCoffre';
    this.code = code;
  }
}

/** The French message of an error: its code's for a vault error, the internal one otherwise. */
export function messageErreur(erreur: unknown): string {
  return erreur instanceof ErreurDuCoffre ? MESSAGES_ERREUR[erreur.code] : MESSAGES_ERREUR.interne;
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
