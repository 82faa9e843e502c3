// The account dialog (display name, password change, about) and the footer with useful links.
import { html } from 'lit-html';
import { changerMotDePasse, ErreurDuCoffre, messageErreur } from './client-coffre';
import { plateforme } from '../socle/canal';
import { ADRESSE_CONFIDENTIALITE, ADRESSE_IDEES, ADRESSE_SITE, ADRESSE_SOURCE, LICENCE, PRODUIT } from '../socle/configuration';
import { ouvrirDialogue } from '../socle/dialogue';
import { retarderFermeture } from './fermeture';
import { identifiant, occuper, signalerChamps } from '../socle/formulaires';
import { LONGUEUR_MAX_NOM, longueurCaracteres } from './identite';
import type { Acces } from './acces';
import { nomForge, proposerMiseAJour } from './mise-a-jour';

/** The version from the shell, or an empty string when the query fails. */
async function lireVersion(): Promise<string> {
  try {
    const v = await plateforme.version();
    return typeof v === 'string' ? v : '';
  } catch {
    return '';
  }
}

/** The ideas address, with the version and the system when they are known. */
export function adresseIdees(version: string, agent: string, base = ADRESSE_IDEES): string {
  const url = new URL(base);
  const v = version.trim();
  if (/^\d+\.\d+\.\d+$/.test(v)) url.searchParams.set('version', v);
  const systeme = /windows/i.test(agent)
    ? 'Windows'
    : /Macintosh|Mac OS X/.test(agent)
      ? 'macOS'
      : /Linux/.test(agent)
        ? 'Linux'
        : null;
  if (systeme) url.searchParams.set('systeme', systeme);
  return url.toString();
}

/** A status line stays in the page, empty until it has something to say, so that its text is read out. */
function statut(ligne: HTMLElement, texte: string, erreur = false): void {
  ligne.className = erreur ? 'compte-message echange-erreur' : 'compte-message';
  ligne.textContent = texte;
}

export function afficherBoutonCompte(acces: Acces): void {
  const bouton = document.getElementById('bouton-compte');
  if (!bouton) return;
  bouton.hidden = false;
  bouton.addEventListener('click', () => ouvrirCompte(acces));
}

/** The outcome of a password change whose dialog was closed meanwhile: it must still be seen. */
function montrerIssueMotDePasse(texte: string, erreur: boolean): void {
  const d = ouvrirDialogue(
    'Mot de passe',
    html`<p class=${erreur ? 'echange-erreur' : ''} role=${erreur ? 'alert' : 'status'}>${texte}</p>
      <div class="echange-actions"><button type="button" class="btn primary">Fermer</button></div>`,
  );
  d.boite.querySelector('button')!.addEventListener('click', () => d.fermer());
}

