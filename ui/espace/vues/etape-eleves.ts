// Step 4 "Élèves": results entered on gauges, as a grid of the whole promotion or student by
// student. The hand-in status, the hand-back box, observations and the appreciation are stored as
// they change. Choosing "Non rendu" or "Dispensé" for a student whose levels, observations or
// appreciation would be erased waits for a second confirmation.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { promotionDisparue, studentsOf } from '../modele/eleves-fiche';
import {
  changerRendu, cocherRestitue, etatLigneEleve, rendreAConfirmer, saisirAppreciation, saisirNiveau, saisirObservation,
} from '../modele/etape-eleves';
import { ligTitre, lignesOf, type Ligne } from '../modele/formulation';
import { aideEtapeEleves, compteEleves, eleveDone, EST_LBL, estOf, nbNiveaux, pctOf, type Est } from '../modele/resultats';
import { evalStats } from '../modele/statuts';
import { dateCourte } from '../modele/suivi';
import type { Fiche } from '../modele/types';
import { estObjet, texte } from '../modele/valeurs';
import type { Contexte } from './contexte';
import { piedEtape } from './etapes';
import { idCode } from './etape-competences';
import { avecJauges, celluleJauge, jauge, type Jauge } from './jauge';

type Eleve = { id: string; nom: string };

/** A status change waiting for its confirmation because it would erase entered results. */
const attentes = new WeakMap<Contexte, { id: string; nom: string; est: Est }>();

const TITRE_RENDU = 'Rendu, non rendu ou dispensé — à renseigner pour chaque élève avant de terminer l\'évaluation. Un niveau saisi le passe en « Rendu »';

/** The grid's column widths (em): its layout is fixed, so that columns stay put as levels change labels. */
const LARGEUR_FIXE = 12 + 8.5 + 6 + 5;
const LARGEUR_JAUGE = 9.5;

function codeLigne(l: Ligne): string {
  return l.kind === 'op' ? l.items.map((i) => i.code).join(' + ') : l.item.code;
}

function lu(f: Fiche, id: string): Record<string, unknown> | undefined {
  const r = estObjet(f.res) ? f.res[id] : undefined;
  return estObjet(r) ? r : undefined;
}

function changerEst(c: Contexte, e: Eleve, est: Est): void {
  if (rendreAConfirmer(c.E, e.id, est)) {
    attentes.set(c, { id: e.id, nom: e.nom, est });
    c.peindre();
    c.rapport(`${e.nom} a des niveaux, observations ou une appréciation : confirme pour les effacer.`);
    document.getElementById('eleves-confirmer')?.focus();
    return;
  }
  attentes.delete(c);
  const rapport = changerRendu(c.E, e.id, est);
  c.peindre();
  if (rapport) c.rapport(rapport);
}

/** Per student, the student the confirmation was about is the one shown once it is answered. */
function montrerEleve(c: Contexte, id: string): void {
  if (mode(c) === 'fiche') c.ui.eleve = id;
}

/** The answered confirmation's buttons are gone: the focus goes back to that student's hand-in selector. */
function retourSelecteur(c: Contexte, id: string): void {
  document.getElementById(mode(c) === 'grille' ? `rendu-${idCode(id)}` : 'eleve-rendu')?.focus();
}

function selectEst(c: Contexte, e: Eleve, id: string): TemplateResult {
  const est = estOf(lu(c.E.F, e.id));
  // The options are written out (the labels of EST_LBL): a grid paints one selector per student.
  return html`<select id=${id} aria-label=${`Rendu de ${e.nom}`} title="Rendu, non rendu ou dispensé — à renseigner pour chaque élève avant de terminer l'évaluation. Un niveau saisi le passe en « Rendu »"
    .value=${live(est)} @change=${(ev: Event) => changerEst(c, e, (ev.target as HTMLSelectElement).value as Est)}><option
    value="">—</option><option value="rendu">Rendu</option><option value="nr">Non rendu</option><option value="disp">Dispensé</option></select>`;
}

function caseRest(c: Contexte, e: Eleve, id: string, avecDate: boolean): TemplateResult {
  const rest = texte(lu(c.E.F, e.id)?.rest);
  const titre = rest ? `Restitué le ${dateCourte(rest)}` : 'Pas encore restitué';
  return html`<label class="case-rest" title=${titre}>
    <input type="checkbox" id=${id} aria-label=${`Restitué à ${e.nom}`} .checked=${live(!!rest)}
      @change=${(ev: Event) => {
        cocherRestitue(c.E, e.id, (ev.target as HTMLInputElement).checked);
        c.peindre();
      }} />${avecDate ? html` Restitué${rest ? ` le ${dateCourte(rest)}` : ''}` : nothing}
  </label>`;
}

/** What a paint of the gauges reads once: the sheet, its number of levels, and each line's code and id part. */
interface Peinture {
  f: Fiche;
  n: number;
  lignes: { l: Ligne; code: string; id: string }[];
}

