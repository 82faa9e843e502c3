// The tab "Progression" (`paintProg`): the filter bar (`progFiltres`), then the promotion view (the
// semester's competencies, their coverage by the saved sheets and the spread of the students'
// latest levels) or, with the module Élèves, the student view (his evaluations of the semester,
// the trajectory of each competency, the DN MADE stages, his position in the class). Every figure
// comes from the model's progression modules; this module only draws it.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { nivColor } from '../modele/echelles';
import { vueMention } from '../modele/espace';
import { echelleRef, type EchelleRef } from '../modele/niveaux-reference';
import { cadreProg, choisirPromoProg, optionsPromos, type Cadre, type EtatProg, type FiltreComp } from '../modele/progression';
import { aideEleve, ETAT_EVAL_LBL, PAS_DE_NIVEAU, vueEleve, type LigneAcq } from '../modele/progression-eleve';
import {
  AIDE_PROMO, ETAT_COMP_LBL, lignePromo, RIEN_A_AFFICHER, titreRepartition, vuePromo, type LigneComp, type VuePromo,
} from '../modele/progression-promo';
import { dateCourte } from '../modele/suivi';
import type { Promotion } from '../modele/types';
import '../progression.css';
import type { Contexte } from './contexte';

const FILTRES: readonly { cle: FiltreComp; label: string }[] = [
  { cle: 'tout', label: 'Toutes' },
  { cle: 'todo', label: 'À évaluer' },
  { cle: 'fait', label: 'Évaluées' },
];

function changer(c: Contexte, f: (st: EtatProg) => void): void {
  f(c.ui.prog);
  c.peindre();
}

const valeurDe = (e: Event) => (e.currentTarget as HTMLSelectElement).value;

/** The filter bar: promotion, semester, the view, then what the view shown offers. */
export function progFiltres(c: Contexte, k: Cadre, suite: TemplateResult | typeof nothing): TemplateResult {
  const st = c.ui.prog;
  const groupes = optionsPromos(c.E, k.promos, k.as);
  const option = (o: { id: string; libelle: string }) => html`<option value=${o.id} ?selected=${o.id === st.promo}>${o.libelle}</option>`;
  return html`<div class="prog-filtres" role="group" aria-label="Filtres de la progression">
    <label>Promotion
      <select id="prog-promo" @change=${(e: Event) => changer(c, (s) => choisirPromoProg(s, valeurDe(e)))}>
        ${groupes.map((g) => (g.groupe === null ? g.promos.map(option) : html`<optgroup label=${g.groupe}>${g.promos.map(option)}</optgroup>`))}
      </select></label>
    <label>Semestre
      <select id="prog-sem" @change=${(e: Event) => changer(c, (s) => { s.sem = valeurDe(e); })}>
        ${k.sems.map((x) => html`<option value=${x} ?selected=${x === k.sem}>${x}${x === k.enCours ? ' (en cours)' : ''}</option>`)}
      </select></label>
    ${c.E.MOD.eleves
      ? html`<div class="prog-bascule" role="group" aria-label="Vue">
          ${(['promo', 'eleve'] as const).map((v) => html`<button type="button" class="btn" id=${`prog-vue-${v}`} aria-pressed=${st.view === v ? 'true' : 'false'}
            @click=${() => changer(c, (s) => { s.view = v; })}>${v === 'promo' ? 'Promotion' : 'Élève'}</button>`)}
        </div>`
      : nothing}
    ${suite}
  </div>`;
}

function barre(pct: number, label: string): TemplateResult {
  return html`<div class="prog-barre" role="progressbar" aria-label=${label} aria-valuemin="0" aria-valuemax="100" aria-valuenow=${pct}
    aria-valuetext=${`${pct} %`}><span style=${`width:${pct}%`}></span></div>`;
}

function repartition(l: LigneComp, total: number, ref: EchelleRef): TemplateResult {
  const sans = total - l.done;
  const titre = titreRepartition(ref.LV, l.repartition);
  // One element: each level a stretch of the background, in its colour; grey for students without level.
  const arrets: string[] = [];
  let x = 0;
  l.repartition.forEach((n, i) => {
    if (!n) return;
    const y = x + (n / total) * 100;
    arrets.push(`${nivColor(i, ref.NL)} ${x}% ${y}%`);
    x = y;
  });
  if (sans > 0) arrets.push(`var(--line-strong) ${x}% 100%`);
  return html`<div class="prog-repartition" role="img" aria-label=${titre} title=${titre}
    style=${arrets.length ? `background:linear-gradient(to right,${arrets.join(',')})` : ''}></div><span class="discret">${l.done}/${total} élèves</span>`;
}

