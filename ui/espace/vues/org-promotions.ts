// "Promotions": each cohort with its diploma and mention, start year, computed name and state this
// school year; with the module Élèves, its student list unfolds (rename, move to another
// promotion keeping the id, remove, add many names at once).
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { asCourante, diplomeDe, dipDuree, dipLabel, etatPromoAt, promoShort } from '../modele/etablissement';
import {
  ajouterEleves, avertissementSuppressionPromotion, changerDebutPromo, changerDiplomePromo, DEBUT_MAX, DEBUT_MIN, deplacerEleve, nouvellePromotion,
  promosTriees, renommerEleve, retablirPromotion, retirerEleve, supprimerPromotion,
} from '../modele/gestion-promotions';
import { groupesDiplomes } from '../modele/mentions';
import type { Promotion } from '../modele/types';
import { objets, texte } from '../modele/valeurs';
import { delBtn } from './armement';
import type { Contexte } from './contexte';
import { selecteurAction } from './selecteurs';

const AIDE =
  "Une promotion suit un groupe d'un diplôme et d'une mention de son entrée à sa sortie. Choisis d'abord le diplôme et la mention, puis l'année de début : le nom se compose seul avec le code du diplôme, l'année de début et l'année de fin, qui dépend de la durée du diplôme (Diplômes et mentions) — DNO-2025-2028 pour un DN MADE mention Objet en trois ans commencé en 2025. L'année de formation se déduit de l'année scolaire, et l'étape 1 de l'évaluation propose les promotions de la mention active.";
const AIDE_ELEVES =
  " Ouvre « élèves » pour gérer la liste : renommer, retirer, ajouter plusieurs noms d'un coup, ou faire passer un élève dans une autre promotion, y compris d'une autre mention. Ses résultats déjà saisis restent attachés aux évaluations de son ancienne promotion.";
const AIDE_SANS_ELEVES =
  " Le module « Élèves et promotions » (Paramètres) permet en plus de gérer la liste des élèves de chaque promotion.";

const eleves = (n: number) => `${n} élève${n > 1 ? 's' : ''}`;

/** "à venir", "terminée", or "DNO2 · Année 2". */
function etat(c: Contexte, p: Promotion, as: string): string {
  const e = etatPromoAt(p, diplomeDe(c.E.DATA, p.diplomeId), as);
  return e.etat === 'en cours' ? `${promoShort(c.E.DATA, p, as)} · Année ${e.annee}` : e.etat;
}

