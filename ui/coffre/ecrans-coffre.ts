// The full-page screens that obtain the vault's entries (create, show the recovery code, unlock,
// recover) and the user's identity, and the transfer dialog.
import { html, render, type TemplateResult } from 'lit-html';
import {
  creerCoffre,
  ErreurDuCoffre,
  exporterCoffre,
  installerCoffre,
  messageErreur,
  ouvrirCoffre,
  ouvrirCoffreParSecours,
} from './client-coffre';
import { creerIdentite, longueurCaracteres, LONGUEUR_MAX_NOM, type Identite } from './identite';
import { ouvrirDialogue } from '../socle/dialogue';
import { confirmerFermetureCodeSecours, garderFermeture } from './fermeture';
import { identifiant, occuper, signalerChamps } from '../socle/formulaires';
import type { Entrees } from '../socle/magasin';
import type { CompteRendu } from './enregistreur';

export type ProblemeMotDePasse = 'trop-court' | 'confirmation-differente' | null;

export const MESSAGE_TROP_COURT = 'Le mot de passe doit compter au moins 8 caractères.';
export const MESSAGE_CONFIRMATION = 'Les deux saisies du mot de passe ne sont pas identiques.';
export const MESSAGE_NOM_VIDE = 'Indiquez votre nom pour continuer.';
export const MESSAGE_MOT_DE_PASSE_VIDE = 'Saisissez votre mot de passe.';
export const MESSAGE_CODE_VIDE = 'Saisissez votre code de secours.';
export const MESSAGE_CASE_NON_COCHEE = 'Cochez la case pour confirmer que vous avez noté ce code.';

export function verifierMotDePasse(motDePasse: string, confirmation: string): ProblemeMotDePasse {
  if (longueurCaracteres(motDePasse) < 8) return 'trop-court';
  if (motDePasse !== confirmation) return 'confirmation-differente';
  return null;
}

/** A problem found before anything is sent: its message and the fields it is about. */
interface Probleme {
  message: string;
  champs: string[];
}

function problemeMotDePasse(p: ProblemeMotDePasse): Probleme | null {
  if (p === 'trop-court') return { message: MESSAGE_TROP_COURT, champs: ['motDePasse'] };
  if (p === 'confirmation-differente') return { message: MESSAGE_CONFIRMATION, champs: ['confirmation'] };
  return null;
}

const ligneErreur = () => html`<p class="coffre-erreur" id=${identifiant('coffre-erreur')} role="alert" hidden></p>`;

/** Shows the error line's message, tied to the fields it is about (the first one focused). */
function montrerErreur(formulaire: HTMLFormElement, message: string, champs: string[] = [], selectionner = false): void {
  const ligne = formulaire.querySelector<HTMLElement>('.coffre-erreur');
  if (!ligne) return;
  ligne.textContent = message;
  ligne.hidden = false;
  signalerChamps(formulaire, ligne, champs, selectionner);
}

function champ(formulaire: HTMLFormElement, nom: string): string {
  return (formulaire.elements.namedItem(nom) as HTMLInputElement | null)?.value ?? '';
}

/**
 * Shows one screen: a new form with the markup, alone in the container, focus on its first input.
 * The form checks its fields itself, with French messages (never the browser's bubbles).
 */
function montrer(conteneur: HTMLElement, contenu: TemplateResult): HTMLFormElement {
  const formulaire = document.createElement('form');
  formulaire.noValidate = true;
  render(contenu, formulaire);
  conteneur.replaceChildren(formulaire);
  formulaire.querySelector<HTMLInputElement>('input')?.focus();
  return formulaire;
}

/**
 * Submission with one command at a time: the disabled button ignores a second Enter. Local checks
 * (`verifier`) come first and send nothing; while the command runs the form is busy, its button
 * saying `enCours`. A refused password or code selects the field named `aReprendre`.
 */
function surSoumission(
  formulaire: HTMLFormElement,
  options: { verifier?: () => Probleme | null; executer: () => Promise<void>; enCours: string; aReprendre?: string },
): void {
  formulaire.addEventListener('submit', async (e) => {
    e.preventDefault();
    const bouton = formulaire.querySelector<HTMLButtonElement>('button[type=submit]');
    if (!bouton || bouton.disabled) return;
    const probleme = options.verifier?.() ?? null;
    if (probleme) {
      montrerErreur(formulaire, probleme.message, probleme.champs);
      return;
    }
    const liberer = occuper(formulaire, bouton, options.enCours);
    try {
      await options.executer();
    } catch (erreur) {
      const refus = erreur instanceof ErreurDuCoffre && erreur.code === 'acces-refuse' && options.aReprendre;
      montrerErreur(formulaire, messageErreur(erreur), refus ? [refus] : [], true);
    } finally {
      liberer();
    }
  });
}

