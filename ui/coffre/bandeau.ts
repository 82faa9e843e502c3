// The banner that reports changes not yet written to the vault. It lies along the top edge of the
// window; while it shows, its height is kept free at the top of the page, of the sticky header and
// of the dialogs' backdrop (`--hauteur-bandeau` on the root, with the class `bandeau-visible`).
import { messageErreur } from './client-coffre';
import type { CompteRendu } from './enregistreur';

let observateur: ResizeObserver | null = null;

function reserverPlace(bandeau: HTMLElement | null): void {
  const racine = document.documentElement;
  if (!bandeau) {
    racine.classList.remove('bandeau-visible');
    racine.style.removeProperty('--hauteur-bandeau');
    return;
  }
  racine.style.setProperty('--hauteur-bandeau', `${bandeau.offsetHeight}px`);
  racine.classList.add('bandeau-visible');
}

export function afficherBandeauEnregistrement(compteRendu: CompteRendu): void {
  let bandeau = document.querySelector<HTMLDivElement>('.bandeau-enregistrement');
  if (compteRendu.reussi) {
    observateur?.disconnect();
    observateur = null;
    bandeau?.remove();
    reserverPlace(null);
    return;
  }
  if (!bandeau) {
    bandeau = document.createElement('div');
    bandeau.className = 'bandeau-enregistrement';
    bandeau.setAttribute('role', 'alert');
    document.body.prepend(bandeau);
    // The text wraps differently as the window is resized: follow its height.
    if (typeof ResizeObserver !== 'undefined') {
      const suivi = bandeau;
      observateur = new ResizeObserver(() => reserverPlace(suivi.isConnected ? suivi : null));
      observateur.observe(bandeau);
    }
  }
  bandeau.textContent = `Vos dernières modifications ne sont pas enregistrées. ${messageErreur(compteRendu.erreur)}`;
  reserverPlace(bandeau);
}
