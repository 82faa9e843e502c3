// The close sequence: the shell tells the page that the user asked to close the window; the page
// finishes its pending writes, then asks the shell to destroy the window.
import { plateforme } from './canal';

export const EVENEMENT_FERMETURE = 'fermeture-demandee';
/** The DOM event the shell dispatches on the window. */
export const EVENEMENT_DOM_FERMETURE = `zelmo:${EVENEMENT_FERMETURE}`;

export async function installerFermeture(vider: () => Promise<unknown>): Promise<void> {
  let enCours = false;
  window.addEventListener(EVENEMENT_DOM_FERMETURE, () => {
    if (enCours) return;
    enCours = true;
    void (async () => {
      try {
        await vider();
      } catch {
        // The window closes whether the write succeeded or not.
      }
      try {
        await plateforme.detruireFenetre();
      } finally {
        enCours = false;
      }
    })();
  });
  await plateforme.ecouterFenetre(EVENEMENT_FERMETURE);
}
