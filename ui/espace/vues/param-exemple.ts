// The pane "Exemple" of Paramètres, and the loading of the example that it shares with the empty
// list ("charge un exemple"). A loading is signalled on the bridge ("exemple-charge"), and the
// pane's slot "volet-exemple" holds the additions' buttons after "Charger un exemple".
import { html, type TemplateResult } from 'lit-html';
import { texteExempleCharge } from '../modele/exemple/bilan';
import { loadDemo } from '../modele/exemple/chargement';
import { emplacement } from './ajouts';
import type { Contexte } from './contexte';

export const AIDE_EXEMPLE = 'Remplit une évaluation complète (semestre, livrables, compétences, regroupements, deux promotions et leurs élèves, résultats déjà saisis) pour voir l\'application en situation, et ajoute trois évaluations dans « Mes évaluations ». L\'évaluation en cours est remplacée.';
export const INDICE_EXEMPLE = 'Données fictives : un rendu intermédiaire de projet en DN MADE 2 Objet, et une fiche de lecture en DN MADE 1.';

/**
 * Loads the example, then shows the list with the editor prepared on step 4 (the promotion's grid,
 * or the per-student sheet on a phone), reports what was loaded and tells the additions.
 */
export function chargerExemple(c: Contexte): void {
  const bilan = loadDemo(c.E);
  if (bilan.brouillonRemplace) {
    c.ui.step = 4;
    c.ui.emode = c.DEVICE.phone ? 'fiche' : 'grille';
    c.ui.eleve = null;
    c.ui.sel = new Set();
  }
  c.afficher('saved');
  c.rapport(texteExempleCharge(bilan));
  c.extensions?.signaler('exemple-charge');
}

export function panneauExemple(c: Contexte): TemplateResult {
  return html`<section class="panel reglages" aria-labelledby="set-exemple">
    <h2 id="set-exemple">Exemple</h2>
    <p class="aide" id="exemple-aide">${AIDE_EXEMPLE}</p>
    <p class="discret">${INDICE_EXEMPLE}</p>
    <div class="actions">
      <button type="button" class="btn" id="bDemo" aria-describedby="exemple-aide" @click=${() => chargerExemple(c)}>Charger un exemple</button>${emplacement(c, 'volet-exemple')}
    </div>
  </section>`;
}