function creerConteneur(): HTMLDivElement {
  const conteneur = document.createElement('div');
  conteneur.className = 'ecran-coffre';
  document.body.prepend(conteneur);
  return conteneur;
}

export function afficherEcransCoffre(verrouille: boolean): Promise<Entrees> {
  const conteneur = creerConteneur();
  return new Promise<Entrees>((resoudre) => {
    const finir = (entrees: Entrees) => {
      conteneur.remove();
      resoudre(entrees);
    };

    const creation = () => {
      const f = montrer(
        conteneur,
        html`<h1>Protégez vos données</h1>
          <p>ZELMO chiffre tout ce que vous saisissez — évaluations, élèves, résultats — avant de l'écrire sur cet ordinateur.<br />Choisissez un mot de passe : il vous sera demandé à chaque ouverture.</p>
          <label>Mot de passe (8 caractères au moins)
            <input type="password" name="motDePasse" autocomplete="new-password" required /></label>
          <label>Mot de passe, une seconde fois
            <input type="password" name="confirmation" autocomplete="new-password" required /></label>
          <p class="coffre-avertissement">Sans ce mot de passe ni le code de secours affiché à l'étape suivante, vos données <strong>sont définitivement illisibles : personne ne peut les récupérer.</strong></p>
          ${ligneErreur()}
          <div class="coffre-actions">
            <button type="button" class="lnk" data-role="transfert">J'ai déjà mes données sur un autre ordinateur</button>
            <button type="submit" class="btn primary">Créer mon espace protégé</button>
          </div>`,
      );
      surSoumission(f, {
        verifier: () => problemeMotDePasse(verifierMotDePasse(champ(f, 'motDePasse'), champ(f, 'confirmation'))),
        executer: async () => code(await creerCoffre(champ(f, 'motDePasse'))),
        enCours: 'Création en cours…',
      });
      f.querySelector('[data-role=transfert]')!.addEventListener('click', async () => {
        try {
          if (await installerCoffre()) deverrouillage();
        } catch (erreur) {
          montrerErreur(f, messageErreur(erreur));
        }
      });
    };

    const code = (codeSecours: string) => {
      const idCode = identifiant('coffre-code');
      // The heading takes the focus, so that the screen is read from its start; the code can be
      // reached and selected from the keyboard, and describes the box that says it was noted.
      const f = montrer(
        conteneur,
        html`<h1 tabindex="-1">Notez votre code de secours</h1>
          <p>Si vous oubliez votre mot de passe, ce code est le seul moyen de retrouver vos données.<br />Il ne sera plus jamais affiché : recopiez-le sur papier et rangez-le hors de cet ordinateur.</p>
          <div class="coffre-code" data-role="code" id=${idCode} tabindex="0">${codeSecours}</div>
          <label class="coffre-case"><input type="checkbox" name="note" required aria-describedby=${idCode} /> J'ai noté ce code en lieu sûr</label>
          ${ligneErreur()}
          <div class="coffre-actions"><span></span><button type="submit" class="btn primary">Continuer</button></div>`,
      );
      f.querySelector<HTMLElement>('h1')!.focus();
      // Shown once only: closing the window now asks first.
      const leverGarde = garderFermeture(confirmerFermetureCodeSecours);
      const boite = f.querySelector<HTMLElement>('.coffre-code')!;
      const selectionner = () => {
        const selection = window.getSelection();
        const plage = document.createRange();
        plage.selectNodeContents(boite);
        selection?.removeAllRanges();
        selection?.addRange(plage);
      };
      boite.addEventListener('click', selectionner);
      // After the focus has settled: some engines place the caret once the focus event has run.
      boite.addEventListener('focus', () => setTimeout(selectionner, 0));
      f.addEventListener('submit', (e) => {
        e.preventDefault();
        if (!(f.elements.namedItem('note') as HTMLInputElement).checked) {
          montrerErreur(f, MESSAGE_CASE_NON_COCHEE, ['note']);
          return;
        }
        leverGarde();
        finir({});
      });
    };

    const deverrouillage = () => {
      const f = montrer(
        conteneur,
        html`<h1>ZELMO</h1>
          <p>Saisissez votre mot de passe pour ouvrir vos données.</p>
          <label>Mot de passe
            <input type="password" name="motDePasse" autocomplete="current-password" required /></label>
          ${ligneErreur()}
          <div class="coffre-actions">
            <button type="button" class="lnk" data-role="oubli">Mot de passe oublié ?</button>
            <button type="submit" class="btn primary">Ouvrir</button>
          </div>`,
      );
      surSoumission(f, {
        verifier: () => (champ(f, 'motDePasse') ? null : { message: MESSAGE_MOT_DE_PASSE_VIDE, champs: ['motDePasse'] }),
        executer: async () => finir(await ouvrirCoffre(champ(f, 'motDePasse'))),
        enCours: 'Vérification du mot de passe…',
        aReprendre: 'motDePasse',
      });
      f.querySelector('[data-role=oubli]')!.addEventListener('click', secours);
    };

    const secours = () => {
      const f = montrer(
        conteneur,
        html`<h1>Mot de passe oublié</h1>
          <p>Saisissez le code de secours noté à la création, puis choisissez un nouveau mot de passe.</p>
          <label>Code de secours
            <input type="text" name="codeSecours" autocomplete="off" spellcheck="false" required /></label>
          <label>Nouveau mot de passe (8 caractères au moins)
            <input type="password" name="motDePasse" autocomplete="new-password" required /></label>
          <label>Nouveau mot de passe, une seconde fois
            <input type="password" name="confirmation" autocomplete="new-password" required /></label>
          ${ligneErreur()}
          <div class="coffre-actions">
            <button type="button" class="lnk" data-role="retour">← Retour</button>
            <button type="submit" class="btn primary">Ouvrir et changer le mot de passe</button>
          </div>`,
      );
      surSoumission(f, {
        verifier: () =>
          champ(f, 'codeSecours').trim()
            ? problemeMotDePasse(verifierMotDePasse(champ(f, 'motDePasse'), champ(f, 'confirmation')))
            : { message: MESSAGE_CODE_VIDE, champs: ['codeSecours'] },
        executer: async () => finir(await ouvrirCoffreParSecours(champ(f, 'codeSecours'), champ(f, 'motDePasse'))),
        enCours: 'Vérification du code de secours…',
        aReprendre: 'codeSecours',
      });
      f.querySelector('[data-role=retour]')!.addEventListener('click', deverrouillage);
    };

    if (verrouille) deverrouillage();
    else creation();
  });
}