function peinture(f: Fiche, lignes: Ligne[]): Peinture {
  return { f, n: nbNiveaux(f), lignes: lignes.map((l) => ({ l, code: codeLigne(l), id: idCode(l.cle) })) };
}

function jaugeDe(c: Contexte, P: Peinture, e: Eleve, ide: string, r: unknown, x: Peinture['lignes'][number], grande: boolean): Jauge {
  const f = P.f;
  return {
    id: `jauge-${ide}-${x.id}`,
    nom: `${e.nom} — ${x.code}`,
    p: pctOf(r, x.l.cle, P.n),
    niveaux: f.niveaux,
    grande,
    valider: (p) => {
      saisirNiveau(c.E, e.id, x.l.cle, p);
      c.peindre();
    },
  };
}

function grille(c: Contexte, eleves: Eleve[], lignes: Ligne[]): TemplateResult {
  const P = peinture(c.E.F, lignes);
  const f = P.f;
  const cles = [...new Set(lignes.map((l) => l.cle))];
  return html`${avecJauges('grille-defile', html`
      <table class="grille-eleves" style=${`width: ${LARGEUR_FIXE + LARGEUR_JAUGE * lignes.length}em; --lignes: ${lignes.length}`}>
        <thead><tr>
          <th scope="col">Élève</th>
          <th scope="col" title=${TITRE_RENDU}>Rendu</th>
          ${P.lignes.map((x) => html`<th scope="col" title=${ligTitre(x.l, c.E.REF)}>${x.code}</th>`)}
          <th scope="col">Restitué</th>
          <th scope="col">Fait</th>
        </tr></thead>
        <tbody>${repeat(eleves, (e) => e.id, (e) => {
          const r = lu(f, e.id);
          const ide = idCode(e.id);
          const est = estOf(r);
          const { etat, faits } = etatLigneEleve(r, cles);
          const rest = texte(estObjet(r) ? r.rest : '');
          // One template per row: the status selector and the hand-back box are written out here.
          return html`<tr class=${etat}>
            <th scope="row"><button type="button" class="lien" id=${`eleve-${ide}`} @click=${() => {
              c.ui.eleve = e.id;
              c.ui.emode = 'fiche';
              c.peindre();
              document.getElementById('eleve-choix')?.focus();
            }}>${e.nom}</button></th>
            <td><select id=${`rendu-${ide}`} aria-label=${`Rendu de ${e.nom}`} title="Rendu, non rendu ou dispensé — à renseigner pour chaque élève avant de terminer l'évaluation. Un niveau saisi le passe en « Rendu »"
              .value=${live(est)} @change=${(ev: Event) => changerEst(c, e, (ev.target as HTMLSelectElement).value as Est)}><option
              value="">—</option><option value="rendu">Rendu</option><option value="nr">Non rendu</option><option value="disp">Dispensé</option></select></td>
            ${P.lignes.map((x) => celluleJauge(jaugeDe(c, P, e, ide, r, x, false)))}
            <td><label class="case-rest" title=${rest ? `Restitué le ${dateCourte(rest)}` : 'Pas encore restitué'}><input type="checkbox"
              id=${`rest-${ide}`} aria-label=${`Restitué à ${e.nom}`} .checked=${live(!!rest)} @change=${(ev: Event) => {
                cocherRestitue(c.E, e.id, (ev.target as HTMLInputElement).checked);
                c.peindre();
              }} /></label></td>
            <td class="fait">${`${faits} / ${cles.length}`}</td>
          </tr>`;
        })}</tbody>
      </table>`)}
    <p class="aide-champ">Une ligne par élève, une colonne par compétence évaluée. Un clic sur un nom ouvre sa fiche.</p>`;
}

