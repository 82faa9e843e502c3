// "Établissement": the school's identity, printed at the head of the exported documents.
import { html, type TemplateResult } from 'lit-html';
import { ifDefined } from 'lit-html/directives/if-defined.js';
import { etabDe, saisirEtab, type Etab } from '../modele/identite-etablissement';
import { texte } from '../modele/valeurs';
import type { Contexte } from './contexte';

const CHAMPS: readonly { cle: keyof Etab; label: string; placeholder?: string }[] = [
  { cle: 'nom', label: "Nom de l'établissement", placeholder: 'Lycée …' },
  { cle: 'uai', label: 'Code UAI (RNE)', placeholder: '0000000A' },
  { cle: 'ville', label: 'Ville' },
  { cle: 'academie', label: 'Académie' },
];

export function voletEtablissement(c: Contexte): TemplateResult {
  const etab = etabDe(c.E);
  return html`<section class="panel">
    <h2 tabindex="-1" data-repli-focus>Établissement</h2>
    <div class="grille-champs">
      ${CHAMPS.map(
        (f) => html`<div class="champ">
          <label for=${`etab-${f.cle}`}>${f.label}</label>
          <input type="text" id=${`etab-${f.cle}`} placeholder=${ifDefined(f.placeholder)} .value=${texte(etab[f.cle])}
            @input=${(e: Event) => saisirEtab(c.E, f.cle, (e.target as HTMLInputElement).value)} />
        </div>`,
      )}
    </div>
    <p class="aide">Le nom de l'établissement figure en tête des documents Word et Excel exportés.</p>
  </section>`;
}
