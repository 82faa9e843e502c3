// The export entries of a row's menu in "Mes évaluations", the two cards shown before an export
// (planned dates before a blank grid, unfinished evaluation before restitutions) and the hand-over
// to the export flow with the page's libraries and document saver. The rules are in modele/export.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { ouvrirDialogue, type Dialogue } from '../../socle/dialogue';
import { constructeursDocuments } from '../documents/constructeurs';
import type { Bibliotheques } from '../documents/tableur';
import { isoToday } from '../modele/calendrier';
import {
  AIDE_NON_FINIS, AIDE_SANS_ELEVE, enregistrerDates, exportFiche, exportItems, rappelDates, resultatsSansEleve, texteNonFinis, texteSansEleve, type EntreeMenu, type FormatExport, type ModeExport, type ServicesExport,
} from '../modele/export';
import { migF } from '../modele/fiche';
import { elevesNonFinis } from '../modele/resultats';
import type { Fiche } from '../modele/types';
import { copie, texte } from '../modele/valeurs';
import '../export.css';
import { avantDeRemplacer } from './brouillon';
import type { Contexte } from './contexte';

/** The libraries the bridge puts on the page (the spreadsheet library, the ZIP library). */
function bibliotheques(): Bibliotheques {
  const w = window as unknown as Partial<Bibliotheques>;
  if (!w.XLSX || !w.JSZip) throw new Error('les bibliothèques de documents sont absentes de la page');
  return { XLSX: w.XLSX, JSZip: w.JSZip };
}

export function servicesExport(c: Contexte): ServicesExport {
  const pont = window.zelmoPont;
  return {
    constructeurs: constructeursDocuments(bibliotheques),
    sauver: pont?.telechargements ? (demande) => pont.telechargements.save(demande) : undefined,
    rapport: c.rapport,
  };
}

/**
 * The export entries of the menu of sheet `f`. `fermerMenu` closes the menu and puts the focus back
 * on its button, so that a card opened next returns the focus there.
 */
export function menuExport(c: Contexte, f: Fiche, fermerMenu: () => void): TemplateResult {
  const i = c.E.fiches.indexOf(f);
  // One group per heading, named by it: the entries keep their visible names ("Excel .xlsx").
  const groupes: { titre: string; entrees: Extract<EntreeMenu, { type: 'format' }>[] }[] = [];
  for (const e of exportItems(c.E)) {
    if (e.type === 'titre') groupes.push({ titre: e.texte, entrees: [] });
    else if (e.type === 'format') groupes.at(-1)?.entrees.push(e);
  }
  return html`${groupes.map((g, k) => {
    const id = `export-${f.id}-titre-${k}`;
    return html`${k ? html`<hr class="separateur-export" />` : nothing}
      <div class="groupe-export" role="group" aria-labelledby=${id}>
        <p class="titre-export" id=${id}>${g.titre}</p>
        ${g.entrees.map((e) => html`<button type="button" class="btn ghost entree-export" id=${`export-${f.id}-${e.xmode}-${e.xk}`}
          data-xk=${e.xk} data-xmode=${e.xmode} data-xi=${i}
          @click=${() => {
            fermerMenu();
            demanderExport(c, i, e.xk, e.xmode);
          }}>${e.nom} <span class="discret">${e.ext}</span></button>`)}
      </div>`;
  })}`;
}

/**
 * The card before an export, then the export itself. When the draft is this very sheet and holds
 * changes, the teacher first chooses to save them (the document then carries them) or to export
 * the saved copy as it is.
 */
export function demanderExport(c: Contexte, i: number, xk: FormatExport, mode: ModeExport): void {
  const id = c.E.fiches[i]?.id;
  if (!id) return;
  const exporter = () => {
    // Saved just now, the sheet is a new record: read it again.
    const f = c.E.fiches[i];
    if (f?.id !== id) return;
    const lancer = () => {
      // A saved blank grid changes the sheet's follow-up: the list shows it.
      void exportFiche(c.E, i, xk, mode, servicesExport(c)).then((enregistre) => {
        if (enregistre && mode === 'eval') c.peindre();
      });
    };
    if (mode === 'eval') askExportDates(c, f, lancer);
    else askRestitWarn(c, f, lancer);
  };
  if (c.E.F.id !== id) {
    exporter();
    return;
  }
  avantDeRemplacer(c, () => {
    c.peindre();
    exporter();
  });
}

