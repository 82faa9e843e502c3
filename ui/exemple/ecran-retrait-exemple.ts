// "Retirer l'exemple": the buttons the workspace shows, in its slots, after "+ Nouvelle évaluation"
// and "Charger un exemple" while the example's snapshot exists, and the confirmation of its removal.
// The snapshot itself is written by the loader at each loading (instantane-exemple.ts); the
// removal's rules are in retrait-exemple.ts.
import { html, nothing } from 'lit-html';
import type { Acces } from '../coffre/acces';
import { ouvrirDialogue, type Dialogue } from '../socle/dialogue';
import type { Emplacement, ExtensionsEspace } from '../socle/pont-types';
import { brancherRemplacement } from '../droits/ecran-droits-eleves';
import { CLE_EXEMPLE } from '../socle/cles';
import { lireInstantane, retirerExemple } from './retrait-exemple';

/** The workspace's slots where "Retirer l'exemple" stands: after "+ Nouvelle évaluation", after "Charger un exemple". */
export const EMPLACEMENTS_RETRAIT: readonly Emplacement[] = ['entete-liste', 'volet-exemple'];

/** Whether a valid snapshot exists, read again only when its stored text changed. */
function lecteurInstantane(acces: Pick<Acces, 'lireEntree'>): () => boolean {
  let texte: string | null | undefined;
  let valide = false;
  return () => {
    const t = acces.lireEntree(CLE_EXEMPLE);
    if (t !== texte) {
      texte = t;
      valide = t !== null && lireInstantane({ [CLE_EXEMPLE]: t }) !== null;
    }
    return valide;
  };
}

/**
 * At boot, before the workspace's script runs: "Retirer l'exemple" in both slots, shown at each
 * paint while a snapshot exists (the loading writes it before the list is painted again).
 */
export function brancherRetraitExemple(acces: Acces, extensions: ExtensionsEspace): void {
  const present = lecteurInstantane(acces);
  for (const emplacement of EMPLACEMENTS_RETRAIT) {
    extensions.ajouterAction(emplacement, {
      texte: "Retirer l'exemple",
      classes: 'ghost retrait-exemple',
      visible: present,
      agir: () => confirmerRetrait(acces),
    });
  }
}

/** The confirmation dialog "Retirer l'exemple"; null when there is no snapshot. */
export function confirmerRetrait(acces: Acces): Dialogue | null {
  const entrees = acces.lireEntrees();
  const instantane = lireInstantane(entrees);
  if (!instantane) return null;
  const { entrees: nouvelles, bilan } = retirerExemple(entrees, instantane);
  const d = ouvrirDialogue(
    "Retirer l'exemple",
    html`<p>${bilan.evaluationsRetirees} évaluation(s) d'exemple et ${bilan.promotionsRetirees} promotion(s) d'exemple seront retirées.</p>
      <p>Tout ce que vous avez créé vous-même est conservé.</p>
      ${bilan.promotionsGardees
        ? html`<p>${bilan.promotionsGardees} promotion(s) d'exemple sont gardées, car vos évaluations s'y rattachent.</p>`
        : nothing}
      <p>${bilan.etablissementConserve
        ? "Vous avez modifié l'établissement ou le référentiel depuis : ceux de l'exemple restent en place, à ajuster à la main."
        : bilan.referentielGarde
          ? "Des évaluations que vous avez créées reposent sur l'établissement et le référentiel de l'exemple : ils restent en place, à ajuster à la main."
          : "L'établissement et le référentiel reviennent à leur état d'avant l'exemple."}</p>
      <p class="echange-erreur" role="alert" hidden></p>
      <div class="echange-actions">
        <button type="button" class="btn ghost" data-role="annuler">Annuler</button>
        <button type="button" class="btn danger" data-role="retirer">Retirer l'exemple</button>
      </div>`,
  );
  d.boite.querySelector('[data-role=annuler]')!.addEventListener('click', () => d.fermer());
  brancherRemplacement(acces, d, d.boite.querySelector<HTMLButtonElement>('[data-role=retirer]')!, () => nouvelles);
  return d;
}
