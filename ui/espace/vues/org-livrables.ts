// "Livrables": the deliverables offered at step 1 of an evaluation, with their nature.
import { html, type TemplateResult } from 'lit-html';
import { ajouterLivrable, listeOrigine, modifierLivrable, NATURES, supprimerLivrable } from '../modele/livrables';
import { texte } from '../modele/valeurs';
import { delBtn } from './armement';
import type { Contexte } from './contexte';

export function voletLivrables(c: Contexte): TemplateResult {
  const E = c.E;
  const livrables = E.DATA.livrables;
  const champ = (i: number, cle: 'nom' | 'type') => (e: Event) => modifierLivrable(E, i, cle, (e.target as HTMLInputElement).value);
  return html`<section class="panel">
    <h2 tabindex="-1" data-repli-focus>Livrables</h2>
    <datalist id="natures-livrable">${NATURES.map((n) => html`<option value=${n}></option>`)}</datalist>
    <table class="table-org">
      <thead><tr><th scope="col">Nom</th><th scope="col">Nature</th><th scope="col"><span class="invisible">Suppression</span></th></tr></thead>
      <tbody>
        ${livrables.map((l, i) => html`<tr>
          <td><input type="text" id=${`liv-nom-${i}`} aria-label="Nom" .value=${texte(l.nom)} @input=${champ(i, 'nom')} /></td>
          <td><input type="text" id=${`liv-type-${i}`} aria-label="Nature" list="natures-livrable" placeholder="Écrit, oral, plastique…"
            .value=${texte(l.type)} @input=${champ(i, 'type')} /></td>
          <td>${delBtn(c, {
            cle: `liv-${i}`,
            texte: 'Supprimer',
            quoi: `le livrable « ${texte(l.nom).trim() || 'sans nom'} »`,
            agir: () => {
              const parti = supprimerLivrable(E, i);
              c.peindre();
              if (parti) c.rapport(`Supprimé : ${texte(parti.nom).trim() || 'livrable sans nom'}.`);
            },
          })}</td>
        </tr>`)}
      </tbody>
    </table>
    <div class="actions">
      <button type="button" class="btn" id="liv-ajouter" @click=${() => {
        ajouterLivrable(E);
        c.peindre();
        document.getElementById(`liv-nom-${E.DATA.livrables.length - 1}`)?.focus();
      }}>+ Ajouter</button>
      ${delBtn(c, {
        cle: 'liv-origine',
        texte: "Liste d'origine",
        quoi: '',
        nom: "Liste d'origine : rétablir les dix livrables par défaut",
        confirmation: "Confirmer : remplacer la liste des livrables par la liste d'origine",
        classe: 'btn',
        agir: () => {
          c.rapport(listeOrigine(E));
          c.peindre();
        },
      })}
    </div>
    <p class="aide">Proposés à l'étape 1 de l'évaluation ; un livrable hors liste s'ajoute ici automatiquement.</p>
  </section>`;
}
