// Step 2 "Compétences" (`paintPick`): the frame of the ECs chosen at step 1 and its link, the text
// filter, the progress of the promotions with its three filters, the competencies by block with
// their boxes and pills, the count, and "Tout décocher".
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { AIDE_COCHER } from '../modele/editeur';
import {
  barreProgres, cadrePick, dateCourte, filtreTexte, parBloc, passeFiltreProgres, pickProgress, toggleComp, toutDecocher,
  type FiltreProgres, type Progres,
} from '../modele/etape-competences';
import { modifierBrouillon } from '../modele/espace';
import { elevesAvecResultats, lignesOf, opDe, resultatsMasques } from '../modele/formulation';
import type { RefComp } from '../modele/types';
import { texte } from '../modele/valeurs';
import { armerAvecDelai, delBtn, estArmeUi } from './armement';
import type { Contexte } from './contexte';
import { piedEtape } from './etapes';

const FILTRES: readonly { pf: FiltreProgres; texte: string }[] = [
  { pf: 'tout', texte: 'Toutes' },
  { pf: 'todo', texte: 'À évaluer' },
  { pf: 'fait', texte: 'Déjà évaluées' },
];

/** An id usable in a document for a competency code ("C10.3" → "C10-3"). */
export function idCode(code: string): string {
  return code.replace(/[^\w-]+/g, '-');
}

function pastille(p: Progres | undefined): TemplateResult | typeof nothing {
  if (!p) return nothing;
  return html`<span class=${`pastille-progres ${p.etat}`}>${p.pastille}</span>
    ${p.feuilles.length
      ? html`<span class="feuilles">${p.feuilles.map((x) => `${x.titre}${x.date ? ` (${dateCourte(x.date)})` : ''}`).join(' · ')}</span>`
      : nothing}`;
}

