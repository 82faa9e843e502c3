// The page's entry point: brings up the storage, the bridge and the workspace layer.
import { dansLeShell } from './canal';
import { installerFermeture } from './fermeture';
import { MagasinEntrees } from './magasin';
import { installerPont } from './pont';
import { PRODUIT } from './configuration';

/** Work that must finish before the window may close (pending writes). */
const travauxEnCours = new Set<Promise<unknown>>();

export function retarderFermeture(travail: Promise<unknown>): void {
  travauxEnCours.add(travail);
  void travail.catch(() => {}).finally(() => travauxEnCours.delete(travail));
}

async function toutTerminer(): Promise<void> {
  while (travauxEnCours.size) await Promise.allSettled([...travauxEnCours]);
}

export async function demarrer(): Promise<void> {
  const racine = document.documentElement;
  if (!dansLeShell()) {
    // A plain browser: an empty in-memory workspace, lost with the page.
    racine.classList.remove('coffre-ferme');
    await installerPont(new MagasinEntrees({}));
    return;
  }
  // Inside the shell: the in-memory store until the protected vault takes over.
  await installerFermeture(toutTerminer);
  if (navigator.webdriver) {
    // Automation only (the program started with --automation): lets end-to-end tests hold the close sequence.
    (window as unknown as { zelmoTest: unknown }).zelmoTest = { retarderFermeture };
  }
  const magasin = new MagasinEntrees({});
  racine.classList.remove('coffre-ferme');
  await installerPont(magasin);
}

export function signalerEchecDemarrage(erreur: unknown): void {
  const texte = erreur instanceof Error ? erreur.message : String(erreur);
  const ligne = document.createElement('p');
  ligne.setAttribute('role', 'alert');
  ligne.className = 'echec-demarrage';
  ligne.textContent = `${PRODUIT} n'a pas pu démarrer : ${texte}`;
  document.body.prepend(ligne);
}
