// The sheet editor (tab state "new"): the way back to the list, the line above the stepper, the
// stepper with each step's summary, and the step shown (`goStep`). Steps paint themselves from
// their own modules.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import '../editeur.css';
import { borneEtape, etatBrouillon, ligneEtat, rapportEnregistrement, resumesEtapes, saveFiche } from '../modele/editeur';
import { texte } from '../modele/valeurs';
import { afficherOnglet } from './cadre';
import type { Contexte } from './contexte';
import { etapeCompetences } from './etape-competences';
import { etapeEleves } from './etape-eleves';
import { etapeEvaluation } from './etape-evaluation';
import { etapeFormulation } from './etape-formulation';

interface Etape { nom: string; peindre?: (c: Contexte) => TemplateResult }

/** The four steps; the fourth (results) only with the module Élèves. */
export const ETAPES: Readonly<Record<1 | 2 | 3 | 4, Etape>> = {
  1: { nom: "L'évaluation", peindre: etapeEvaluation },
  2: { nom: 'Compétences', peindre: etapeCompetences },
  3: { nom: 'Formulation', peindre: etapeFormulation },
  4: { nom: 'Élèves', peindre: etapeEleves },
};

function etapeExiste(n: number): n is 1 | 2 | 3 | 4 {
  return n >= 1 && n <= 4 && !!ETAPES[n as 1 | 2 | 3 | 4].peindre;
}

/** Goes to a step (within the limits of the modules); step 3 starts with no line ticked. Scrolls up, focus on the step's title. */
export function goStep(c: Contexte, n: number): void {
  let etape = borneEtape(n, !!c.E.MOD.eleves);
  while (!etapeExiste(etape)) etape--;
  if (etape === 3) c.ui.sel.clear();
  c.ui.step = etape;
  c.ui.arme = null;
  c.peindre();
  window.scrollTo(0, 0);
  document.getElementById('etape-titre')?.focus();
}

/** Back to the list, the focus on the sheet's row (where its exports and results are reached from) once it is saved. */
function retourListe(c: Contexte): void {
  afficherOnglet(c, 'saved');
  document.getElementById(`fiche-${c.E.F.id}`)?.focus();
}

/** "Enregistrer" (steps 1 and 2) and "Enregistrer l'évaluation" (step 3, which then shows the list). */
export function enregistrer(c: Contexte): void {
  const maj = saveFiche(c.E);
  const etape = c.ui.step;
  if (etape === 3) retourListe(c);
  else c.peindre();
  c.rapport(rapportEnregistrement(etape, maj));
}

/** The "←" / "→" buttons and the save button under a step. */
export function piedEtape(c: Contexte, boutonEnregistrer: string): TemplateResult {
  const n = c.ui.step;
  const avant = n - 1;
  const apres = n + 1;
  return html`<div class="pied-etape">
    ${etapeExiste(avant)
      ? html`<button type="button" class="btn ghost" id="etape-precedente" @click=${() => goStep(c, avant)}>← ${ETAPES[avant].nom}</button>`
      : nothing}
    <button type="button" class="btn primary" id="etape-enregistrer" @click=${() => enregistrer(c)}>${boutonEnregistrer}</button>
    ${etapeExiste(apres) && apres === borneEtape(apres, !!c.E.MOD.eleves)
      ? html`<button type="button" class="btn" id="etape-suivante" @click=${() => goStep(c, apres)}>${ETAPES[apres].nom} →</button>`
      : nothing}
  </div>`;
}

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
  const etape = ETAPES[c.ui.step as 1 | 2 | 3 | 4];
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
              <span class="etape-nom">${ETAPES[n].nom}</span>
              <span class="etape-resume">${resumes[n]}</span>
            </button>
          </li>`)}
        </ol>
      </nav>
      <div class="etape-corps">${etape.peindre!(c)}</div>
    </div>`,
    hote,
  );
}
