// The announcement shown after a document was saved, with a button that opens it.
import { html, render } from 'lit-html';
import { annoncer } from '../socle/annonceur';
import { invoquer } from '../socle/canal';

export const DUREE_ANNONCE = 20_000;
export const AVERTISSEMENT_ELEVES =
  "Ce document contient des noms et des résultats d'élèves et n'est pas protégé par mot de passe : rangez-le, partagez-le et supprimez-le avec le même soin qu'un relevé de notes.";

/** Opens the last saved document with its associated application; failures are French sentences. */
export function ouvrirDernierExport(): Promise<null> {
  return invoquer<null>('ouvrir_dernier_export');
}

/**
 * An announcement about students' data stays until closed: it takes the focus (it is far down the
 * page's order, after the whole list), and closing it gives the focus back to where it was.
 */
export function annoncerDocument(nomFichier: string, eleves: boolean): void {
  document.querySelector('.annonce-export')?.remove();
  const precedent = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const annonce = document.createElement('div');
  annonce.className = 'annonce-export';
  render(
    html`<p data-role="message">Document enregistré : ${nomFichier}</p>
      <p class="annonce-export-avertissement" ?hidden=${!eleves}>${AVERTISSEMENT_ELEVES}</p>
      <div class="annonce-actions">
        <button type="button" class="btn ghost" data-role="fermer">Fermer</button>
        <button type="button" class="btn primary" data-role="ouvrir">Ouvrir le document</button>
      </div>`,
    annonce,
  );
  document.body.append(annonce);
  // Read through the page's lasting live region: a box added with its text is not announced.
  annoncer(eleves ? `Document enregistré : ${nomFichier}. ${AVERTISSEMENT_ELEVES}` : `Document enregistré : ${nomFichier}`);

  let minuterie: ReturnType<typeof setTimeout> | undefined;
  if (!eleves) minuterie = setTimeout(() => annonce.remove(), DUREE_ANNONCE);
  const retirer = () => {
    const avait = annonce.contains(document.activeElement);
    annonce.remove();
    if (avait && precedent?.isConnected) precedent.focus();
  };
  const fermer = () => {
    clearTimeout(minuterie);
    retirer();
  };
  annonce.querySelector('[data-role=fermer]')!.addEventListener('click', fermer);
  annonce.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    fermer();
  });
  const ouvrir = annonce.querySelector<HTMLButtonElement>('[data-role=ouvrir]')!;
  if (eleves) ouvrir.focus();
  ouvrir.addEventListener('click', async () => {
    if (ouvrir.disabled) return;
    ouvrir.disabled = true; // one opening request at a time
    clearTimeout(minuterie);
    try {
      await ouvrirDernierExport();
      retirer();
    } catch {
      const echec = `Le document est bien enregistré (${nomFichier}), mais aucun logiciel n'a pu l'ouvrir. Ouvrez-le depuis son dossier.`;
      annonce.querySelector('[data-role=message]')!.textContent = echec;
      annoncer(echec);
      if (document.activeElement === ouvrir) annonce.querySelector<HTMLElement>('[data-role=fermer]')!.focus();
      ouvrir.remove();
    } finally {
      ouvrir.disabled = false;
    }
  });
}
