// "Enseignants": the teachers offered at step 1 of an evaluation, and "C'est moi", the user among
// them ("Personne" when the user is none of them).
import { html, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { ajouterEnseignant, choisirMoi, renommerEnseignant, supprimerEnseignant } from '../modele/enseignants';
import type { Enseignant } from '../modele/types';
import { objets, texte } from '../modele/valeurs';
import { delBtn } from './armement';
import type { Contexte } from './contexte';

export function voletEnseignants(c: Contexte): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const enseignants = objets<Enseignant>(d.enseignants);
  const moi = enseignants.some((t) => t.id === d.moi) ? d.moi : '';
  const choisir = (id: string) => {
    c.rapport(choisirMoi(E, id));
    c.peindre();
  };
  return html`<section class="panel">
    <h2 tabindex="-1" data-repli-focus>Enseignants</h2>
    <table class="table-org">
      <thead>
        <tr><th scope="col">C'est moi</th><th scope="col">Prénom et nom</th><th scope="col"><span class="invisible">Suppression</span></th></tr>
      </thead>
      <tbody>
        <tr class="ligne-personne">
          <td>
            <input type="radio" name="moi" id="moi-personne" value="" .checked=${moi === ''} @change=${() => choisir('')} />
            <label for="moi-personne">Personne</label>
          </td>
          <td colspan="2" class="discret">Aucun des enseignants ci-dessous n'est l'utilisateur de ZELMO.</td>
        </tr>
        ${repeat(enseignants, (t) => t.id, (t) => html`<tr>
          <td>
            <input type="radio" name="moi" id=${`moi-${t.id}`} value=${t.id} .checked=${moi === t.id}
              aria-labelledby=${`moi-l-${t.id} ens-nom-${t.id}`} @change=${() => choisir(t.id)} />
            <label id=${`moi-l-${t.id}`} for=${`moi-${t.id}`}>C'est moi</label>
          </td>
          <td>
            <input type="text" id=${`ens-nom-${t.id}`} aria-label="Prénom et nom" placeholder="Camille Martin" .value=${texte(t.nom)}
              @input=${(e: Event) => renommerEnseignant(E, t.id, (e.target as HTMLInputElement).value)} />
          </td>
          <td>${delBtn(c, {
            cle: `ens-${t.id}`,
            texte: 'Supprimer',
            quoi: `l'enseignant « ${texte(t.nom).trim() || 'sans nom'} »`,
            agir: () => {
              supprimerEnseignant(E, t.id);
              c.peindre();
              c.rapport(`Supprimé : ${texte(t.nom).trim() || 'enseignant sans nom'}.`);
            },
          })}</td>
        </tr>`)}
      </tbody>
    </table>
    <div class="actions">
      <button type="button" class="btn" id="ens-ajouter" @click=${() => {
        const t = ajouterEnseignant(E);
        c.peindre();
        document.getElementById(`ens-nom-${t.id}`)?.focus();
      }}>+ Ajouter</button>
    </div>
    <p class="aide">Proposés dans le champ « Enseignant·es » de l'étape 1. « C'est moi » désigne l'utilisateur de ZELMO : sa répartition de service cadre la page Progression, et il est coché d'office dans une nouvelle évaluation.</p>
  </section>`;
}
