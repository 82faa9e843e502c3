// The sheet editor (tab state "new"): the way back to the list, the line above the stepper, the
// stepper with each step's summary, and the step shown. Steps paint themselves from their own
// modules; going from one to another and saving are etapes.ts's.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import '../editeur.css';
import { etatBrouillon, ligneEtat, resumesEtapes } from '../modele/editeur';
import { texte } from '../modele/valeurs';
import type { Contexte } from './contexte';
import { etapeCompetences } from './etape-competences';
import { etapeEleves } from './etape-eleves';
import { etapeEvaluation } from './etape-evaluation';
import { etapeFormulation } from './etape-formulation';
import { etapeExiste, goStep, NOMS_ETAPES, retourListe } from './etapes';

/** Each step's painter. */
const PEINTRES_ETAPES: Readonly<Record<1 | 2 | 3 | 4, (c: Contexte) => TemplateResult>> = {
  1: etapeEvaluation,
  2: etapeCompetences,
  3: etapeFormulation,
  4: etapeEleves,
};

/** Beside the line above the stepper, while the draft holds what the list lacks. */
function marqueBrouillon(c: Contexte): TemplateResult | typeof nothing {
  const etat = etatBrouillon(c.E);
  if (etat === 'a-jour') return nothing;
  return html`<span class="marque-modifiee" id="ed-marque-modifiee">${etat === 'modifie' ? 'Modifications non enregistrées' : 'Pas encore enregistrée'}</span>`;
}

export function paintEditor(c: Contexte, hote: HTMLElement = document.getElementById('v-new')!): void {
  const E = c.E;
  if (!etapeExiste(c.ui.step)) c.ui.step = 1;
  const resumes = resumesEtapes(E);
  if (c.ui.step === 4 && !E.MOD.eleves) c.ui.step = 3;
  const etapes = ([1, 2, 3, 4] as const).filter((n) => etapeExiste(n) && (n < 4 || !!E.MOD.eleves));
  const peindreEtape = PEINTRES_ETAPES[c.ui.step as 1 | 2 | 3 | 4];
  render(
    html`<div class="editeur">
      <div class="editeur-haut">
        <button type="button" class="btn ghost" id="ed-retour" @click=${() => retourListe(c)}>← Mes évaluations</button>
        <p class="ligne-etat">${ligneEtat(E)}</p>${marqueBrouillon(c)}
      </div>
      <h1 class="titre-vue">${texte(E.F.titre).trim() || 'Sans titre'}</h1>
      <nav class="stepper" aria-label="Étapes de l'évaluation">
        <ol>
          ${etapes.map((n) => html`<li>
            <button type="button" class=${n === c.ui.step ? 'etape actuelle' : 'etape'} id=${`etape-${n}`}
              aria-current=${n === c.ui.step ? 'step' : 'false'} @click=${() => goStep(c, n)}>
              <span class="etape-num" aria-hidden="true">${n}</span>
              <span class="etape-nom">${NOMS_ETAPES[n]}</span>
              <span class="etape-resume">${resumes[n]}</span>
            </button>
          </li>`)}
        </ol>
      </nav>
      <div class="etape-corps">${peindreEtape(c)}</div>
    </div>`,
    hote,
  );
}
