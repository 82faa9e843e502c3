// "Retirer l'exemple": the buttons beside "+ Nouvelle évaluation" and "Charger un exemple" while the
// example's snapshot exists, and the confirmation of its removal. The snapshot itself is written by
// the loader at each loading (instantane-exemple.ts); the removal's rules are in retrait-exemple.ts.
import { html, nothing } from 'lit-html';
import type { Acces } from '../coffre/acces';
import { ouvrirDialogue, type Dialogue } from '../socle/dialogue';
import { brancherRemplacement } from '../droits/ecran-droits-eleves';
import { CLE_EXEMPLE } from '../droits/donnees-eleve';
import { lireInstantane, retirerExemple } from './retrait-exemple';

/** The buttons after which "Retirer l'exemple" stands: "+ Nouvelle évaluation", "Charger un exemple". */
export const ANCRES_RETRAIT = ['bNew', 'liste-nouvelle', 'bDemo'];
/** The buttons that load the example. */
export const BOUTONS_EXEMPLE = ['bDemo', 'bDemo2'];

function boutonRetrait(acces: Acces): HTMLButtonElement {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'btn ghost retrait-exemple';
  b.textContent = "Retirer l'exemple";
  b.addEventListener('click', () => confirmerRetrait(acces));
  return b;
}

/** Whether a valid snapshot exists, read again only when its stored text changed. */
function lecteurInstantane(acces: Acces): () => boolean {
  let texte: string | undefined;
  let valide = false;
  return () => {
    const t = acces.lireEntrees()[CLE_EXEMPLE];
    if (t !== texte) {
      texte = t;
      valide = lireInstantane({ [CLE_EXEMPLE]: t }) !== null;
    }
    return valide;
  };
}

/**
 * Makes the buttons match the snapshot. With `toutRefaire`, every button is removed first (the
 * snapshot just changed); otherwise only missing ones are added, so that views painted later (the
 * settings tab) get theirs without the buttons shown being replaced.
 */
function ajusterBoutons(acces: Acces, present: boolean, toutRefaire: boolean): void {
  if (toutRefaire || !present) for (const b of document.querySelectorAll('.retrait-exemple')) b.remove();
  if (!present) return;
  for (const id of ANCRES_RETRAIT) {
    const ancre = document.getElementById(id);
    if (!ancre || ancre.nextElementSibling?.classList.contains('retrait-exemple')) continue;
    ancre.after(boutonRetrait(acces));
  }
}

export function afficherBoutonsRetrait(acces: Acces): void {
  ajusterBoutons(acces, lireInstantane(acces.lireEntrees()) !== null, true);
}

/**
 * At boot: the buttons now and whenever the views repaint, and after a loading of the example (the
 * loader writes the snapshot in the click's own handler) the welcome panel goes.
 */
export function suivreExemple(acces: Acces): void {
  const present = lecteurInstantane(acces);
  document.addEventListener(
    'click',
    (e) => {
      const cible = e.target instanceof Element ? e.target : null;
      if (!cible || !BOUTONS_EXEMPLE.some((id) => cible.closest(`#${id}`))) return;
      setTimeout(() => {
        afficherBoutonsRetrait(acces);
        document.querySelector('.accueil-vide')?.remove();
      }, 0);
    },
    true,
  );
  // Cheap on every repaint: a few lookups by id, the snapshot parsed only when its text changed.
  new MutationObserver(() => ajusterBoutons(acces, present(), false)).observe(document.body, { childList: true, subtree: true });
  afficherBoutonsRetrait(acces);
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