export function etapeCompetences(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const ui = c.ui;
  const cadre = cadrePick(E, f, E.REF, ui.allComps);
  const prog = pickProgress(E, f, E.REF);
  const choisis = new Set(f.items.map((it) => it.code));
  const montrees = cadre.comps.filter((comp) => filtreTexte(ui.q, comp, E.REF) && (!prog || passeFiltreProgres(ui.pf, prog.parCode.get(comp.code))));
  const nChoisis = montrees.filter((comp) => choisis.has(comp.code)).length;
  const rangs = new Map(lignesOf(f).flatMap((l) => (l.kind === 'op' ? [[l.op.id, l.rang] as const] : [])));
  const barre = prog && barreProgres(prog, cadre.comps);
  const resultats = elevesAvecResultats(f, lignesOf(f).map((l) => l.cle));

  const ligneComp = (comp: RefComp) => {
    const item = f.items.find((it) => it.code === comp.code);
    const op = item && opDe(f, item);
    const id = `comp-${idCode(comp.code)}`;
    // Unticking a competency whose line carries results takes them out of sight (they stay
    // stored): it asks a second click within six seconds, as the other edits that hide results do.
    const cleArme = `decocher-${comp.code}`;
    const arme = !!item && estArmeUi(c, cleArme, true);
    const masques = (n: number) => `les résultats de ${n} élève${n > 1 ? 's' : ''} saisis sur sa ligne`;
    return html`<li class=${item ? 'comp cochee' : 'comp'}>
      <input type="checkbox" id=${id} .checked=${live(!!item)} aria-describedby=${arme ? `${id}-note` : nothing} @change=${(e: Event) => {
        const m = item ? resultatsMasques(f, (x) => toggleComp(x, comp.code, E.REF)) : { eleves: 0 };
        if (m.eleves && !armerAvecDelai(c, cleArme)) {
          (e.target as HTMLInputElement).checked = true;
          c.rapport(`${comp.code} porte ${masques(m.eleves)} : décoche-la à nouveau pour confirmer. Ils resteront enregistrés, mais ne seront plus affichés.`);
          return;
        }
        modifierBrouillon(E, (x) => toggleComp(x, comp.code, E.REF));
        c.peindre();
        if (m.eleves) c.rapport(`${comp.code} décochée : ${masques(m.eleves)} restent enregistrés, mais ne sont plus affichés.`);
      }} />
      <label for=${id}><span class="code">${comp.code}</span> <span class="libelle">${comp.libelle}</span></label>
      ${arme
        ? html`<span class="note-armee" id=${`${id}-note`}>Décoche à nouveau pour confirmer : ${masques(resultatsMasques(f, (x) => toggleComp(x, comp.code, E.REF)).eleves)} ne seront plus affichés (ils restent enregistrés).</span>`
        : nothing}
      <span class="comp-infos">
        ${pastille(prog?.parCode.get(comp.code))}
        ${op ? html`<span class="op-rang">OP ${rangs.get(op.id)}${texte(op.libelle).trim() ? html` · ${op.libelle}` : nothing}</span>` : nothing}
      </span>
    </li>`;
  };

  return html`<section class="panel etape etape-competences">
    <h2 id="etape-titre" tabindex="-1" data-repli-focus>Compétences</h2>
    <p class="ligne-cadre">${cadre.ligne}${cadre.lien
      ? html` <button type="button" class="lnk" id="comp-cadre" @click=${() => {
          ui.allComps = !ui.allComps;
          c.peindre();
        }}>${cadre.lien}</button>`
      : nothing}</p>
    <div class="barre-filtre">
      <input type="search" id="comp-filtre" placeholder="Filtrer…" aria-label="Filtrer…" .value=${live(ui.q)}
        @input=${(e: Event) => {
          ui.q = (e.target as HTMLInputElement).value;
          c.peindre();
        }} />
      <span class="compte-choix" id="comp-compte">${nChoisis} / ${montrees.length}</span>
      ${f.items.length
        ? delBtn(c, {
            cle: 'ed-decocher',
            texte: 'Tout décocher',
            quoi: '',
            nom: 'Tout décocher',
            confirmation: `Confirmer : décocher les ${f.items.length} compétences${f.ops.length ? ' et défaire les regroupements' : ''}${resultats
              ? ` (les résultats de ${resultats} élève${resultats > 1 ? 's' : ''} restent enregistrés mais ne sont plus affichés)`
              : ''}`,
            delai: true,
            agir: () => {
              modifierBrouillon(E, toutDecocher);
              ui.sel.clear();
              c.peindre();
            },
          })
        : nothing}
    </div>
    ${prog && barre
      ? html`<div class="barre-progres">
          <p>Progression de ${prog.promotions} au ${f.semestre} : <strong>${barre.couvertes}</strong> / ${barre.montrees} déjà évaluées ailleurs, <strong>${barre.aEvaluer}</strong> à évaluer.</p>
          <div class="choix-puces" role="group" aria-label="Progression">
            ${FILTRES.map((x) => html`<button type="button" class="puce-choix" id=${`comp-pf-${x.pf}`} aria-pressed=${ui.pf === x.pf ? 'true' : 'false'}
              @click=${() => {
                ui.pf = x.pf;
                c.peindre();
              }}>${x.texte}</button>`)}
          </div>
        </div>`
      : nothing}
    ${montrees.length
      ? parBloc(montrees, E.REF).map((b) => html`<section class=${Number(b.num) % 2 ? 'bloc impair' : 'bloc'} style=${`--teinte-bloc: ${E.REF.meta.blocTint}`}>
          <h3><span class="bloc-num">BLOC ${b.num}</span> ${b.nom}</h3>
          <ul class="comps">${b.comps.map(ligneComp)}</ul>
        </section>`)
      : html`<p class="discret">Aucune compétence ne correspond à ce filtre.</p>`}
    ${f.items.length ? nothing : html`<p class="aide signal">${AIDE_COCHER}</p>`}
    ${piedEtape(c, 'Enregistrer')}
  </section>`;
}
