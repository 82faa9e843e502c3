// The place of "Données des élèves" in Paramètres: its markup only, hidden at first. The newer layer
// shows it (module Élèves on, or students known) and answers its two buttons.
import { html, type TemplateResult } from 'lit-html';

export const AIDE_DONNEES =
  'Avec le module Élèves, ZELMO garde des noms et des résultats d\'élèves. Un élève ou sa famille peut demander à consulter ses données ou à les faire effacer ; une promotion se conserve un temps limité après sa sortie, puis s\'anonymise ou s\'efface.';

export function panneauDonneesEleves(): TemplateResult {
  return html`<section class="panel reglages" id="panneau-donnees-eleves" aria-labelledby="set-donnees" hidden>
    <h2 id="set-donnees">Données des élèves</h2>
    <p class="aide">${AIDE_DONNEES}</p>
    <div class="actions">
      <button type="button" class="btn" id="bouton-donnees-eleve">Données d'un élève…</button>
      <button type="button" class="btn" id="bouton-donnees-promotions">Anonymiser ou effacer des promotions…</button>
    </div>
  </section>`;
}