/** Closes the card on a click on its backdrop. */
function fermerSurFond(d: Dialogue): void {
  const fond = d.boite.parentElement;
  fond?.addEventListener('click', (e) => {
    if (e.target === fond) d.fermer();
  });
}

/** The planned-dates reminder before a blank grid. */
export function askExportDates(c: Contexte, f: Fiche, suite: () => void): Dialogue {
  const titre = texte(f.titre).trim() || 'Sans titre';
  let distrib = texte(f.distribPrev);
  let rendu = texte(f.renduPrev);
  const d = ouvrirDialogue(`Dates prévues — rappel avant l'export de « ${titre} »`, html`<div class="carte-export"></div>`);
  fermerSurFond(d);
  const hote = d.boite.querySelector<HTMLElement>('.carte-export')!;
  const peindre = () => {
    const r = rappelDates(distrib, rendu, isoToday());
    const ligne = (id: string, label: string, valeur: string, st: { texte: string; alerte: boolean }, poser: (v: string) => void, min?: string) =>
      html`<div class="date-export">
        <label for=${id}>${label}</label>
        <input type="date" id=${id} .value=${valeur} min=${min || nothing} aria-describedby=${`${id}-statut`}
          @input=${(e: Event) => {
            poser((e.target as HTMLInputElement).value);
            peindre();
          }} />
        <span id=${`${id}-statut`} class=${st.alerte ? 'statut-date alerte' : 'statut-date'}>${st.texte}</span>
      </div>`;
    render(
      html`${ligne('export-distrib', 'Distribution aux élèves', distrib, r.distrib, (v) => (distrib = v))}
        ${ligne('export-rendu', 'Date butoir de rendu', rendu, r.rendu, (v) => (rendu = v), distrib)}
        <p class="discret">${r.aide}</p>
        <div class="echange-actions">
          <button type="button" class="btn ghost" @click=${() => d.fermer()}>Annuler</button>
          <button type="button" class="btn primary" id="export-dates-ok" @click=${() => {
            enregistrerDates(c.E, f, distrib, rendu);
            d.fermer();
            c.peindre();
            suite();
          }}>Exporter</button>
        </div>`,
      hote,
    );
  };
  peindre();
  hote.querySelector<HTMLElement>('#export-distrib')?.focus();
  return d;
}

/** A warning before restitutions: "Annuler", or "Exporter quand même" (focused) which goes on. */
function avertirAvantRestitution(titre: string, contenu: TemplateResult, suite: () => void): Dialogue {
  const d = ouvrirDialogue(titre, html`${contenu}
    <div class="echange-actions">
      <button type="button" class="btn ghost" @click=${() => d.fermer()}>Annuler</button>
      <button type="button" class="btn primary" id="export-quand-meme" @click=${() => {
        d.fermer();
        suite();
      }}>Exporter quand même</button>
    </div>`);
  fermerSurFond(d);
  d.boite.querySelector<HTMLElement>('#export-quand-meme')?.focus();
  return d;
}

/**
 * Before restitutions: a warning when they would hold no student although the sheet carries
 * results, else the unfinished-evaluation warning; none when every student is finished.
 */
export function askRestitWarn(c: Contexte, f: Fiche, suite: () => void): Dialogue | null {
  const fiche = migF(copie(f));
  const orphelins = resultatsSansEleve(c.E, fiche);
  if (orphelins) {
    return avertirAvantRestitution('Aucun élève à restituer', html`<p>${texteSansEleve(orphelins)}</p>
      <p class="discret">${AIDE_SANS_ELEVE}</p>`, suite);
  }
  const nonFinis = elevesNonFinis(c.E, fiche);
  if (!nonFinis.length) {
    suite();
    return null;
  }
  return avertirAvantRestitution('Évaluation pas terminée', html`<p>${texteNonFinis(nonFinis.map((e) => e.nom))}</p>
    <p class="discret">${AIDE_NON_FINIS}</p>`, suite);
}
