// "Mes évaluations" (tab state "saved"): the saved sheets in the order of `fiches`, "+ Nouvelle
// évaluation", opening a sheet (click, Enter or Space on its row) and "Dupliquer". The follow-up,
// filters and row menu join this list with the results.
import { html, render, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { dupliquerFiche, nouvelleFiche, ouvrirFiche } from '../modele/editeur';
import { classesDisp } from '../modele/etablissement';
import type { Fiche } from '../modele/types';
import { texte, textes } from '../modele/valeurs';
import { afficherOnglet } from './cadre';
import type { Contexte } from './contexte';

function nouvelle(c: Contexte): void {
  nouvelleFiche(c.E, c.ui);
  afficherOnglet(c, 'new');
  document.getElementById('etape-titre')?.focus();
}

function ouvrir(c: Contexte, id: string): void {
  if (!ouvrirFiche(c.E, c.ui, id)) return;
  afficherOnglet(c, 'new');
  document.getElementById('etape-titre')?.focus();
}

function livrables(f: Fiche): string {
  const l = textes(f.livrables);
  return l.length ? `${l[0]}${l.length > 1 ? ` +${l.length - 1}` : ''}` : '—';
}

function ligne(c: Contexte, f: Fiche): TemplateResult {
  const E = c.E;
  const promos = classesDisp(E.DATA, E.promos, f) || texte(f.classe).trim() || '—';
  const touche = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    ouvrir(c, f.id);
  };
  return html`<tr class=${f.annulee ? 'ligne-fiche annulee' : 'ligne-fiche'} id=${`fiche-${f.id}`} tabindex="0"
    aria-label=${`Ouvrir « ${texte(f.titre).trim() || 'Sans titre'} »`} @keydown=${touche}
    @click=${(e: MouseEvent) => {
      if (!(e.target as Element).closest('.actions-fiche')) ouvrir(c, f.id);
    }}>
    <td>${promos}</td>
    <td>${f.semestre}</td>
    <td class="titre-fiche">${texte(f.titre).trim() || 'Sans titre'}</td>
    <td>${livrables(f)}</td>
    <td>${Array.isArray(f.items) ? f.items.length : 0}</td>
    <td class="actions-fiche">
      <button type="button" class="btn ghost" id=${`dupliquer-${f.id}`} aria-label=${`Dupliquer « ${texte(f.titre).trim() || 'Sans titre'} »`}
        @click=${() => {
          if (!dupliquerFiche(E, c.ui, f.id)) return;
          afficherOnglet(c, 'new');
          document.getElementById('etape-titre')?.focus();
          c.rapport('Copie prête : enregistre-la pour la garder.');
        }}>Dupliquer</button>
    </td>
  </tr>`;
}

export function paintList(c: Contexte, hote: HTMLElement = document.getElementById('v-saved')!): void {
  const fiches = c.E.fiches;
  render(
    html`<h1 class="titre-vue">Mes évaluations</h1>
      <section class="panel">
        <div class="entete-liste">
          <h2 tabindex="-1" data-repli-focus>Évaluations enregistrées <span class="compte">${fiches.length}</span></h2>
          <button type="button" class="btn primary" id="liste-nouvelle" @click=${() => nouvelle(c)}>+ Nouvelle évaluation</button>
        </div>
        ${fiches.length
          ? html`<table class="table-org table-fiches">
              <thead><tr>
                <th scope="col">Promotion</th><th scope="col">Sem.</th><th scope="col">Intitulé</th><th scope="col">Livrables</th>
                <th scope="col">Comp.</th><th scope="col"><span class="invisible">Actions</span></th>
              </tr></thead>
              <tbody>${repeat(fiches, (f) => f.id, (f) => ligne(c, f))}</tbody>
            </table>`
          : html`<p class="discret">Aucune évaluation enregistrée.</p>`}
      </section>`,
    hote,
  );
}