function parEleve(c: Contexte, eleves: Eleve[], lignes: Ligne[]): TemplateResult {
  const f = c.E.F;
  let i = eleves.findIndex((e) => e.id === c.ui.eleve);
  if (i < 0) i = 0;
  const e = eleves[i]!;
  c.ui.eleve = e.id;
  const aller = (k: number) => {
    c.ui.eleve = eleves[k]!.id;
    c.peindre();
  };
  const r = lu(f, e.id);
  const d = eleveDone(f, e.id);
  const P = peinture(f, lignes);
  return avecJauges('fiche-eleve', html`
    <div class="entete-eleve">
      <button type="button" class="btn ghost" id="eleve-precedent" aria-label="Élève précédent" ?disabled=${i === 0} @click=${() => aller(i - 1)}>←</button>
      <select id="eleve-choix" aria-label="Élève" @change=${(ev: Event) => aller(Number((ev.target as HTMLSelectElement).value))}>
        ${eleves.map((x, k) => {
          const dx = eleveDone(f, x.id);
          return html`<option value=${k} .selected=${live(k === i)}>${`${x.nom} — ${dx.faits}/${dx.lignes}`}</option>`;
        })}
      </select>
      <button type="button" class="btn ghost" id="eleve-suivant" aria-label="Élève suivant" ?disabled=${i === eleves.length - 1} @click=${() => aller(i + 1)}>→</button>
      <span class="position">${i + 1} / ${eleves.length}</span>
      ${selectEst(c, e, 'eleve-rendu')}
      ${caseRest(c, e, 'eleve-rest', true)}
      <span class="fait">${d.faits} / ${d.lignes}</span>
    </div>
    <ol class="lignes-eleve">${repeat(P.lignes, (x) => x.l.cle, ({ l, ...x }) => html`<li>
      <p class="ligne-titre"><span class="code">${codeLigne(l)}</span> ${ligTitre(l, c.E.REF)}</p>
      <div class="ligne-saisie">
        ${jauge(jaugeDe(c, P, e, idCode(e.id), r, { l, ...x }, true))}
        <button type="button" class="btn ghost" title="Effacer" aria-label=${`Effacer ${codeLigne(l)}`} @click=${() => {
          saisirNiveau(c.E, e.id, l.cle, null);
          c.peindre();
        }}>—</button>
      </div>
      <input type="text" class="observation" aria-label=${`Observation sur ${codeLigne(l)}`} placeholder="Observation (facultatif)"
        .value=${live(texte(estObjet(r?.obs) ? r.obs[l.cle] : ''))} @input=${(ev: Event) => {
          saisirObservation(c.E, e.id, l.cle, (ev.target as HTMLInputElement).value);
        }} />
    </li>`)}</ol>
    <div class="champ">
      <label for="eleve-appr">Appréciation générale</label>
      <textarea id="eleve-appr" rows="3" placeholder=${`Quelques lignes pour ${e.nom}…`} .value=${live(texte(r?.appr))}
        @input=${(ev: Event) => {
          saisirAppreciation(c.E, e.id, (ev.target as HTMLTextAreaElement).value);
        }}></textarea>
    </div>`);
}

/** The mode: the one last chosen, else per student on a phone and the grid elsewhere. */
function mode(c: Contexte): 'fiche' | 'grille' {
  return c.ui.emode === 'fiche' || c.ui.emode === 'grille' ? c.ui.emode : c.DEVICE.phone ? 'fiche' : 'grille';
}

export function etapeEleves(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const eleves = studentsOf(E, f);
  const lignes = lignesOf(f);
  const st = evalStats(E, f);
  const m = mode(c);
  const attente = attentes.get(c);
  const choisir = (x: 'fiche' | 'grille') => {
    c.ui.emode = x;
    c.peindre();
  };
  return html`<section class="panel etape etape-eleves">
    <h2 id="etape-titre" tabindex="-1" data-repli-focus>Élèves</h2>
    ${eleves.length && lignes.length
      ? html`<div class="entete-saisie">
          <p class="compte-eleves" id="compte-eleves">${compteEleves(st)}</p>
          <div class="modes" role="group" aria-label="Mode de saisie">
            <button type="button" class="btn" id="mode-fiche" aria-pressed=${m === 'fiche'} @click=${() => choisir('fiche')}>Fiche par élève</button>
            <button type="button" class="btn" id="mode-grille" aria-pressed=${m === 'grille'} @click=${() => choisir('grille')}>Grille de la promo</button>
          </div>
        </div>
        ${attente
          ? html`<div class="attente signal" role="group" aria-labelledby="eleves-attente">
              <p id="eleves-attente">« ${EST_LBL[attente.est]} » pour ${attente.nom} efface ses niveaux, observations et appréciation.</p>
              <div class="actions">
                <button type="button" class="btn danger" id="eleves-confirmer" @click=${() => {
                  attentes.delete(c);
                  const rapport = changerRendu(E, attente.id, attente.est);
                  montrerEleve(c, attente.id);
                  c.peindre();
                  retourSelecteur(c, attente.id);
                  c.rapport(rapport || 'Statut enregistré.');
                }}>Confirmer : effacer</button>
                <button type="button" class="btn ghost" id="eleves-garder" @click=${() => {
                  attentes.delete(c);
                  montrerEleve(c, attente.id);
                  c.peindre();
                  retourSelecteur(c, attente.id);
                  c.rapport('Rien n\'a changé.');
                }}>Garder</button>
              </div>
            </div>`
          : nothing}
        ${m === 'grille' ? grille(c, eleves, lignes) : parEleve(c, eleves, lignes)}`
      : nothing}
    <p class="aide-champ" id="eleves-aide">${aideEtapeEleves(st, promotionDisparue(c.E.promos, f))}</p>
    ${piedEtape(c, 'Enregistrer l\'évaluation')}
  </section>`;
}