export function demanderIdentite(genererId: () => string): Promise<Identite> {
  const conteneur = creerConteneur();
  return new Promise<Identite>((resoudre) => {
    const f = montrer(
      conteneur,
      html`<h1>Qui êtes-vous ?</h1>
        <p>Votre prénom et votre nom accompagnent ce que vous modifiez et signent les fichiers que vous envoyez à d'autres enseignants :<br />chacun voit ainsi qui a écrit quoi.</p>
        <label>Votre prénom et votre nom, tels que les autres enseignants les liront
          <input type="text" name="nom" autocomplete="name" maxlength=${LONGUEUR_MAX_NOM} required /></label>
        ${ligneErreur()}
        <div class="coffre-actions"><span></span><button type="submit" class="btn primary">Continuer</button></div>`,
    );
    f.addEventListener('submit', (e) => {
      e.preventDefault();
      const identite = creerIdentite(champ(f, 'nom'), genererId());
      if (!identite) {
        montrerErreur(f, MESSAGE_NOM_VIDE, ['nom']);
        return;
      }
      conteneur.remove();
      resoudre(identite);
    });
  });
}

/** Said when the pending changes could not be written before a transfer file was made. */
export const MESSAGE_TRANSFERT_NON_A_JOUR =
  "Le fichier de transfert n'a pas été créé : vos dernières modifications ne sont pas enregistrées. ";

export function dialogueTransfert(acces: { enregistrerMaintenant(): Promise<CompteRendu> }): void {
  const d = ouvrirDialogue(
    "Changer d'ordinateur",
    html`<p>Le fichier de transfert contient toutes vos données. Il reste chiffré : il s'ouvre avec votre mot de passe actuel, ou votre code de secours.</p>
      <p>Sur le nouvel ordinateur, installez ZELMO puis, au premier lancement, choisissez « J'ai déjà mes données sur un autre ordinateur ». Cela n'est possible que sur une installation qui ne contient encore rien.</p>
      <p class="echange-erreur" role="alert" hidden></p>
      <div class="echange-actions">
        <button type="button" class="btn ghost" data-role="fermer">Fermer</button>
        <button type="button" class="btn primary" data-role="creer">Créer le fichier de transfert</button>
      </div>`,
  );
  d.boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => d.fermer());
  const bouton = d.boite.querySelector<HTMLButtonElement>('[data-role=creer]')!;
  const erreur = d.boite.querySelector<HTMLElement>('.echange-erreur')!;
  bouton.addEventListener('click', async () => {
    bouton.disabled = true;
    try {
      erreur.hidden = true;
      // The file is copied from disk: without the pending changes it would be stale.
      const compteRendu = await acces.enregistrerMaintenant();
      if (!compteRendu.reussi) {
        erreur.textContent = MESSAGE_TRANSFERT_NON_A_JOUR + messageErreur(compteRendu.erreur);
        erreur.hidden = false;
        return;
      }
      if (await exporterCoffre()) d.fermer();
    } catch (e) {
      erreur.textContent = messageErreur(e);
      erreur.hidden = false;
    } finally {
      bouton.disabled = false;
    }
  });
}

