// "Répartition de service": for a school year and one of its current promotions, the ECs of that
// year grouped by UE with their teachers (removable chips, "+ enseignant"), a summary line and
// the same assignment read by teacher.
import { html, nothing, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { styleMap } from 'lit-html/directives/style-map.js';
import { asCourante, diplomeDe, dipLabel, promoShort } from '../modele/etablissement';
import { promotionsMigrees } from '../modele/promotions';
import {
  affectDe, ajouterEnseignantEc, anneesOffertes, enseignantsDe, groupesUe, ligneResume, parEnseignant, promoEcs,
  promosDeLAnnee, resumeAffectation, retirerEnseignantEc, type EcDePromo,
} from '../modele/repartition';
import type { Enseignant, Promotion } from '../modele/types';
import { objets, texte } from '../modele/valeurs';
import type { Contexte } from './contexte';
import { selecteurAction } from './selecteurs';

const nomEnseignant = (t: Enseignant) => texte(t.nom).trim() || 'Sans nom';

function ligneEc(c: Contexte, p: Promotion, as: string, ec: EcDePromo): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const assures = enseignantsDe(d, affectDe(d, as, p.id), ec.id);
  const libres = objets<Enseignant>(d.enseignants).filter((t) => !assures.includes(t));
  const changer = (fait: boolean) => {
    if (fait) c.peindre();
  };
  return html`<li class="ec-affecte" style=${styleMap({ '--couleur-ec': ec.couleur })}>
    <span class="ec-titre"><span class="ec-code">${ec.code}</span> ${ec.nom}</span>
    <span class="puces">
      ${assures.map((t) => html`<span class="puce">${nomEnseignant(t)}<button type="button" class="puce-retirer"
          id=${`aff-retirer-${ec.id}-${t.id}`} aria-label=${`Retirer ${nomEnseignant(t)}`} title=${`Retirer ${nomEnseignant(t)}`}
          @click=${() => changer(retirerEnseignantEc(E, as, p.id, ec.id, t.id))}>×</button></span>`)}
      ${libres.length
        ? selecteurAction(
            { id: `aff-ajout-${ec.id}`, label: `+ enseignant · ${ec.code} ${ec.nom}` },
            (id) => changer(ajouterEnseignantEc(E, as, p.id, ec.id, id)),
            html`<option value="" selected>+ enseignant</option>
              ${libres.map((t) => html`<option value=${t.id}>${nomEnseignant(t)}</option>`)}`,
          )
        : nothing}
    </span>
  </li>`;
}

function detail(c: Contexte, p: Promotion, as: string): TemplateResult {
  const d = c.E.DATA;
  const court = promoShort(d, p, as);
  const r = resumeAffectation(d, p, as);
  const ecs = promoEcs(d, p, as);
  const enseignants = parEnseignant(d, p, as);
  return html`<div class="affectation">
    <p class="resume-promo">${[court, p.nom, dipLabel(diplomeDe(d, p.diplomeId))].filter(Boolean).join(' · ')}</p>
    <p class="resume-annee">${ligneResume(r, as)}${r.ecs === 0
      ? nothing
      : r.sansEnseignant
        ? html` · <strong>${r.sansEnseignant} sans enseignant</strong>`
        : ' · tous attribués'}</p>
    ${r.ecs === 0
      ? html`<p class="discret">Aucun EC n'a de code en année ${r.annee} dans le référentiel de cette mention.</p>`
      : groupesUe(ecs).map(
          (g) => html`<h3 class="groupe-ue">${g.ue}</h3>
            <ul class="ecs-affectes">${repeat(g.ecs, (ec) => ec.id, (ec) => ligneEc(c, p, as, ec))}</ul>`,
        )}
    ${enseignants.length
      ? html`<h3>Par enseignant</h3>
          <ul class="par-enseignant">
            ${enseignants.map((x) => html`<li><span class="nom-enseignant">${nomEnseignant(x.enseignant)}</span> :
              ${x.ecs.map((ec) => `${ec.code} · ${ec.nom}`).join(', ')}</li>`)}
          </ul>`
      : nothing}
  </div>`;
}

export function voletRepartition(c: Contexte): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const courante = asCourante();
  const annees = anneesOffertes();
  const as = c.ui.org.as && annees.includes(c.ui.org.as) ? c.ui.org.as : courante;
  const promos = promosDeLAnnee(d, promotionsMigrees(E.promos, d), as);
  const choisie = promos.find((p) => p.id === c.ui.org.promo) ?? promos[0];
  const sansEnseignant = objets(d.enseignants).length === 0;
  return html`<section class="panel">
    <h2 tabindex="-1" data-repli-focus>Répartition de service</h2>
    <div class="choix-puces" role="group" aria-label="Année scolaire">
      ${annees.map((a) => html`<button type="button" class="puce-choix" id=${`aff-as-${a}`} aria-pressed=${a === as ? 'true' : 'false'}
        @click=${() => {
          c.ui.org.as = a;
          c.peindre();
        }}>${a}${a === courante ? ' ●' : ''}</button>`)}
    </div>
    ${sansEnseignant ? html`<p class="signal">Ajoute d'abord les enseignants (volet Enseignants).</p>` : nothing}
    ${promos.length === 0
      ? html`<p class="signal">Aucune promotion en ${as} (volet Promotions).</p>`
      : html`<div class="choix-puces" role="group" aria-label=${`Promotions en cours en ${as}`}>
          ${promos.map((p) => {
            const court = promoShort(d, p, as);
            return html`<button type="button" class="puce-choix" id=${`aff-promo-${p.id}`} aria-pressed=${p === choisie ? 'true' : 'false'}
              title=${`${p.nom} · ${dipLabel(diplomeDe(d, p.diplomeId))}`} @click=${() => {
                c.ui.org.promo = p.id;
                c.peindre();
              }}>${court || p.nom}</button>`;
          })}
        </div>`}
    ${choisie && !sansEnseignant ? detail(c, choisie, as) : nothing}
    <p class="aide">Pour chaque promotion en cours, les enseignements constitutifs de son année dans le référentiel de sa mention, et qui les assure. À l'étape 1 d'une évaluation, choisir un ou plusieurs enseignants limite les EC proposés à ceux qu'ils assurent pour les promotions cochées.</p>
  </section>`;
}
