// The "Échelle" group of step 1: the sheet's scale chosen among the active ones (its own kept even
// when deactivated), locked once levels are entered, its labels as numbered pills. The group is
// left out when there is nothing to choose.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { AIDE_ECHELLE, AIDE_ECHELLE_VERROU, choisirEchelle, choixEchelles } from '../modele/echelles';
import { modifierBrouillonSi } from '../modele/espace';
import { ajusterEchelleFiche } from '../modele/etape-evaluation';
import { niveauxDejaSaisis } from '../modele/resultats';
import type { Contexte } from './contexte';

const AIDE = 'L\'échelle donne les niveaux de la jauge d\'évaluation, à l\'écran comme dans le Word et l\'Excel. Une nouvelle évaluation prend l\'échelle par défaut ; la liste propose toutes les échelles activées dans Paramètres › Échelles d\'évaluation.';

export function groupeEchelle(c: Contexte): TemplateResult | typeof nothing {
  const E = c.E;
  const f = E.F;
  const verrou = niveauxDejaSaisis(f);
  ajusterEchelleFiche(E);
  const choix = choixEchelles(E.ECH, f.preset);
  if (choix.length <= 1) return nothing;
  return html`<div class="groupe-champ" role="group" aria-labelledby="ed-echelle-titre">
    <h4 id="ed-echelle-titre">Échelle</h4>
    <p class="aide-champ">${AIDE}</p>
    <select id="ed-echelle" aria-labelledby="ed-echelle-titre" aria-describedby="ed-echelle-aide" ?disabled=${verrou}
      @change=${(e: Event) => {
        modifierBrouillonSi(E, (x) => choisirEchelle(x, E.ECH, (e.target as HTMLSelectElement).value, niveauxDejaSaisis(x)));
        c.peindre();
      }}>
      ${choix.map((o) => html`<option value=${o.cle} .selected=${live(o.cle === f.preset)}>${o.libelle}</option>`)}
    </select>
    <p class="aide-champ" id="ed-echelle-aide">${verrou ? AIDE_ECHELLE_VERROU : AIDE_ECHELLE}</p>
    <ol class="choix-puces niveaux-fiche" aria-label="Niveaux de l'échelle">
      ${f.niveaux.map((l, i) => html`<li class="puce-choix">${`${i + 1}. ${l}`}</li>`)}
    </ol>
  </div>`;
}
