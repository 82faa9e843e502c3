// "Diplômes et mentions": the diplomas grouped by name with their duration and mentions, each
// mention's code; then the framework settings: the active mention and the year levels.
import { html, nothing, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { autoDipCode, diplomeActif, dipCode, dipDuree, dipLabel } from '../modele/etablissement';
import {
  ajouterMention, anneesNiveaux, avertissementSuppressionMention, changerDuree, codesEnDouble, dependancesMention, choisirMentionActive, DUREES, dureeLibelle, groupesDiplomes,
  modifierMention, modifierNiveau, nouveauDiplome, renommerDiplome, supprimerDiplome,
} from '../modele/mentions';
import type { Diplome, Niveau } from '../modele/types';
import { objets, texte } from '../modele/valeurs';
import { delBtn } from './armement';
import type { Contexte } from './contexte';

const valeur = (e: Event) => (e.target as HTMLInputElement | HTMLSelectElement).value;

/** After a repaint, puts the caret in a field (a new mention's, a new diploma's). */
function focaliser(id: string, selectionner = false): void {
  const el = document.getElementById(id);
  if (el instanceof HTMLInputElement) {
    el.focus();
    if (selectionner) el.select();
  }
}

/**
 * A field whose typed value may be refused (left in the field, nothing stored): `ecrire` returns
 * the refusal's message or null; the message is shown under the row, and the field points to it.
 */
function surRefus(c: Contexte, champ: string, ecrire: (valeur: string) => string | null): (e: Event) => void {
  return (e) => {
    const message = ecrire(valeur(e));
    const org = c.ui.org;
    if (message) org.refus = { champ, message };
    else if (org.refus?.champ === champ) org.refus = null;
    c.peindre();
  };
}

function attributsRefus(c: Contexte, champ: string) {
  const refuse = c.ui.org.refus?.champ === champ;
  return { invalide: refuse ? 'true' : 'false', decrit: refuse ? `${champ}-refus` : nothing };
}

function messageRefus(c: Contexte, champs: readonly string[]): TemplateResult | typeof nothing {
  const r = c.ui.org.refus;
  return r && champs.includes(r.champ) ? html`<p class="erreur-ref" role="alert" id=${`${r.champ}-refus`}>${r.message}</p>` : nothing;
}

function groupe(c: Contexte, mentions: Diplome[]): TemplateResult {
  const E = c.E;
  const premier = mentions[0]!;
  const ids = mentions.map((m) => m.id);
  const k = premier.id;
  const duree = dipDuree(premier);
  const plusieurs = E.DATA.diplomes.length > 1;
  return html`<div class="groupe-diplome">
    <div class="ligne-champs">
      <div class="champ champ-large">
        <label for=${`dip-nom-${k}`}>Diplôme</label>
        <input type="text" id=${`dip-nom-${k}`} placeholder="DN MADE" .value=${texte(premier.nom)}
          aria-invalid=${attributsRefus(c, `dip-nom-${k}`).invalide} aria-describedby=${attributsRefus(c, `dip-nom-${k}`).decrit}
          @input=${surRefus(c, `dip-nom-${k}`, (v) => renommerDiplome(E, ids, v))} />
      </div>
      <div class="champ">
        <label for=${`dip-duree-${k}`}>Durée</label>
        <select id=${`dip-duree-${k}`} @change=${(e: Event) => {
          changerDuree(E, ids, Number(valeur(e)));
          c.peindre();
        }}>
          ${DUREES.map((n) => html`<option value=${n} .selected=${n === duree}>${dureeLibelle(n)}</option>`)}
        </select>
      </div>
      <span class="compte">${mentions.length} mention${mentions.length > 1 ? 's' : ''}</span>
      <button type="button" class="btn" id=${`dip-plus-mention-${k}`} @click=${() => {
        const r = ajouterMention(E, mentions[mentions.length - 1]!.id);
        if (!r) return;
        c.peindre();
        c.rapport(r.message);
        focaliser(`dip-mention-${r.diplome.id}`);
      }}>+ Mention</button>
    </div>
    ${messageRefus(c, [`dip-nom-${k}`])}
    <ul class="mentions">
      ${repeat(mentions, (m) => m.id, (m) => html`<li class="ligne-champs">
        <div class="champ champ-large">
          <label for=${`dip-mention-${m.id}`}>Mention</label>
          <input type="text" id=${`dip-mention-${m.id}`} placeholder="Objet" .value=${texte(m.mention)}
            @input=${(e: Event) => {
              modifierMention(E, m.id, 'mention', valeur(e));
              c.peindre();
            }} />
        </div>
        <div class="champ">
          <label for=${`dip-code-${m.id}`}>Code</label>
          <input type="text" class="code" id=${`dip-code-${m.id}`} placeholder=${autoDipCode(m) || 'DNO'} .value=${texte(m.code)}
            aria-invalid=${attributsRefus(c, `dip-code-${m.id}`).invalide} aria-describedby=${attributsRefus(c, `dip-code-${m.id}`).decrit}
            @input=${surRefus(c, `dip-code-${m.id}`, (v) => modifierMention(E, m.id, 'code', v))} />
        </div>
        ${m.id === E.DATA.activeDiplome && plusieurs ? html`<span class="pastille">active</span>` : nothing}
        ${plusieurs
          ? delBtn(c, {
              cle: `dip-${m.id}`,
              texte: 'Supprimer',
              quoi: `la mention « ${dipLabel(m) || 'sans nom'} » et son référentiel`,
              avertissement: () => avertissementSuppressionMention(E, m.id),
              agir: () => {
                const libelle = dipLabel(m);
                const { promos, cible } = dependancesMention(E, m.id);
                if (!supprimerDiplome(E, m.id)) return;
                c.peindre();
                const suite = promos.length
                  ? ` — ${promos.length} promotion${promos.length > 1 ? 's rattachées' : ' rattachée'} à ${dipLabel(cible) || 'la mention active'}`
                  : '';
                c.rapport(`Supprimé : ${libelle || 'diplôme sans nom'}${suite}.`);
              },
            })
          : nothing}
        ${messageRefus(c, [`dip-code-${m.id}`])}
      </li>`)}
    </ul>
  </div>`;
}

function reglages(c: Contexte): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const actif = diplomeActif(d);
  const niveaux = objets<Niveau>(d.niveaux);
  const niveau = (a: number) => niveaux.find((n) => Number(n.annee) === a);
  return html`<section class="panel">
    <h2>Réglages du référentiel</h2>
    ${d.diplomes.length > 1
      ? html`<div class="champ">
          <label for="dip-actif">Mention active</label>
          <select id="dip-actif" @change=${(e: Event) => {
            choisirMentionActive(E, valeur(e));
            c.peindre();
          }}>
            ${d.diplomes.map((x) => html`<option value=${x.id} .selected=${x.id === d.activeDiplome}>${dipLabel(x) || 'Sans nom'}</option>`)}
          </select>
        </div>`
      : nothing}
    <h3>Années et niveaux</h3>
    <ul class="niveaux">
      ${anneesNiveaux(d).map((a) => html`<li class="ligne-champs">
        <span class="annee">Année ${a}</span>
        <div class="champ">
          <label for=${`niv-code-${a}`}>Identifiant</label>
          <input type="text" class="code" id=${`niv-code-${a}`} placeholder=${dipCode(actif) + a} .value=${texte(niveau(a)?.code)}
            @input=${(e: Event) => {
              modifierNiveau(E, a, 'code', valeur(e));
              c.peindre();
            }} />
        </div>
        <div class="champ champ-large">
          <label for=${`niv-label-${a}`}>Niveau</label>
          <input type="text" id=${`niv-label-${a}`} .value=${texte(niveau(a)?.label)}
            @input=${(e: Event) => modifierNiveau(E, a, 'label', valeur(e))} />
        </div>
      </li>`)}
    </ul>
    <p class="aide">L'identifiant d'une année suit le code du diplôme (DNO1, DNO2…) — laisse-le vide pour qu'il suive, ou écris le tien.</p>
  </section>`;
}

