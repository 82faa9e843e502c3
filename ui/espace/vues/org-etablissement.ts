// "Établissement": the school's identity, printed at the head of the exported documents.
import { html, type TemplateResult } from 'lit-html';
import { ifDefined } from 'lit-html/directives/if-defined.js';
import { persistData } from '../modele/espace';
import type { Donnees } from '../modele/types';
import { estObjet, texte } from '../modele/valeurs';
import type { Contexte } from './contexte';

type Etab = NonNullable<Donnees['etab']>;

const CHAMPS: readonly { cle: keyof Etab; label: string; placeholder?: string }[] = [
  { cle: 'nom', label: "Nom de l'établissement", placeholder: 'Lycée …' },
  { cle: 'uai', label: 'Code UAI (RNE)', placeholder: '0000000A' },
  { cle: 'ville', label: 'Ville' },
  { cle: 'academie', label: 'Académie' },
];

export function voletEtablissement(c: Contexte): TemplateResult {
  const d = c.E.DATA;
  // Created empty the first time the pane is shown.
  if (!estObjet(d.etab)) {
    d.etab = { nom: '', uai: '', ville: '', academie: '' };
    persistData(c.E);
  }
  const etab = d.etab!;
  return html`<section class="panel">
    <h2 tabindex="-1" data-repli-focus>Établissement</h2>
    <div class="grille-champs">
      ${CHAMPS.map(
        (f) => html`<div class="champ">
          <label for=${`etab-${f.cle}`}>${f.label}</label>
          <input type="text" id=${`etab-${f.cle}`} placeholder=${ifDefined(f.placeholder)} .value=${texte(etab[f.cle])}
            @input=${(e: Event) => {
              etab[f.cle] = (e.target as HTMLInputElement).value;
              persistData(c.E);
            }} />
        </div>`,
      )}
    </div>
    <p class="aide">Le nom de l'établissement figure en tête des documents Word et Excel exportés.</p>
  </section>`;
}
