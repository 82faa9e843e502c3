// Exchange files on disk, through the shell: writing one (plain, or sealed under the sender's
// password) and opening a received one (the open dialog, then its password when sealed). The
// file's content and its reading are fichier-echange.ts's.
import { enregistrerFichierProtege, ouvrirFichierEchange } from '../coffre/client-coffre';
import { invoquerBrut } from '../socle/canal';
import {
  estFichierProtege, lireFichierEchange, NOM_FICHIER_ECHANGE, texteFichierEchange, type CodeLecture, type FichierEchange,
} from './fichier-echange';

/**
 * Writes the file: plain through the document save (a failure there is a French sentence), or,
 * with students, sealed under the sender's password. False when the user dismissed the dialog.
 */
export async function ecrireFichierEchange(fichier: FichierEchange, motDePasse: string | null): Promise<boolean> {
  const texte = texteFichierEchange(fichier);
  if (motDePasse === null) {
    return (await invoquerBrut<boolean>('enregistrer_fichier', new TextEncoder().encode(texte), NOM_FICHIER_ECHANGE)) === true;
  }
  return enregistrerFichierProtege(NOM_FICHIER_ECHANGE, texte, motDePasse);
}

/**
 * Opens a received file: the open dialog, then, for a sealed file, the password asked through
 * `demanderMotDePasse` (which opens the text itself, or answers null when the user gives up).
 * Null when the user cancelled; else the file or its reading code. Command failures reject with
 * an ErreurDuCoffre.
 */
export async function ouvrirFichierRecu(
  demanderMotDePasse: (texteProtege: string) => Promise<string | null>,
  ouvrir: () => Promise<string | null> = ouvrirFichierEchange,
): Promise<FichierEchange | CodeLecture | null> {
  let texte = await ouvrir();
  if (texte === null) return null;
  const protege = estFichierProtege(texte);
  if (protege) {
    texte = await demanderMotDePasse(texte);
    if (texte === null) return null;
  }
  return lireFichierEchange(texte, protege);
}