function listeEleves(c: Contexte, p: Promotion, promos: Promotion[]): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const champAjout = `promo-ajout-${p.id}`;
  // The other promotions, grouped by diploma label, for the move selector.
  const groupes = d.diplomes
    .map((dip) => ({ label: dipLabel(dip) || 'Sans nom', promos: promos.filter((x) => x.diplomeId === dip.id) }))
    .filter((g) => g.promos.length);
  const nomPromo = (x: Promotion) => {
    const court = promoShort(d, x);
    return court ? `${court} — ${x.nom}` : x.nom;
  };
  return html`<div class="eleves" id=${`promo-eleves-${p.id}`}>
    ${p.liste.length
      ? html`<table class="table-org table-eleves">
          <thead><tr>
            <th scope="col">Prénom et nom de l'élève</th><th scope="col">Promotion</th>
            <th scope="col"><span class="invisible">Retrait</span></th>
          </tr></thead>
          <tbody>
            ${repeat(p.liste, (s) => s.id, (s) => html`<tr>
              <td><input type="text" id=${`eleve-${s.id}`} aria-label="Prénom et nom de l'élève" .value=${texte(s.nom)}
                @input=${(e: Event) => renommerEleve(E, p.id, s.id, (e.target as HTMLInputElement).value)} /></td>
              <td>
                ${selecteurAction(
                  { id: `eleve-promo-${s.id}`, label: 'Changer de promotion, ou de mention' },
                  (cible) => {
                    const r = deplacerEleve(E, p.id, s.id, cible);
                    if (!r) return;
                    c.peindre();
                    c.rapport(r);
                  },
                  groupes.map((g) => html`<optgroup label=${g.label}>
                    ${g.promos.map((x) => html`<option value=${x.id} .selected=${x.id === p.id}>${nomPromo(x)}</option>`)}
                  </optgroup>`),
                )}
              </td>
              <td>${delBtn(c, {
                cle: `eleve-${s.id}`,
                texte: 'Retirer',
                quoi: `l'élève « ${texte(s.nom).trim() || 'sans nom'} » de la promotion`,
                agir: () => {
                  const parti = retirerEleve(E, p.id, s.id);
                  c.peindre();
                  if (parti) c.rapport(`Retiré : ${texte(parti.nom).trim() || 'élève sans nom'}.`);
                },
              })}</td>
            </tr>`)}
          </tbody>
        </table>`
      : html`<p class="discret">Aucun élève dans cette promotion.</p>`}
    <div class="ajout-eleves">
      <label for=${champAjout}>Ajouter des élèves — un par ligne, prénom puis nom</label>
      <textarea id=${champAjout} rows="4"></textarea>
      <button type="button" class="btn" id=${`eleves-ajouter-${p.id}`} @click=${() => {
        const champ = document.getElementById(champAjout) as HTMLTextAreaElement;
        const n = ajouterEleves(E, p.id, champ.value);
        if (!n) return;
        champ.value = '';
        c.peindre();
        c.rapport(`${eleves(n)} ajouté${n > 1 ? 's' : ''}.`);
      }}>Ajouter</button>
    </div>
  </div>`;
}

/** The promotions removed while the program runs: their sheets wait for them, nothing of them was rewritten. */
function retirees(c: Contexte): TemplateResult | typeof nothing {
  const E = c.E;
  const liste = c.ui.org.retirees;
  if (!liste.length) return nothing;
  return html`<div class="signal retirees" role="group" aria-labelledby="promo-retirees-titre">
    <h3 id="promo-retirees-titre">Promotions supprimées depuis l'ouverture de ZELMO</h3>
    <ul>
      ${repeat(liste, (r) => r.promo.id, (r) => html`<li>
        <span>${r.promo.nom} — ${eleves(objets(r.promo.liste).length)}. Les évaluations qui la nomment la gardent : rétablie, elle y retrouve ses élèves et leurs résultats.</span>
        <button type="button" class="btn" id=${`promo-retablir-${r.promo.id}`} aria-label=${`Rétablir la promotion ${r.promo.nom}`} @click=${() => {
          const ok = retablirPromotion(E, r);
          c.ui.org.retirees = liste.filter((x) => x !== r);
          c.peindre();
          if (!ok) {
            c.rapport(`Une promotion porte déjà l'identifiant de ${r.promo.nom} : rien n'a changé.`);
            return;
          }
          document.getElementById(`promo-dip-${r.promo.id}`)?.focus();
          c.rapport(`Promotion ${r.promo.nom} rétablie : ses évaluations retrouvent ses élèves et leurs résultats.`);
        }}>Rétablir la promotion</button>
      </li>`)}
    </ul>
  </div>`;
}

export function voletPromotions(c: Contexte): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const as = asCourante();
  const promos = promosTriees(E);
  const avecEleves = !!E.MOD.eleves;
  const colonnes = avecEleves ? 6 : 5;
  const ouvertes = c.ui.org.ouvertes;
  const diplomes = groupesDiplomes(d.diplomes).flat();
  const ligne = (p: Promotion) => {
    const duree = dipDuree(diplomeDe(d, p.diplomeId));
    const ouverte = avecEleves && ouvertes.has(p.id);
    return html`<tr class="ligne-promo">
        <td>
          <select id=${`promo-dip-${p.id}`} aria-label="Diplôme · mention" @change=${(e: Event) => {
            changerDiplomePromo(E, p.id, (e.target as HTMLSelectElement).value);
            c.peindre();
          }}>
            ${diplomes.map((x) => html`<option value=${x.id} .selected=${x.id === p.diplomeId}>${dipLabel(x) || 'Sans nom'}</option>`)}
          </select>
        </td>
        <td>
          <input type="number" class="annee-debut" id=${`promo-debut-${p.id}`} aria-label="Début" min=${DEBUT_MIN} max=${DEBUT_MAX} step="1"
            .value=${live(String(p.debut))}
            @input=${(e: Event) => {
              if (changerDebutPromo(E, p.id, (e.target as HTMLInputElement).value)) c.peindre();
            }}
            @change=${() => c.peindre()} />
        </td>
        <td><span class="nom-promo" title=${`Code du diplôme · début · fin (${duree} ans)`}>${p.nom}</span></td>
        <td class="etat-promo">${etat(c, p, as)}</td>
        ${avecEleves
          ? html`<td><button type="button" class="btn ghost" id=${`promo-ouvrir-${p.id}`} aria-expanded=${ouverte ? 'true' : 'false'}
              aria-controls=${`promo-eleves-${p.id}`} @click=${() => {
                if (ouvertes.has(p.id)) ouvertes.delete(p.id);
                else ouvertes.add(p.id);
                c.peindre();
              }}>${eleves(p.liste.length)}</button></td>`
          : nothing}
        <td>${delBtn(c, {
          cle: `promo-${p.id}`,
          texte: 'Supprimer',
          quoi: `la promotion « ${p.nom} »${p.liste.length ? ` et sa liste de ${eleves(p.liste.length)}` : ''}`,
          avertissement: () => avertissementSuppressionPromotion(E, p.id),
          agir: () => {
            const retiree = supprimerPromotion(E, p.id);
            if (retiree) c.ui.org.retirees.unshift(retiree);
            ouvertes.delete(p.id);
            c.peindre();
            c.rapport(`Supprimé : ${p.nom}.`);
            document.getElementById(`promo-retablir-${p.id}`)?.focus();
          },
        })}</td>
      </tr>
      ${ouverte ? html`<tr class="ligne-eleves"><td colspan=${colonnes}>${listeEleves(c, p, promos)}</td></tr>` : nothing}`;
  };
  return html`<section class="panel">
    <h2 tabindex="-1" data-repli-focus>Promotions</h2>
    ${promos.length
      ? html`<table class="table-org table-promos">
          <thead><tr>
            <th scope="col">Diplôme · mention</th><th scope="col">Début</th><th scope="col">Promotion</th>
            <th scope="col">En ${as}</th>
            ${avecEleves ? html`<th scope="col">Élèves</th>` : nothing}
            <th scope="col"><span class="invisible">Suppression</span></th>
          </tr></thead>
          <tbody>${repeat(promos, (p) => p.id, ligne)}</tbody>
        </table>`
      : html`<p class="discret">Aucune promotion pour l'instant.</p>`}
    ${retirees(c)}
    <div class="actions">
      <button type="button" class="btn" id="promo-ajouter" @click=${() => {
        const p = nouvellePromotion(E);
        c.peindre();
        document.getElementById(`promo-dip-${p.id}`)?.focus();
      }}>+ Promotion</button>
    </div>
    <p class="aide">${AIDE + (avecEleves ? AIDE_ELEVES : AIDE_SANS_ELEVES)}</p>
  </section>`;
}