export function voletDiplomes(c: Contexte): TemplateResult {
  const E = c.E;
  return html`<section class="panel">
      <h2 tabindex="-1" data-repli-focus>Diplômes et mentions</h2>
      ${codesEnDouble(E.DATA).map((g) => html`<p class="signal code-double">Le code ${g.code} est celui de ${g.mentions.join(' et ')} : écris pour chacune un code qui lui soit propre, sinon leurs promotions portent les mêmes noms.</p>`)}
      ${repeat(groupesDiplomes(E.DATA.diplomes), (g) => g[0]!.id, (g) => groupe(c, g))}
      <div class="actions">
        <button type="button" class="btn" id="dip-nouveau" @click=${() => {
          const r = nouveauDiplome(E);
          c.peindre();
          c.rapport(r.message);
          focaliser(`dip-nom-${r.diplome.id}`, true);
        }}>+ Nouveau diplôme</button>
      </div>
      <p class="aide">Un diplôme peut porter plusieurs mentions : « + Mention » ajoute une mention dont le référentiel reprend celui de la mention précédente, avec les mêmes éléments du dictionnaire, pour que tu n'aies qu'à ajuster les variations (Référentiel › Dictionnaire, ou les volets du référentiel une fois la mention active). Chaque mention a son propre référentiel : la mention active commande tout le reste, ce qui n'est retenu que dans les autres mentions n'apparaît ni dans les évaluations ni dans la carte. Le code se compose tout seul (deux lettres du diplôme, une de la mention, sans séparateur : DN MADE mention Objet donne DNO) et sert à nommer les classes et les années (DNO1, DNO2…) — laisse-le vide pour qu'il suive, ou écris le tien.</p>
    </section>
    ${reglages(c)}`;
}
