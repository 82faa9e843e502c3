// The welcome panel of an empty start: no saved sheet and no framework with a single competency.
// It offers the ready-made framework (downloaded in the browser, then received as an exchange
// file) and goes once hidden, once the example is loaded, or after a framework was received.
import { html, render } from 'lit-html';
import type { Acces } from '../coffre/acces';
import { plateforme } from '../socle/canal';
import { fichesDe } from '../coffre/catalogue';
import { PRODUIT, REFERENTIEL_ACCUEIL } from '../socle/configuration';
import { focaliserRepli } from '../socle/dialogue';
import { recevoirFichier, referentielVide } from '../echange/ecran-echange';
import type { ExtensionsEspace } from '../socle/pont-types';

export const MESSAGE_NAVIGATEUR = "Le navigateur n'a pas pu être ouvert. Adresse du fichier : ";

/** True when the panel should show: no saved sheet, and every framework of the catalogue empty. */
export async function demarrageVide(acces: Pick<Acces, 'lireEntrees' | 'dresserCatalogue'>): Promise<boolean> {
  const entrees = acces.lireEntrees();
  if (fichesDe(entrees).length > 0) return false;
  const catalogue = await acces.dresserCatalogue(entrees);
  return catalogue.every((e) => referentielVide(e.contenu));
}

export async function afficherAccueil(
  acces: Acces,
  options: {
    offre?: { nom: string; adresse: string };
    ouvrirUrl?: (url: string) => Promise<unknown>;
    /** The workspace's events: the panel goes once the example is loaded. */
    extensions?: Pick<ExtensionsEspace, 'ecouter'>;
  } = {},
): Promise<HTMLElement | null> {
  const main = document.querySelector('main');
  if (!main) return null;
  try {
    if (!(await demarrageVide(acces))) return null;
  } catch {
    return null; // a framework that cannot be projected is no empty start; the boot goes on
  }
  const { nom, adresse } = options.offre ?? REFERENTIEL_ACCUEIL;
  const ouvrirUrl = options.ouvrirUrl ?? plateforme.ouvrirUrl;
  const panneau = document.createElement('section');
  panneau.className = 'accueil-vide';
  panneau.setAttribute('aria-label', 'Pour commencer');
  let erreur = '';
  const telecharger = async () => {
    erreur = '';
    peindre();
    try {
      await ouvrirUrl(adresse);
    } catch {
      erreur = MESSAGE_NAVIGATEUR + adresse;
      peindre();
    }
  };
  const peindre = () =>
    render(
      html`<h2 tabindex="-1">Pour commencer, il vous faut un référentiel</h2>
        <p>${PRODUIT} démarre vide : aucun référentiel ni aucune donnée n'est installé d'office. Vous pouvez recevoir celui du ${nom}, recevoir celui d'un autre enseignant, ou construire le vôtre dans l'onglet Référentiel.</p>
        <ol>
          <li><span>1. Téléchargez le référentiel ${nom} (votre navigateur l'enregistre).</span>
            <button type="button" class="btn" data-role="telecharger" @click=${telecharger}>Télécharger</button></li>
          <li><span>2. Ouvrez le fichier téléchargé : ${PRODUIT} vous montre ce qu'il contient avant de l'installer.</span>
            <button type="button" class="btn primary" data-role="recevoir" @click=${() => recevoirFichier(acces)}>Recevoir le fichier…</button></li>
        </ol>
        <p class="accueil-erreur" role="alert" ?hidden=${erreur === ''}>${erreur}</p>
        <p>Pour simplement découvrir l'application, utilisez « charge un exemple » ci-dessous.</p>
        <button type="button" class="btn ghost" data-role="masquer" @click=${() => {
          retirer();
          focaliserRepli();
        }}>Masquer</button>`,
      panneau,
    );
  const retirer = () => {
    arreterEcoute();
    panneau.remove();
  };
  const arreterEcoute = options.extensions?.ecouter('exemple-charge', retirer) ?? (() => {});
  peindre();
  main.prepend(panneau);
  return panneau;
}
