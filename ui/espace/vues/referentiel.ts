// The tab "Référentiel" (`paintRef`): its three panes ("Définir", "Constituer", "Explorer"); the
// bar both "Constituer" and "Explorer" open with is barre-mention.ts's.
import '../referentiel.css';
import { html, render } from 'lit-html';
import { changerVoletRef, REF_PANES } from '../modele/interface-referentiel';
import type { Contexte } from './contexte';
import { paintExplore } from './explorateur';
import { listeOnglets } from './onglets';
import { paintConstituer, paintDico } from './referentiel-panes';

export function paintRef(c: Contexte, hote: HTMLElement = document.getElementById('v-ref')!): void {
  const pane = c.ui.ref.pane;
  const contenu = pane === 'definir' ? paintDico(c) : pane === 'constituer' ? paintConstituer(c) : paintExplore(c);
  render(
    html`<h1 class="titre-vue" tabindex="-1" data-repli-focus>Référentiel</h1>
      ${listeOnglets({
        label: 'Volets du référentiel',
        classe: 'sous-nav',
        onglets: REF_PANES.map((p) => ({ cle: p.id, id: `ref-t-${p.id}`, texte: p.label, panneau: 'ref-volet' })),
        actif: pane,
        choisir: (v) => ouvrirVolet(c, v),
      })}
      <div role="tabpanel" id="ref-volet" class="volet" aria-labelledby=${`ref-t-${pane}`}>${contenu}</div>`,
    hote,
  );
}

export function ouvrirVolet(c: Contexte, v: 'definir' | 'constituer' | 'explorer'): void {
  if (!changerVoletRef(c.ui, v)) return;
  c.peindre();
  window.scrollTo(0, 0);
}
