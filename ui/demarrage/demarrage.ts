// The page's entry point: obtains the vault's entries and the user's identity, builds the store
// and the saver, registers the additions on the workspace's extension points, then hands the
// bridge to the workspace layer and places the rest of the additions.
import { dansLeShell } from '../socle/canal';
import { confirmerFermetureSansEnregistrer, installerFermeture, retarderFermeture } from '../coffre/fermeture';
import { MagasinEntrees, type Entrees } from '../socle/magasin';
import { installerPont } from './pont';
import { PRODUIT } from '../socle/configuration';
import { enregistrerCoffre, etatCoffre, lireCoffre } from '../coffre/client-coffre';
import { afficherEcransCoffre, demanderIdentite } from '../coffre/ecrans-coffre';
import { EnregistreurDiffere, minuterie, DELAI_ENREGISTREMENT } from '../coffre/enregistreur';
import { afficherBandeauEnregistrement } from '../coffre/bandeau';
import { lireIdentite, texteIdentite } from '../coffre/identite';
import { creerAcces, creerGestionnaireChangement } from '../coffre/acces';
import { CLE_IDENTITE, CLES } from '../socle/cles';
import { afficherBoutonCompte, ajouterPied } from '../coffre/compte';
import { annoncerDocument } from '../coffre/annonce';
import { brancherPanneauDonnees, rappelerConservation } from '../droits/ecran-droits-eleves';
import { brancherRetraitExemple } from '../exemple/ecran-retrait-exemple';
import { creerExtensions } from '../socle/extensions-espace';
import type { ExtensionsEspace } from '../socle/pont-types';
import type { Acces } from '../coffre/acces';
import { afficherBoutonEchange, recevoirFichierLancement } from '../echange/ecran-echange';
import { afficherAccueil } from './accueil';
import { focaliserRepli } from '../socle/dialogue';

export async function obtenirEntrees(): Promise<Entrees> {
  const etat = await etatCoffre();
  if (etat === 'ouvert') return lireCoffre();
  return afficherEcransCoffre(etat === 'verrouille');
}

/**
 * The additions' buttons on the workspace's extension points, registered before its script runs so
 * that its first paint shows them.
 */
export function brancherAjouts(acces: Acces): ExtensionsEspace {
  const extensions = creerExtensions();
  brancherRetraitExemple(acces, extensions);
  brancherPanneauDonnees(acces, extensions);
  return extensions;
}

export async function demarrer(): Promise<void> {
  const racine = document.documentElement;
  if (!dansLeShell()) {
    // A plain browser: an empty in-memory workspace, lost with the page.
    racine.classList.remove('coffre-ferme');
    await installerPont(new MagasinEntrees({}));
    return;
  }
  if (navigator.webdriver) {
    // Automation only (the program started with --automation): lets end-to-end tests hold the close sequence.
    (window as unknown as { zelmoTest: unknown }).zelmoTest = { retarderFermeture };
  }

  // The close request is heard from the first screen on (the recovery code screen asks before the
  // window closes); asked for together with the vault state, so the first screen comes no later.
  let enregistreur: EnregistreurDiffere | null = null;
  const [, entrees] = await Promise.all([
    installerFermeture(async () => {
      if (!enregistreur) return true; // nothing written yet, nothing to lose
      const compteRendu = await enregistreur.vider();
      return compteRendu.reussi || confirmerFermetureSansEnregistrer(compteRendu.erreur);
    }),
    obtenirEntrees(),
  ]);
  // Start-up steps, as user-timing marks (read by the start-up benchmark and the web inspector).
  performance.mark('zelmo:entrees-recues');

  enregistreur = new EnregistreurDiffere(
    (instantane) => enregistrerCoffre(instantane),
    DELAI_ENREGISTREMENT,
    minuterie,
    afficherBandeauEnregistrement,
  );

  let identite = lireIdentite(entrees[CLE_IDENTITE]);
  const identiteNouvelle = identite === null;
  if (identite === null) identite = await demanderIdentite(() => crypto.randomUUID());

  let acces: ReturnType<typeof creerAcces> | null = null;
  const magasin: MagasinEntrees = new MagasinEntrees(
    entrees,
    creerGestionnaireChangement({
      fichesInitiales: entrees[CLES.fiches] ?? null,
      enregistreur,
      nomCourant: () => acces?.identite.nom ?? identite.nom,
      magasin: () => magasin,
    }),
  );
  if (identiteNouvelle) magasin.setItem(CLE_IDENTITE, texteIdentite(identite));
  acces = creerAcces({ magasin, enregistreur, identite });

  racine.classList.remove('coffre-ferme');
  const extensions = brancherAjouts(acces);
  await installerPont(magasin, annoncerDocument, extensions);
  performance.mark('zelmo:espace-installe');

  afficherBoutonEchange(acces);
  rappelerConservation(acces);
  afficherBoutonCompte(acces);
  ajouterPied();
  performance.mark('zelmo:ajouts-places');
  const accueil = await afficherAccueil(acces, { extensions });
  performance.mark('zelmo:accueil-place');
  // The vault screens held the focus and are gone: it starts on the welcome panel when there is
  // one, else on the list's heading, never nowhere.
  if (!document.activeElement || document.activeElement === document.body) {
    if (accueil) accueil.querySelector<HTMLElement>('h2')?.focus();
    else focaliserRepli();
  }
  // A .zelmo file ZELMO was opened with: its receiving starts once the workspace is there.
  void recevoirFichierLancement(acces);
}

export function signalerEchecDemarrage(erreur: unknown): void {
  const texte = erreur instanceof Error ? erreur.message : String(erreur);
  const ligne = document.createElement('p');
  ligne.setAttribute('role', 'alert');
  ligne.className = 'echec-demarrage';
  ligne.textContent = `${PRODUIT} n'a pas pu démarrer : ${texte}`;
  document.body.prepend(ligne);
}
