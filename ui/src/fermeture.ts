// The close sequence: the shell tells the page that the user asked to close the window; the page
// finishes its pending writes, then asks the shell to destroy the window.
import { html } from 'lit-html';
import { plateforme } from './canal';
import { messageErreur } from './client-coffre';
import { ouvrirDialogue } from './dialogue';

export const EVENEMENT_FERMETURE = 'fermeture-demandee';
/** The DOM event the shell dispatches on the window. */
export const EVENEMENT_DOM_FERMETURE = `zelmo:${EVENEMENT_FERMETURE}`;

/**
 * `terminer` flushes pending work and answers whether the window may close. The window closes
 * once it answers true; on false it stays (the user chose to keep it open).
 */
export async function installerFermeture(terminer: () => Promise<boolean>): Promise<void> {
  let enCours = false;
  window.addEventListener(EVENEMENT_DOM_FERMETURE, () => {
    if (enCours) return;
    enCours = true;
    void (async () => {
      let fermer = true;
      try {
        fermer = await terminer();
      } catch {
        // A flush that throws must not keep the window open for ever.
      }
      try {
        // Staying open answers the request: listening again tells the shell so.
        if (fermer) await plateforme.detruireFenetre();
        else await plateforme.ecouterFenetre(EVENEMENT_FERMETURE);
      } finally {
        enCours = false;
      }
    })();
  });
  await plateforme.ecouterFenetre(EVENEMENT_FERMETURE);
}

/**
 * Asked when the last write failed as the window closes: closing now would lose the changes kept
 * in memory, so the user decides. Resolves true to close anyway.
 */
export function confirmerFermetureSansEnregistrer(erreur: unknown): Promise<boolean> {
  return new Promise((resoudre) => {
    let choix = false;
    const d = ouvrirDialogue(
      'Modifications non enregistrées',
      html`<p>Vos dernières modifications n'ont pas pu être enregistrées : ${messageErreur(erreur)}</p>
        <p>Si vous fermez ZELMO maintenant, elles seront perdues.</p>
        <div class="echange-actions">
          <button type="button" class="btn ghost" data-role="fermer">Fermer sans enregistrer</button>
          <button type="button" class="btn primary" data-role="rester">Rester dans ZELMO</button>
        </div>`,
      () => resoudre(choix),
    );
    d.boite.querySelector('[data-role=rester]')!.addEventListener('click', () => d.fermer());
    d.boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => {
      choix = true;
      d.fermer();
    });
    d.boite.querySelector<HTMLButtonElement>('[data-role=rester]')!.focus();
  });
}
