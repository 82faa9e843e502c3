// The editor's steps as the steps themselves use them: their names, going to one (`goStep`),
// saving ("Enregistrer", "Enregistrer l'évaluation") and the buttons under each step. The editor
// (editeur.ts) paints the step shown with its own module.
import { html, nothing, type TemplateResult } from 'lit-html';
import { borneEtape, rapportEnregistrement, saveFiche } from '../modele/editeur';
import type { Contexte } from './contexte';

/** The four steps' names; the fourth (results) only with the module Élèves. */
export const NOMS_ETAPES: Readonly<Record<1 | 2 | 3 | 4, string>> = {
  1: "L'évaluation",
  2: 'Compétences',
  3: 'Formulation',
  4: 'Élèves',
};

export function etapeExiste(n: number): n is 1 | 2 | 3 | 4 {
  return n >= 1 && n <= 4;
}

/** Goes to a step (within the limits of the modules); step 3 starts with no line ticked. Scrolls up, focus on the step's title. */
export function goStep(c: Contexte, n: number): void {
  const etape = borneEtape(n, !!c.E.MOD.eleves);
  if (etape === 3) c.ui.sel.clear();
  c.ui.step = etape;
  c.ui.arme = null;
  c.peindre();
  window.scrollTo(0, 0);
  document.getElementById('etape-titre')?.focus();
}

/** Back to the list, the focus on the sheet's row (where its exports and results are reached from) once it is saved. */
export function retourListe(c: Contexte): void {
  c.afficher('saved');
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
      ? html`<button type="button" class="btn ghost" id="etape-precedente" @click=${() => goStep(c, avant)}>← ${NOMS_ETAPES[avant]}</button>`
      : nothing}
    <button type="button" class="btn primary" id="etape-enregistrer" @click=${() => enregistrer(c)}>${boutonEnregistrer}</button>
    ${etapeExiste(apres) && apres === borneEtape(apres, !!c.E.MOD.eleves)
      ? html`<button type="button" class="btn" id="etape-suivante" @click=${() => goStep(c, apres)}>${NOMS_ETAPES[apres]} →</button>`
      : nothing}
  </div>`;
}
