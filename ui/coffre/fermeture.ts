// The close sequence: the shell tells the page that the user asked to close the window; the page
// finishes its pending writes, then asks the shell to destroy the window.
import { html, type TemplateResult } from 'lit-html';
import { plateforme } from '../socle/canal';
import { messageErreur } from './client-coffre';
import { ouvrirDialogue } from '../socle/dialogue';

export const EVENEMENT_FERMETURE = 'fermeture-demandee';
/** The DOM event the shell dispatches on the window. */
export const EVENEMENT_DOM_FERMETURE = `zelmo:${EVENEMENT_FERMETURE}`;

/** Questions asked before the window may close; any answer false keeps it open. */
const gardes = new Set<() => Promise<boolean>>();

/** Asks `garde` at every close request until the returned function is called. */
export function garderFermeture(garde: () => Promise<boolean>): () => void {
  gardes.add(garde);
  return () => gardes.delete(garde);
}

/** Work the close waits for before flushing (a password change under way). */
const travauxEnCours = new Set<Promise<unknown>>();

export function retarderFermeture(travail: Promise<unknown>): void {
  travauxEnCours.add(travail);
  void travail.catch(() => {}).finally(() => travauxEnCours.delete(travail));
}

async function travauxTermines(): Promise<void> {
  while (travauxEnCours.size) await Promise.allSettled([...travauxEnCours]);
}

/**
 * At each close request: the questions first, then the work under way, then `terminer`, which
 * flushes pending writes and answers whether the window may close. The window closes once it
 * answers true; on false it stays (the user chose to keep it open).
 */
export async function installerFermeture(terminer: () => Promise<boolean>): Promise<void> {
  let enCours = false;
  window.addEventListener(EVENEMENT_DOM_FERMETURE, () => {
    if (enCours) return;
    enCours = true;
    void (async () => {
      let fermer = true;
      try {
        for (const garde of [...gardes]) if (fermer) fermer = await garde();
        if (fermer) {
          await travauxTermines();
          fermer = await terminer();
        }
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

/** A question before closing, "stay" being the default (focused, and Escape). Resolves true to close. */
function demanderAvantFermeture(titre: string, texte: TemplateResult, fermer: string, rester: string): Promise<boolean> {
  return new Promise((resoudre) => {
    let choix = false;
    const d = ouvrirDialogue(
      titre,
      html`${texte}
        <div class="echange-actions">
          <button type="button" class="btn ghost" data-role="fermer">${fermer}</button>
          <button type="button" class="btn primary" data-role="rester">${rester}</button>
        </div>`,
      () => resoudre(choix),
    );
    const boutonRester = d.boite.querySelector<HTMLButtonElement>('[data-role=rester]')!;
    boutonRester.addEventListener('click', () => d.fermer());
    d.boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => {
      choix = true;
      d.fermer();
    });
    boutonRester.focus();
  });
}

/**
 * Asked when the last write failed as the window closes: closing now would lose the changes kept
 * in memory, so the user decides. Resolves true to close anyway.
 */
export function confirmerFermetureSansEnregistrer(erreur: unknown): Promise<boolean> {
  return demanderAvantFermeture(
    'Modifications non enregistrées',
    html`<p>Vos dernières modifications n'ont pas pu être enregistrées : ${messageErreur(erreur)}</p>
      <p>Si vous fermez ZELMO maintenant, elles seront perdues.</p>`,
    'Fermer sans enregistrer',
    'Rester dans ZELMO',
  );
}

/** Asked when the window closes while the recovery code, shown only once, is on screen. */
export function confirmerFermetureCodeSecours(): Promise<boolean> {
  return demanderAvantFermeture(
    'Fermer ZELMO ?',
    html`<p>Votre code de secours ne sera plus affiché.</p>
      <p>Sans lui, un mot de passe oublié rendrait vos données définitivement illisibles.</p>`,
    'Fermer quand même',
    'Rester',
  );
}