export function ouvrirCompte(acces: Acces): void {
  const idLigneMdp = identifiant('compte-message');
  const d = ouvrirDialogue(
    'Mon compte',
    html`<div class="compte-contenu">
        <section class="compte-rubrique" data-role="nom">
          <h3>Votre nom</h3>
          <form class="compte-formulaire">
            <label class="compte-champ">Votre prénom et votre nom, tels que les autres enseignants les lisent
              <input type="text" name="nom" autocomplete="name" maxlength=${LONGUEUR_MAX_NOM} .value=${acces.identite.nom} /></label>
            <button type="submit" class="btn">Enregistrer le nom</button>
          </form>
          <p class="compte-message" role="status"></p>
        </section>
        <section class="compte-rubrique" data-role="mot-de-passe">
          <h3>Mot de passe</h3>
          <form class="compte-formulaire">
            <label class="compte-champ">Mot de passe actuel
              <input type="password" name="ancien" autocomplete="current-password" /></label>
            <label class="compte-champ">Nouveau mot de passe (8 caractères au moins)
              <input type="password" name="nouveau" autocomplete="new-password" /></label>
            <label class="compte-champ">Nouveau mot de passe, une seconde fois
              <input type="password" name="confirmation" autocomplete="new-password" /></label>
            <button type="submit" class="btn">Changer le mot de passe</button>
          </form>
          <p class="compte-message" id=${idLigneMdp} role="status"></p>
        </section>
        <section class="compte-rubrique" data-role="a-propos">
          <h3>À propos</h3>
          <p data-role="version">${PRODUIT}</p>
          <p>Évaluations par compétences pour les enseignants de DN MADE. Licence ${LICENCE}.</p>
          <div class="compte-formulaire" data-role="mise-a-jour">
            <p>${PRODUIT} ne se connecte à Internet que lorsque vous le demandez ici : il interroge alors le dépôt du projet sur ${nomForge()}, sans rien transmettre de vos données.</p>
            <button type="button" class="btn">Rechercher une mise à jour</button>
            <p class="compte-message" role="status"></p>
          </div>
          <div class="compte-liens">
            <button type="button" class="lnk" data-lien="idees">Proposer une idée ou signaler un bug</button>
            <button type="button" class="lnk" data-lien="site">Site et documentation</button>
            <button type="button" class="lnk" data-lien="source">Code source</button>
          </div>
          <p class="compte-message" role="status"></p>
        </section>
      </div>
      <div class="echange-actions"><button type="button" class="btn ghost" data-role="fermer">Fermer</button></div>`,
  );
  const boite = d.boite;
  boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => d.fermer());

  // Name.
  const rubriqueNom = boite.querySelector<HTMLElement>('[data-role=nom]')!;
  const formNom = rubriqueNom.querySelector('form')!;
  const ligneNom = rubriqueNom.querySelector<HTMLElement>('.compte-message')!;
  formNom.addEventListener('submit', (e) => {
    e.preventDefault();
    const champ = formNom.elements.namedItem('nom') as HTMLInputElement;
    if (acces.renommer(champ.value)) {
      champ.value = acces.identite.nom;
      statut(ligneNom, 'Nom enregistré. Il accompagnera vos prochaines modifications et vos prochains envois.');
    } else {
      statut(ligneNom, 'Indiquez un nom.', true);
    }
  });

  // Password.
  const rubriqueMdp = boite.querySelector<HTMLElement>('[data-role=mot-de-passe]')!;
  const formMdp = rubriqueMdp.querySelector('form')!;
  const ligneMdp = rubriqueMdp.querySelector<HTMLElement>('.compte-message')!;
  const boutonMdp = formMdp.querySelector<HTMLButtonElement>('button[type=submit]')!;
  /** The outcome in the section's line, tied to the field it is about; in a dialog of its own once this one is closed. */
  const issueMdp = (texte: string, erreur: boolean, champs: string[] = [], selectionner = false) => {
    if (d.ferme) {
      montrerIssueMotDePasse(texte, erreur);
      return;
    }
    statut(ligneMdp, texte, erreur);
    signalerChamps(formMdp, ligneMdp, champs, selectionner);
  };
  formMdp.addEventListener('submit', (e) => {
    e.preventDefault();
    if (boutonMdp.disabled) return;
    const champ = (n: string) => formMdp.elements.namedItem(n) as HTMLInputElement;
    const nouveau = champ('nouveau').value;
    if (longueurCaracteres(nouveau) < 8) {
      issueMdp('Le nouveau mot de passe doit compter au moins 8 caractères.', true, ['nouveau']);
      return;
    }
    if (nouveau !== champ('confirmation').value) {
      issueMdp('Les deux saisies du nouveau mot de passe ne sont pas identiques.', true, ['confirmation']);
      return;
    }
    signalerChamps(formMdp, ligneMdp, []);
    const liberer = occuper(formMdp, boutonMdp, 'Changement en cours…');
    const changement = (async () => {
      try {
        await acces.enregistrerMaintenant();
        await changerMotDePasse(champ('ancien').value, nouveau);
        for (const n of ['ancien', 'nouveau', 'confirmation']) champ(n).value = '';
        issueMdp('Mot de passe changé. Votre code de secours reste le même.', false);
      } catch (erreur) {
        const refus = erreur instanceof ErreurDuCoffre && erreur.code === 'acces-refuse';
        issueMdp(messageErreur(erreur), true, refus ? ['ancien'] : [], true);
      } finally {
        liberer();
      }
    })();
    // Closing the window waits for the change: the file must not be left half way.
    retarderFermeture(changement);
  });

  // About.
  const rubrique = boite.querySelector<HTMLElement>('[data-role=a-propos]')!;
  const ligne = rubrique.querySelector<HTMLElement>('.compte-message')!;
  let version = '';
  void lireVersion().then((v) => {
    version = v;
    if (v) rubrique.querySelector('[data-role=version]')!.textContent = `${PRODUIT}, version ${v}`;
  });
  // Update check: the check and the version query together; the button waits for both.
  const blocMaj = rubrique.querySelector<HTMLElement>('[data-role=mise-a-jour]')!;
  const boutonMaj = blocMaj.querySelector('button')!;
  const ligneMaj = blocMaj.querySelector<HTMLElement>('.compte-message')!;
  boutonMaj.addEventListener('click', async () => {
    if (boutonMaj.disabled) return;
    boutonMaj.disabled = true;
    blocMaj.setAttribute('aria-busy', 'true');
    ligneMaj.textContent = '';
    const [issue, versionLue] = await Promise.all([proposerMiseAJour(() => acces.enregistrerMaintenant()), lireVersion()]);
    boutonMaj.disabled = false;
    blocMaj.removeAttribute('aria-busy');
    if (issue === null) statut(ligneMaj, 'Une nouvelle version est proposée en bas à droite de la fenêtre.');
    else if (issue === 'impossible')
      statut(ligneMaj, "La vérification n'a pas abouti. Vérifiez votre connexion à Internet, puis réessayez.", true);
    else statut(ligneMaj, versionLue ? `${PRODUIT} est à jour (version ${versionLue}).` : `${PRODUIT} est à jour.`);
  });

  const adresses: Record<string, () => string> = {
    idees: () => adresseIdees(version, navigator.userAgent),
    site: () => ADRESSE_SITE,
    source: () => ADRESSE_SOURCE,
  };
  for (const bouton of rubrique.querySelectorAll<HTMLButtonElement>('[data-lien]')) {
    bouton.addEventListener('click', async () => {
      const adresse = adresses[bouton.dataset.lien!]!();
      ligne.textContent = ''; // an earlier failure is not this link's
      try {
        await plateforme.ouvrirUrl(adresse);
      } catch {
        statut(ligne, `Le navigateur n'a pas pu être ouvert. Adresse : ${adresse}`, true);
      }
    });
  }
}