function ligneComp(c: Contexte, l: LigneComp, v: VuePromo, ref: EchelleRef): TemplateResult {
  // One text, a sheet a line.
  const fiches = (l.inSem.length ? l.inSem.map((f) => `${f.titre} (${dateCourte(f.date)})`) : l.ailleurs.map((f) => `${f.sem} · ${f.titre}`)).join('\n');
  return html`<tr id=${`prog-c-${l.code.replace(/[^A-Za-z0-9]/g, '-')}`}>
    <td><span class=${`prog-etat ${l.etat}`}>${ETAT_COMP_LBL[l.etat]}</span></td>
    <th scope="row"><b>${l.code}</b> ${l.libelle}${l.ecs ? html` <div class="discret">${l.ecs}</div>` : nothing}</th>
    <td class="prog-fiches">${fiches || '—'}</td>
    ${c.E.MOD.eleves ? html`<td>${l.inSem.length && v.eleves ? repartition(l, v.eleves, ref) : nothing}</td>` : nothing}
  </tr>`;
}

function vueDePromo(c: Contexte, k: Cadre, p: Promotion): TemplateResult {
  const st = c.ui.prog;
  const v = vuePromo(c.E, st, p, k.sem, k.today);
  const ref = echelleRef(c.E);
  const ligne = lignePromo(v, p.nom, k.sem, !!c.E.MOD.eleves);
  const choixEns = v.selecteur && v.enseignants.length
    ? html`<label>Enseignant
        <select id="prog-ens" @change=${(e: Event) => changer(c, (s) => { s.t = valeurDe(e) ? [valeurDe(e)] : []; })}>
          <option value="" ?selected=${!v.restreint.length}>Tous</option>
          ${v.enseignants.map((t) => html`<option value=${t.id} ?selected=${v.restreint.some((x) => x.id === t.id)}>${t.nom}</option>`)}
        </select></label>`
    : nothing;
  const filtre = html`<label>Compétences
    <select id="prog-filtre" @change=${(e: Event) => changer(c, (s) => { s.f = valeurDe(e) as FiltreComp; })}>
      ${FILTRES.map((f) => html`<option value=${f.cle} ?selected=${f.cle === st.f}>${f.label}</option>`)}
    </select></label>`;
  return html`${progFiltres(c, k, html`${choixEns}${filtre}`)}
    <section class="panel prog-resume" aria-labelledby="prog-resume">
      <h2 id="prog-resume">${v.resume}</h2>
      ${barre(v.pct, 'Compétences évaluées')}
      <p id="prog-ligne">${ligne.debut}${ligne.aEvaluer !== null ? html` · <b>${ligne.aEvaluer}</b> à évaluer` : ' · tout est couvert'}</p>
    </section>
    ${v.vide
      ? html`<p class="panel" id="prog-rien">${RIEN_A_AFFICHER}</p>`
      : v.blocs.map((b) => html`<section class="panel prog-bloc" aria-labelledby=${`prog-bloc-${b.num}`} tabindex=${c.DEVICE.phone ? '0' : nothing}>
          <h3 id=${`prog-bloc-${b.num}`}>${b.titre}</h3>
          <table class="prog-table">
            <colgroup><col class="c-etat" /><col /><col class="c-fiches" />${c.E.MOD.eleves ? html`<col class="c-repartition" />` : nothing}</colgroup>
            <thead><tr><th scope="col">État</th><th scope="col">Compétence</th><th scope="col">Évaluations</th>
              ${c.E.MOD.eleves ? html`<th scope="col">Derniers niveaux</th>` : nothing}</tr></thead>
            <tbody>${b.lignes.map((l) => ligneComp(c, l, v, ref))}</tbody>
          </table>
        </section>`)}
    <p class="aide">${AIDE_PROMO}</p>`;
}

function ligneAcq(c: Contexte, l: LigneAcq, ref: EchelleRef): TemplateResult {
  return html`<tr id=${`prog-a-${l.code.replace(/[^A-Za-z0-9]/g, '-')}`} class=${l.acquise ? 'acquise' : ''}>
    <td><span class="prog-niveau" style=${`background:${nivColor(l.actuel, ref.NL)}`}>${ref.LV[l.actuel] ?? '—'}</span></td>
    <th scope="row"><b>${l.code}</b> ${l.libelle}</th>
    <td>${l.classe ? html`${l.classe.texte} <div>${l.classe.position}</div>` : '—'}</td>
    <td>${l.trajectoire.map((r, i) => `${i ? ` ${l.fleches[i - 1]} ` : ''}${r.sem} · ${ref.LV[r.niv]}`).join('')}
      <div class="discret">${l.tendance}</div></td>
    ${c.E.MOD.dn
      ? html`<td><span class="prog-paliers">${l.paliers.map((x) => html`<span class=${`palier ${x.etat}`} role="img" aria-label=${x.titre} title=${x.titre}>${x.label}</span>`)}</span></td>`
      : nothing}
  </tr>`;
}

