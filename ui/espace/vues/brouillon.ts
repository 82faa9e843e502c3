// The draft's unsaved work, never dropped without a word: the question asked before an action
// replaces it ("Enregistrer", "Ne pas enregistrer", "Rester"), and the notice of "Mes évaluations"
// that leads back to it (also at the next start, the draft being kept in the vault).
import { html, nothing, type TemplateResult } from 'lit-html';
import { ouvrirDialogue, type Dialogue } from '../../socle/dialogue';
import { etatBrouillon, rapportEnregistrement, saveFiche, type EtatBrouillon } from '../modele/editeur';
import { texte } from '../modele/valeurs';
import type { Contexte } from './contexte';

const titreBrouillon = (c: Contexte) => texte(c.E.F.titre).trim() || 'Sans titre';

/** What the question and the notice say of the draft. */
export function texteBrouillon(etat: Exclude<EtatBrouillon, 'a-jour'>, titre: string): string {
  return etat === 'modifie'
    ? `« ${titre} » a des modifications qui ne sont pas enregistrées dans « Mes évaluations ».`
    : `La nouvelle évaluation « ${titre} » n'est pas encore enregistrée dans « Mes évaluations ».`;
}

/**
 * Runs `suite`, which replaces the draft, at once when the draft holds nothing unsaved; otherwise
 * after asking: "Enregistrer" (the default) saves it first, "Ne pas enregistrer" goes on without,
 * "Rester" (or Escape) does nothing. Returns the dialog when one was opened.
 */
export function avantDeRemplacer(c: Contexte, suite: () => void): Dialogue | null {
  const etat = etatBrouillon(c.E);
  if (etat === 'a-jour') {
    suite();
    return null;
  }
  const repondre = (enregistrer: boolean) => () => {
    d.fermer();
    if (enregistrer) {
      const maj = saveFiche(c.E);
      c.rapport(rapportEnregistrement(c.ui.step, maj));
    }
    suite();
  };
  const d = ouvrirDialogue(
    etat === 'modifie' ? 'Modifications non enregistrées' : 'Évaluation non enregistrée',
    html`<p>${texteBrouillon(etat, titreBrouillon(c))}</p>
      <p>Les enregistrer avant de continuer ?</p>
      <div class="echange-actions">
        <button type="button" class="btn primary" id="brouillon-enregistrer" @click=${repondre(true)}>Enregistrer</button>
        <button type="button" class="btn" id="brouillon-abandonner" @click=${repondre(false)}>Ne pas enregistrer</button>
        <button type="button" class="btn ghost" id="brouillon-rester" @click=${() => d.fermer()}>Rester</button>
      </div>`,
  );
  // Saving is the answer that loses nothing: it has the focus, Enter takes it.
  d.boite.querySelector<HTMLElement>('#brouillon-enregistrer')!.focus();
  return d;
}

/**
 * The notice above the list while the draft holds unsaved work (nothing otherwise): what it is, the
 * way back to it, and saving it from here.
 */
export function noticeBrouillon(c: Contexte, reprendre: () => void): TemplateResult | typeof nothing {
  const etat = etatBrouillon(c.E);
  if (etat === 'a-jour') return nothing;
  return html`<div class="notice-brouillon" role="group" aria-labelledby="notice-brouillon-texte">
    <p id="notice-brouillon-texte">${texteBrouillon(etat, titreBrouillon(c))}</p>
    <button type="button" class="btn primary" id="brouillon-reprendre" @click=${reprendre}>Reprendre les modifications</button>
    <button type="button" class="btn ghost" id="brouillon-enregistrer-liste" @click=${() => {
      const maj = saveFiche(c.E);
      c.peindre();
      c.rapport(maj ? 'Évaluation mise à jour.' : 'Évaluation enregistrée dans « Mes évaluations ».');
      document.getElementById(`fiche-${c.E.F.id}`)?.focus();
    }}>Enregistrer</button>
  </div>`;
}
