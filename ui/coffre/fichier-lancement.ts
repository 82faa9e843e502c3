// The exchange file ZELMO was opened with (a double click on a .zelmo file, or the file given on
// the command line). The native half keeps it until the vault is open and hands it over once; the
// exchange screen takes it after the boot and starts receiving it.
import { ErreurDuCoffre, CODES_ERREUR, type CodeErreur } from './client-coffre';
import { plateforme } from '../socle/canal';

export interface FichierRecu {
  /** The file's name, without its folder. */
  nom: string;
  /** Its text, read with the exchange file's size limit. */
  texte: string;
}

/**
 * The file given at launch, once (null when there is none or it was already taken). A file that
 * cannot be read fails with an ErreurDuCoffre ("fichier-trop-volumineux", "fichier-illisible",
 * "disque-inaccessible"; "coffre-verrouille" before the vault is open, the file then kept).
 */
export async function prendreFichierLancement(): Promise<FichierRecu | null> {
  let valeur: unknown;
  try {
    valeur = await plateforme.fichierLancement();
  } catch (echec) {
    const code = (CODES_ERREUR as readonly unknown[]).includes(echec) ? (echec as CodeErreur) : 'interne';
    throw new ErreurDuCoffre(code);
  }
  if (valeur === null) return null;
  const v = valeur as Partial<FichierRecu> | undefined;
  if (typeof v !== 'object' || typeof v.nom !== 'string' || typeof v.texte !== 'string') throw new ErreurDuCoffre('interne');
  return { nom: v.nom, texte: v.texte };
}