function vueDEleve(c: Contexte, k: Cadre, p: Promotion): TemplateResult {
  const st = c.ui.prog;
  const v = vueEleve(c.E, st, p, k.sem, k.today);
  const ref = echelleRef(c.E);
  if (v.vide || !v.el) return html`${progFiltres(c, k, nothing)}<p class="panel" id="prog-eleve-vide">${v.vide}</p>`;
  const i = v.position - 1;
  const aller = (j: number) => changer(c, (s) => { s.el = v.eleves[j]!.id; });
  const choix = html`<label>Élève
      <select id="prog-eleve" @change=${(e: Event) => changer(c, (s) => { s.el = valeurDe(e); })}>
        ${v.eleves.map((e) => html`<option value=${e.id} ?selected=${e.id === v.el!.id}>${e.nom}</option>`)}
      </select></label>
    <button type="button" class="btn" id="prog-prec" aria-label="Élève précédent" title="Élève précédent" ?disabled=${i <= 0} @click=${() => aller(i - 1)}>‹</button>
    <span id="prog-position">${v.position} / ${v.eleves.length}</span>
    <button type="button" class="btn" id="prog-suiv" aria-label="Élève suivant" title="Élève suivant" ?disabled=${i >= v.eleves.length - 1} @click=${() => aller(i + 1)}>›</button>`;
  return html`${progFiltres(c, k, choix)}
    <section class="panel" aria-labelledby="prog-sem-titre">
      <h2 id="prog-sem-titre">${v.el.nom} — ${k.sem}</h2>
      <p id="prog-eleve-resume">${v.resume}</p>
      ${v.evals.length ? barre(v.pct, 'Évaluations complètes') : nothing}
      <p id="prog-retards">${v.retards ? v.retards.map((r, j) => html`${j ? ' · ' : ''}${r.gras ? html`<b>${r.texte}</b>` : r.texte}`) : v.retardVide}</p>
      ${v.indicateurs.length
        ? html`<ul class="prog-indicateurs">${v.indicateurs.map((x) => html`<li class=${x.signe ?? ''}>
            <span class="label">${x.label}</span> <b>${x.valeur}</b>${x.classe ? html` <span class="discret">${x.classe}</span>` : nothing}</li>`)}</ul>`
        : nothing}
      ${v.evals.length
        ? html`<table class="prog-table" id="prog-evals">
            <colgroup><col /><col class="c-etat" /><col class="c-court" /><col class="c-court" /></colgroup>
            <thead><tr><th scope="col">Évaluation</th><th scope="col">État</th><th scope="col">Lignes</th><th scope="col">Promotion</th></tr></thead>
            <tbody>${v.evals.map((e) => html`<tr id=${`prog-e-${e.id}`}>
              <th scope="row">${e.titre}${e.dates ? html` <div class="discret">${e.dates}</div>` : nothing}</th>
              <td><span class=${`prog-etat ${e.etat}`}>${ETAT_EVAL_LBL[e.etat]}</span></td>
              <td>${e.detail}</td><td>${e.promo}</td></tr>`)}</tbody>
          </table>`
        : nothing}
    </section>
    <section class="panel" aria-labelledby="prog-acq-entete">
      <h2 id="prog-acq-entete">${v.entete}</h2>
      ${v.blocs.length
        ? v.blocs.map((b) => html`<div class="prog-bloc"><h3 id=${`prog-abloc-${b.num}`}>${b.titre}</h3>
            <table class="prog-table" aria-labelledby=${`prog-abloc-${b.num}`}>
              <colgroup><col class="c-etat" /><col /><col class="c-classe" /><col class="c-trajectoire" />${c.E.MOD.dn ? html`<col class="c-paliers" />` : nothing}</colgroup>
              <thead><tr><th scope="col">Niveau</th><th scope="col">Compétence</th><th scope="col">Classe</th><th scope="col">Trajectoire</th>
                ${c.E.MOD.dn ? html`<th scope="col">Niveaux DN MADE</th>` : nothing}</tr></thead>
              <tbody>${b.lignes.map((l) => ligneAcq(c, l, ref))}</tbody>
            </table></div>`)
        : html`<p id="prog-pas-de-niveau">${PAS_DE_NIVEAU}</p>`}
    </section>
    <p class="aide">${aideEleve(!!c.E.MOD.dn)}</p>`;
}

export function paintProg(c: Contexte, hote: HTMLElement = document.getElementById('v-prog')!): void {
  const st = c.ui.prog;
  if (!c.E.MOD.eleves) st.view = 'promo';
  const k = cadreProg(c.E, st);
  // Competencies are read in the framework of the promotion's mention.
  if (k.mention) vueMention(c.E, k.mention);
  let corps: TemplateResult;
  if (!k.p) corps = html`<div class="panel" id="prog-aucune"><p>${k.vide[0]}</p><p>${k.vide[1]}</p></div>`;
  else corps = st.view === 'eleve' ? vueDEleve(c, k, k.p) : vueDePromo(c, k, k.p);
  render(html`<h1 class="titre-vue" tabindex="-1" data-repli-focus>Progression</h1>${corps}`, hote);
}
