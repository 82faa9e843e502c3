// The bar "Constituer" and "Explorer" open with: the "Diplôme" and "Mention" selectors and the
// framework's state badge; choosing a mention makes it the active one.
import { html, type TemplateResult } from 'lit-html';
import { activerMention, groupesDiplomes } from '../modele/mentions';
import { SANS_FILTRE } from '../modele/explorateur';
import { normaliser, texte } from '../modele/valeurs';
import type { Contexte } from './contexte';

/** Makes a diploma (mention) active: the explorer's filter and pivot start again (the diploma column's pivot stays). */
export function activerDiplome(c: Contexte, id: string): void {
  if (!activerMention(c.E, id)) return;
  c.ui.ref.filter = SANS_FILTRE;
  c.ui.ref.piv = c.ui.ref.piv?.kind === 'dip' ? c.ui.ref.piv : null;
  c.ui.arme = null;
  c.peindre();
}

/** The "Diplôme" and "Mention" selectors: choosing either makes that mention active and clears the explorer's filter. */
export function barreMention(c: Contexte, prefixe: string, badge: TemplateResult): TemplateResult {
  const E = c.E;
  const groupes = groupesDiplomes(E.DATA.diplomes);
  const actif = E.DATA.diplomes.find((d) => d.id === E.DATA.activeDiplome) ?? E.DATA.diplomes[0]!;
  const groupe = groupes.find((g) => g.includes(actif)) ?? groupes[0]!;
  const choisir = (id: string) => activerDiplome(c, id);
  return html`<div class="ligne-champs barre-mention">
    <div class="champ">
      <label for=${`${prefixe}-diplome`}>Diplôme</label>
      <select id=${`${prefixe}-diplome`} @change=${(e: Event) => {
        const cle = (e.target as HTMLSelectElement).value;
        choisir(groupes.find((g) => normaliser(g[0]!.nom) === cle)?.[0]?.id ?? '');
      }}>
        ${groupes.map((g) => html`<option value=${normaliser(g[0]!.nom)} .selected=${g === groupe}>${texte(g[0]!.nom) || 'Sans nom'}</option>`)}
      </select>
    </div>
    <div class="champ">
      <label for=${`${prefixe}-mention`}>Mention</label>
      <select id=${`${prefixe}-mention`} @change=${(e: Event) => choisir((e.target as HTMLSelectElement).value)}>
        ${groupe.map((d) => html`<option value=${d.id} .selected=${d.id === actif.id}>${texte(d.mention).trim() || 'sans mention'}</option>`)}
      </select>
    </div>
    ${badge}
  </div>`;
}
