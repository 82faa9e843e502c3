// The tab "Paramètres" (`paintSet`), its panes in this order: the modules, the students' data
// (its buttons are the additions'), the evaluation scales, the example, the vocabulary.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import '../parametres.css';
import { DEF_PRESET_GET, PRESETS } from '../modele/echelles';
import { compteModules, etatModule, moduleDe, moduleFige, MODULES } from '../modele/modules';
import {
  basculerModule, changerEchelleActive, choisirEchelleParDefaut, choisirVocabulaire, CRIT_PRESETS, modulesParDefautEspace,
  saisirNiveauxLibres, saisirVocabulaire, usagesEchelle, vocabulaire,
} from '../modele/parametres';
import type { Ui } from '../modele/interface';
import { textes } from '../modele/valeurs';
import type { Contexte } from './contexte';
import { panneauDonneesEleves } from './param-donnees';
import { panneauExemple } from './param-exemple';

const DESCRIPTIONS: Readonly<Record<string, string>> = {
  base: "Toujours actif. Composer une évaluation (livrables, compétences, regroupements, consignes et attendus, rattachement aux UE et EC), l'enregistrer dans Mes évaluations avec son suivi, l'exporter en Word, Excel ou OpenDocument ; explorer et importer le référentiel ; décrire l'établissement (mentions, enseignants, promotions, répartition de service) et suivre la progression des promotions.",
  eleves: "Gestion nominative des évaluations directement dans l'application, élève par élève : promotions nominatives, saisie de chaque élève ligne par ligne (grille de la promo ou fiche individuelle, observations, appréciation), non-rendus, restitution par élève, un document Word par élève, et la page « Progression élève » pour savoir où en est chacun dans le semestre et dans l'acquisition des compétences.",
  dn: "Attribue à chaque élève le niveau DN MADE atteint sur chaque compétence : Initié en année 1, Guidé en année 2, Autonome en année 3, dès qu'il y est évalué avec un niveau de maîtrise suffisant. Affiché dans « Progression élève », dans les intitulés d'année et dans les exports.",
};

const AIDE_ECHELLES = "Les échelles cochées sont actives ; celle marquée « par défaut » s'applique à toute nouvelle évaluation et ne se change pas depuis l'évaluation. Une évaluation déjà enregistrée garde son échelle.";
const AIDE_VOCABULAIRE = "Le nom du champ d'évaluation rempli pour chaque ligne de l'évaluation à l'étape 3, repris en tête de colonne dans le Word et l'Excel.";

/** "Autre…" chosen in the vocabulary selector, kept while its field is typed in (interface state, never stored). */
const autreChoisi = new WeakMap<Ui, boolean>();

export function paintSet(c: Contexte, hote: HTMLElement = document.getElementById('v-set')!): void {
  render(
    html`<h1 class="titre-vue" tabindex="-1" data-repli-focus>Paramètres</h1>
      ${voletModules(c)}
      ${panneauDonneesEleves(c)}
      ${voletEchelles(c)}
      ${panneauExemple(c)}
      ${voletVocabulaire(c)}`,
    hote,
  );
}

/** A switch: a button with the role "switch", its state in aria-checked. */
function interrupteur(o: {
  id: string;
  actif: boolean;
  fige: boolean;
  nom?: string;
  nommePar?: string;
  decritPar?: string;
  basculer: () => void;
}): TemplateResult {
  return html`<button type="button" role="switch" class="interrupteur" id=${o.id} aria-checked=${o.actif ? 'true' : 'false'}
    aria-label=${o.nom ?? nothing} aria-labelledby=${o.nommePar ?? nothing} aria-describedby=${o.decritPar ?? nothing}
    ?disabled=${o.fige} @click=${o.basculer}><span class="interrupteur-bouton"></span></button>`;
}

function voletModules(c: Contexte): TemplateResult {
  const E = c.E;
  const { actifs, total } = compteModules(E.MOD);
  return html`<section class="panel reglages" aria-labelledby="set-modules">
    <div class="entete-volet">
      <h2 id="set-modules">Modules de l'application</h2>
      <span class="compte-modules"><span class="invisible">Modules actifs : </span>${actifs} / ${total}</span>
      <button type="button" class="btn ghost" id="mod-defaut" @click=${() => {
        c.rapport(modulesParDefautEspace(E));
        c.peindre();
      }}>Valeurs par défaut</button>
    </div>
    <ul class="liste-reglages">
      ${MODULES.map((m) => {
        const etat = etatModule(E.MOD, m);
        return html`<li class="reglage">
          ${interrupteur({
            id: `mod-${m.cle}`,
            actif: !!E.MOD[m.cle],
            fige: moduleFige(E.MOD, m),
            nommePar: `mod-nom-${m.cle}`,
            decritPar: etat ? `mod-etat-${m.cle}` : undefined,
            basculer: () => {
              const rapport = basculerModule(E, m.cle, !E.MOD[m.cle]);
              c.peindre();
              if (rapport) c.rapport(rapport);
            },
          })}
          <div class="reglage-texte">
            <p class="reglage-titre"><span class="reglage-nom" id=${`mod-nom-${m.cle}`}>${m.nom}</span>
              ${m.requiert ? html`<span class="discret">nécessite le module ${moduleDe(m.requiert)!.nom}</span>` : nothing}</p>
            <p class="reglage-desc">${DESCRIPTIONS[m.cle]}</p>
            ${etat ? html`<p class="reglage-etat" id=${`mod-etat-${m.cle}`}>${etat}</p>` : nothing}
          </div>
        </li>`;
      })}
    </ul>
  </section>`;
}