export function ajouterPied(): void {
  const main = document.querySelector('main');
  if (!main) return;
  const pied = document.createElement('footer');
  pied.className = 'pied-app';
  const identite = document.createElement('span');
  identite.className = 'pied-identite';
  identite.textContent = `${PRODUIT} · ${LICENCE}`;
  const liens = document.createElement('nav');
  liens.className = 'pied-liens';
  liens.setAttribute('aria-label', 'Liens utiles');
  const erreur = document.createElement('span');
  erreur.className = 'pied-erreur';
  erreur.setAttribute('role', 'status');
  let version = '';
  void lireVersion().then((v) => {
    version = v;
    if (v) identite.textContent = `${PRODUIT} ${v} · ${LICENCE}`;
  });
  const lien = (texte: string, action: () => void | Promise<void>) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'lnk';
    b.textContent = texte;
    b.addEventListener('click', async () => {
      erreur.textContent = '';
      await action();
    });
    liens.append(b);
  };
  const ouvrir = (adresse: () => string) => async () => {
    try {
      await plateforme.ouvrirUrl(adresse());
    } catch {
      erreur.textContent = "Le navigateur n'a pas pu s'ouvrir.";
    }
  };
  lien('À propos', () => document.getElementById('bouton-compte')?.click());
  lien('Confidentialité', ouvrir(() => ADRESSE_CONFIDENTIALITE));
  lien('Site et documentation', ouvrir(() => ADRESSE_SITE));
  lien('Proposer une idée ou signaler un bug', ouvrir(() => adresseIdees(version, navigator.userAgent)));
  pied.append(identite, liens, erreur);
  main.append(pied);
}
