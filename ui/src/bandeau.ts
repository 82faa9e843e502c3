// The banner that reports changes not yet written to the vault.
import { messageErreur } from './client-coffre';
import type { CompteRendu } from './enregistreur';

export function afficherBandeauEnregistrement(compteRendu: CompteRendu): void {
  let bandeau = document.querySelector<HTMLDivElement>('.bandeau-enregistrement');
  if (compteRendu.reussi) {
    bandeau?.remove();
    return;
  }
  if (!bandeau) {
    bandeau = document.createElement('div');
    bandeau.className = 'bandeau-enregistrement';
    bandeau.setAttribute('role', 'alert');
    document.body.prepend(bandeau);
  }
  bandeau.textContent = `Vos dernières modifications ne sont pas enregistrées. ${messageErreur(compteRendu.erreur)}`;
}