function voletEchelles(c: Contexte): TemplateResult {
  const E = c.E;
  const ech = E.ECH;
  const def = DEF_PRESET_GET(ech);
  const cles = Object.keys(PRESETS).filter((k) => k !== 'dn');
  return html`<section class="panel reglages" aria-labelledby="set-echelles">
    <h2 id="set-echelles">Échelles d'évaluation</h2>
    <ul class="liste-reglages">
      ${cles.map((cle) => {
        const nom = PRESETS[cle]!.nom;
        const actif = ech.actifs.includes(cle);
        const usages = actif ? 0 : usagesEchelle(E, cle);
        return html`<li class="reglage">
          ${interrupteur({
            id: `ech-${cle}`,
            actif,
            fige: cle === def,
            nom: `Activer ${nom}`,
            decritPar: usages ? `ech-usage-${cle}` : undefined,
            basculer: () => {
              changerEchelleActive(E, cle);
              c.peindre();
            },
          })}
          <div class="reglage-texte">
            <p class="reglage-titre"><span class="reglage-nom" id=${`ech-nom-${cle}`}>${nom}</span>
              <label class="par-defaut"><input type="radio" name="ech-defaut" id=${`ech-def-${cle}`} value=${cle}
                aria-label=${`Échelle par défaut : ${nom}`} .checked=${live(cle === def)} ?disabled=${!actif}
                @change=${() => {
                  const rapport = choisirEchelleParDefaut(E, cle);
                  c.peindre();
                  if (rapport) c.rapport(rapport);
                }} />par défaut</label></p>
            ${cle === 'libre' ? champLibre(c) : html`<ol class="choix-puces niveaux-echelle" aria-labelledby=${`ech-nom-${cle}`}>
              ${PRESETS[cle]!.niveaux.map((l, i) => html`<li class="puce-choix">${`${i + 1}. ${l}`}</li>`)}
            </ol>`}
            ${usages ? html`<p class="reglage-etat" id=${`ech-usage-${cle}`}>${phraseUsages(usages)}</p>` : nothing}
          </div>
        </li>`;
      })}
    </ul>
    <p class="aide">${AIDE_ECHELLES}</p>
  </section>`;
}

/** A deactivated scale that sheets still use: they keep it. */
function phraseUsages(n: number): string {
  return n > 1
    ? `Désactivée, encore utilisée par ${n} évaluations, qui la gardent.`
    : 'Désactivée, encore utilisée par une évaluation, qui la garde.';
}

/** The custom scale's labels, separated by "/", taken when the field is committed (Enter or leaving it). */
function champLibre(c: Contexte): TemplateResult {
  const E = c.E;
  return html`<input type="text" class="champ-libre" id="ech-libre-niveaux" aria-label="Niveaux de l'échelle Personnalisé"
    placeholder="Niveau 1 / Niveau 2 / …" .value=${live(textes(E.ECH.libre).join(' / '))}
    @change=${(e: Event) => {
      saisirNiveauxLibres(E, (e.target as HTMLInputElement).value);
      c.peindre();
    }} />`;
}

function voletVocabulaire(c: Contexte): TemplateResult {
  const E = c.E;
  const { choix, perso } = vocabulaire(E.PREFS, autreChoisi.get(c.ui) ?? false);
  return html`<section class="panel reglages" aria-labelledby="set-vocabulaire">
    <h2 id="set-vocabulaire">Vocabulaire</h2>
    <div class="ligne-champs">
      <div class="champ">
        <label for="voc-choix">Nom du champ d'évaluation</label>
        <select id="voc-choix" aria-describedby="voc-aide" @change=${(e: Event) => {
          const v = (e.target as HTMLSelectElement).value;
          autreChoisi.set(c.ui, v === '');
          choisirVocabulaire(E, v === '' ? null : v);
          c.peindre();
        }}>
          ${CRIT_PRESETS.map((p) => html`<option value=${p} .selected=${live(choix === p)}>${p}</option>`)}
          <option value="" .selected=${live(choix === null)}>Autre…</option>
        </select>
      </div>
      ${choix === null ? html`<div class="champ champ-large">
        <label for="voc-perso">Nom personnalisé</label>
        <input type="text" id="voc-perso" placeholder="Attendu, indicateur…" .value=${live(perso)}
          @input=${(e: Event) => {
            autreChoisi.set(c.ui, true);
            saisirVocabulaire(E, (e.target as HTMLInputElement).value);
          }} />
      </div>` : nothing}
    </div>
    <p class="aide" id="voc-aide">${AIDE_VOCABULAIRE}</p>
  </section>`;
}
