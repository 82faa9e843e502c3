// The pane "Données des élèves" of Paramètres: its heading and help. Its buttons are the additions'
// (the slot "volet-donnees-eleves": one student's data, the promotions' retention), and the pane
// shows only while one of them does (module Élèves on, or students known).
import { html, type TemplateResult } from 'lit-html';
import { actionsVisibles, boutonsAjoutes } from './ajouts';
import type { Contexte } from './contexte';

export const AIDE_DONNEES =
  'Avec le module Élèves, ZELMO garde des noms et des résultats d\'élèves. Un élève ou sa famille peut demander à consulter ses données ou à les faire effacer ; une promotion se conserve un temps limité après sa sortie, puis s\'anonymise ou s\'efface.';

export function panneauDonneesEleves(c: Contexte): TemplateResult {
  const actions = actionsVisibles(c, 'volet-donnees-eleves');
  return html`<section class="panel reglages" id="panneau-donnees-eleves" aria-labelledby="set-donnees" ?hidden=${!actions.length}>
    <h2 id="set-donnees">Données des élèves</h2>
    <p class="aide">${AIDE_DONNEES}</p>
    <div class="actions">${boutonsAjoutes(actions)}</div>
  </section>`;
}
