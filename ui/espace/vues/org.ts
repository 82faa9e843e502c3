// The tab "Mon établissement" (`paintOrg`): its sub-navigation of six panes and the pane chosen.
import { html, render, type TemplateResult } from 'lit-html';
import { changerVoletOrg, ORG_PANES, type VoletOrg } from '../modele/interface';
import type { Contexte } from './contexte';
import { listeOnglets } from './onglets';
import { voletDiplomes } from './org-diplomes';
import { voletEnseignants } from './org-enseignants';
import { voletEtablissement } from './org-etablissement';
import { voletLivrables } from './org-livrables';
import { voletPromotions } from './org-promotions';
import { voletRepartition } from './org-repartition';

const VOLETS: Readonly<Record<VoletOrg, (c: Contexte) => TemplateResult>> = {
  etab: voletEtablissement,
  dip: voletDiplomes,
  ens: voletEnseignants,
  promo: voletPromotions,
  aff: voletRepartition,
  liv: voletLivrables,
};

export function paintOrg(c: Contexte, hote: HTMLElement = document.getElementById('v-org')!): void {
  const pane = c.ui.org.pane;
  render(
    html`<h1 class="titre-vue">Mon établissement</h1>
      ${listeOnglets({
        label: 'Volets de Mon établissement',
        classe: 'sous-nav',
        onglets: ORG_PANES.map((p) => ({ cle: p.id, id: `org-t-${p.id}`, texte: p.label, panneau: 'org-volet' })),
        actif: pane,
        choisir: (v) => {
          if (v === c.ui.org.pane) return;
          changerVoletOrg(c.ui, v);
          c.peindre();
          window.scrollTo(0, 0);
        },
      })}
      <div role="tabpanel" id="org-volet" class="volet" aria-labelledby=${`org-t-${pane}`}>${VOLETS[pane](c)}</div>`,
    hote,
  );
}
