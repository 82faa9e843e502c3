// The exchange on screen: the header button "Échanger…", the choice dialog, the send dialog, the
// receive flow with the protected file's password and the preview of what a received file would
// change. Everything read from a file reaches the page through lit-html text bindings only.
// The rules (catalogue, file content, merges) are in catalogue.ts, fichier-echange.ts,
// fusion-referentiels.ts, fusion-eleves.ts and reception.ts.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import '../assets/echange.css';
import { instantIso, type Acces } from '../coffre/acces';
import { type Catalogue, type EntreeCatalogue, type Kind } from '../coffre/catalogue';
import { dechiffrerFichierEchange, messageErreur } from '../coffre/client-coffre';
import { ouvrirDialogue, type Dialogue } from '../socle/dialogue';
import { dialogueTransfert } from '../coffre/ecrans-coffre';
import {
  composerFichierEchange, estCodeLecture, MESSAGES_LECTURE, offreEnvoi,
  type FichierEchange,
} from './fichier-echange';
import { ecrireFichierEchange, ouvrirFichierRecu } from './fichier-disque';
import { prendreFichierLancement } from '../coffre/fichier-lancement';
import { apercuDonneesEleves, type LigneDonneesEleves } from './fusion-eleves';
import { comparerReferentiels, referentielsArrivants, type EtatReferentiel, type LigneReferentiel } from './fusion-referentiels';
import { identifiant } from '../socle/formulaires';
import { longueurCaracteres } from '../coffre/identite';
import { lireJournal } from '../coffre/journal';
import { estObjet, membre, type Objet } from '../socle/json-sur';
import type { Entrees } from '../socle/magasin';
import { CLE_JOURNAL } from '../socle/cles';
import { dateLongue as jourEnLettres } from '../socle/dates';
import {
  appliquerReception, choixInitiaux, comparerEvaluations, dateHeureCourte, libelleExpediteur, referentielsInitiaux, TITRE_SANS_INTITULE,
  type LigneEvaluation,
} from './reception';

export const DATE_INCONNUE = 'date inconnue';
export const MESSAGE_RIEN_A_ENVOYER = "Vous n'avez encore ni évaluation enregistrée ni référentiel à envoyer.";
export const MESSAGE_MOT_DE_PASSE_FICHIER =
  "Choisissez un mot de passe d'au moins 8 caractères et saisissez-le deux fois à l'identique.";
export const MESSAGE_FICHIER_VIDE = 'Ce fichier ne contient ni évaluation ni référentiel.';

/** The short form of an instant (local time), or "date inconnue". */
export function dateCourte(iso: string): string {
  const d = /^\d{4}-\d{2}-\d{2}T/.test(iso) ? new Date(iso) : null;
  return d && !Number.isNaN(d.getTime()) ? dateHeureCourte(d) : DATE_INCONNUE;
}

/** The long form of a day ("3 février 2026"), read from the digits of its leading "yyyy-mm-dd" (an instant's as written), or "date inconnue". */
export function dateLongue(texte: string): string {
  return jourEnLettres(texte.slice(0, 10), DATE_INCONNUE);
}

/** The pair (date, author): the short date, then ", par " and the author when there is one. */
export function dateEtAuteur(le: string, par: string): string {
  return dateCourte(le) + (par ? ', par ' + par : '');
}

/** A framework with no competency at all: nothing worth sending, and an empty start. */
export function referentielVide(contenu: unknown): boolean {
  const competences = membre(contenu, 'competences');
  return !estObjet(contenu) || !Array.isArray(competences) || competences.length === 0;
}

function fermerSurClic(d: Dialogue, selecteur: string): void {
  d.boite.querySelector(selecteur)?.addEventListener('click', () => d.fermer());
}

/** A modal with a title, the message as an error line and "Fermer". */
export function afficherErreurEchange(titre: string, message: string): Dialogue {
  const d = ouvrirDialogue(
    titre,
    html`<p class="echange-erreur" role="alert">${message}</p>
      <div class="echange-actions"><button type="button" class="btn primary" data-role="fermer">Fermer</button></div>`,
  );
  fermerSurClic(d, '[data-role=fermer]');
  return d;
}

/** The header button: shown, its tooltip naming the user, a click opening the choice. */
export function afficherBoutonEchange(acces: Acces): void {
  const bouton = document.getElementById('bouton-echange');
  if (!bouton) return;
  // The name can change in the account dialog: the tooltip follows it.
  const titrer = () => (bouton.title = 'Vous êtes identifié·e comme ' + acces.identite.nom);
  titrer();
  bouton.addEventListener('pointerenter', titrer);
  bouton.addEventListener('focus', titrer);
  bouton.hidden = false;
  bouton.addEventListener('click', () => ouvrirEchange(acces));
}

/** The choice dialog "Échanger avec d'autres enseignants". */
export function ouvrirEchange(acces: Acces): Dialogue {
  const choix = (role: string, titre: string, texte: string) =>
    html`<button type="button" class="echange-choix-bouton" data-role=${role}><strong>${titre}</strong><span>${texte}</span></button>`;
  const d = ouvrirDialogue(
    "Échanger avec d'autres enseignants",
    html`<div class="echange-choix">
        ${choix('envoyer', 'Envoyer', "Créer un fichier d'évaluations et de référentiels à transmettre par courriel, clé USB ou l'ENT. Élèves et résultats sur option, dans un fichier chiffré.")}
        ${choix('recevoir', 'Recevoir', 'Ouvrir un fichier reçu et choisir, ligne par ligne, ce que vous en gardez.')}
        ${choix('transferer', "Changer d'ordinateur", 'Emporter toutes vos données, élèves et résultats compris, vers une nouvelle installation de ZELMO.')}
      </div>
      <div class="echange-actions"><button type="button" class="btn ghost" data-role="fermer">Fermer</button></div>`,
  );
  d.boite.classList.add('echange-large');
  fermerSurClic(d, '[data-role=fermer]');
  d.boite.querySelector('[data-role=envoyer]')!.addEventListener('click', async () => {
    d.fermer();
    try {
      const entrees = acces.lireEntrees();
      const catalogue = await acces.dresserCatalogue(entrees);
      ouvrirEnvoi(acces, entrees, catalogue);
    } catch (e) {
      afficherErreurEchange('Envoyer', messageErreur(e));
    }
  });
  d.boite.querySelector('[data-role=recevoir]')!.addEventListener('click', () => {
    d.fermer();
    void recevoirFichier(acces);
  });
  d.boite.querySelector('[data-role=transferer]')!.addEventListener('click', () => {
    d.fermer();
    dialogueTransfert(acces);
  });
  return d;
}

function texteDe(v: unknown): string {
  return typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
}

interface LigneEnvoi {
  id: string;
  titre: string;
  detail: string;
}

/** The sheet's line in the send dialog: title, then promotions, semester and last change. */
function ligneFiche(fiche: Objet, journal: ReturnType<typeof lireJournal>): LigneEnvoi {
  const id = fiche.id as string;
  const classes = Array.isArray(fiche.classes) ? fiche.classes.map(texteDe).filter(Boolean).join(', ') : '';
  const e = journal.get(id);
  const detail = [classes, texteDe(fiche.semestre), 'modifiée le ' + dateEtAuteur(e?.le ?? '', e?.par ?? '')].filter(Boolean).join(' · ');
  const titre = texteDe(fiche.titre);
  return { id, titre: titre || TITRE_SANS_INTITULE, detail };
}

function detailReferentielEnvoi(r: EntreeCatalogue): string {
  return r.versionId === '' ? 'Référentiel de travail, non validé.' : 'Version en vigueur, validée le ' + dateLongue(r.dateVersion) + '.';
}

/** The send dialog; null when there is nothing to send (the error dialog is shown instead). */
export function ouvrirEnvoi(acces: Acces, entrees: Entrees, catalogue: Catalogue): Dialogue | null {
  const offre = offreEnvoi(entrees, catalogue);
  // A framework without a single competency (a fresh installation's empty diploma) is not offered.
  const referentiels = offre.referentiels.filter((r) => !referentielVide(r.contenu));
  const journal = lireJournal(entrees[CLE_JOURNAL]);
  const fiches = offre.fiches.map((f) => ligneFiche(f, journal));
  if (!fiches.length && !referentiels.length) {
    afficherErreurEchange('Envoyer', MESSAGE_RIEN_A_ENVOYER);
    return null;
  }

  const fichesCochees = new Set<string>();
  const diplomesCoches: string[] = []; // in ticking order
  let recherche = '';
  let avecEleves = false;
  let motDePasse = '';
  let confirmation = '';
  let occupe = false;
  let erreur = '';

  const visible = (l: LigneEnvoi) => {
    const q = recherche.trim().toLowerCase();
    return q === '' || l.titre.toLowerCase().includes(q) || l.detail.toLowerCase().includes(q);
  };
  const nombre = () => fichesCochees.size + diplomesCoches.length;
  const cocherVisibles = (oui: boolean) => {
    for (const l of fiches) if (visible(l)) (oui ? fichesCochees.add(l.id) : fichesCochees.delete(l.id));
    peindre();
  };

  const vue = (): TemplateResult => html`
    <p>Cochez ce que vous envoyez. Le fichier sera signé de votre nom (${acces.identite.nom}) et ne contient ni noms d'élèves, ni résultats, ni votre suivi, sauf si vous cochez l'option en bas de cette fenêtre. Chaque évaluation emporte l'empreinte de son référentiel, que vous envoyiez le référentiel ou non.</p>
    <div class="echange-outils">
      <input type="search" aria-label="Filtrer par intitulé ou promotion" placeholder="Filtrer par intitulé ou promotion" .value=${recherche}
        @input=${(e: Event) => { recherche = (e.target as HTMLInputElement).value; peindre(); }} />
      <button type="button" class="btn ghost" data-role="toutes" @click=${() => cocherVisibles(true)}>Toutes les évaluations</button>
      <button type="button" class="btn ghost" data-role="aucune" @click=${() => cocherVisibles(false)}>Aucune</button>
    </div>
    <div class="echange-liste">
      ${referentiels.map((r) => html`<label class="echange-ligne" data-diplome=${r.diplomeId}>
        <input type="checkbox" .checked=${diplomesCoches.includes(r.diplomeId)} @change=${(e: Event) => {
          const i = diplomesCoches.indexOf(r.diplomeId);
          if ((e.target as HTMLInputElement).checked) { if (i < 0) diplomesCoches.push(r.diplomeId); } else if (i >= 0) diplomesCoches.splice(i, 1);
          peindre();
        }} />
        <span class="echange-texte"><span class="echange-titre"><span class="echange-pastille">Référentiel</span> ${r.diplome} — ${r.mention}</span>
          <span class="echange-detail">${detailReferentielEnvoi(r)}</span></span>
      </label>`)}
      ${fiches.map((l) => html`<label class="echange-ligne" data-fiche=${l.id} ?hidden=${!visible(l)}>
        <input type="checkbox" .checked=${fichesCochees.has(l.id)} @change=${(e: Event) => {
          if ((e.target as HTMLInputElement).checked) fichesCochees.add(l.id); else fichesCochees.delete(l.id);
          peindre();
        }} />
        <span class="echange-texte"><span class="echange-titre">${l.titre}</span><span class="echange-detail">${l.detail}</span></span>
      </label>`)}
    </div>
    <div class="echange-option">
      <label class="echange-ligne"><input type="checkbox" data-role="eleves" .checked=${avecEleves} @change=${(e: Event) => { avecEleves = (e.target as HTMLInputElement).checked; peindre(); }} />
        <span class="echange-texte">Inclure les élèves et leurs résultats. Le fichier est alors chiffré : communiquez son mot de passe par un autre moyen que le fichier.</span></label>
      ${avecEleves
        ? html`<div class="echange-mots-de-passe">
            <input type="password" name="mdp" autocomplete="new-password" aria-label="Mot de passe du fichier" placeholder="Mot de passe du fichier" .value=${motDePasse}
              @input=${(e: Event) => { motDePasse = (e.target as HTMLInputElement).value; }} @keydown=${entree} />
            <input type="password" name="confirmation" autocomplete="new-password" aria-label="Mot de passe, une seconde fois" placeholder="Mot de passe, une seconde fois" .value=${confirmation}
              @input=${(e: Event) => { confirmation = (e.target as HTMLInputElement).value; }} @keydown=${entree} />
          </div>`
        : nothing}
    </div>
    <p class="echange-erreur" role="alert" ?hidden=${erreur === ''}>${erreur}</p>
    <div class="echange-actions">
      <button type="button" class="btn ghost" data-role="annuler" @click=${() => d.fermer()}>Annuler</button>
      <button type="button" class="btn primary" data-role="creer" ?disabled=${occupe || nombre() === 0} @click=${creer}>Créer le fichier (${nombre()})</button>
    </div>`;

  /** Enter in a password field creates the file, as a form's fields do. */
  function entree(e: KeyboardEvent): void {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    void creer();
  }

  async function creer(): Promise<void> {
    if (occupe || nombre() === 0) return;
    occupe = true;
    erreur = '';
    peindre();
    try {
      if (avecEleves && (longueurCaracteres(motDePasse) < 8 || motDePasse !== confirmation)) {
        erreur = MESSAGE_MOT_DE_PASSE_FICHIER;
        return;
      }
      const fichier = composerFichierEchange(acces.lireEntrees(), fichesCochees, instantIso(), acces.identite.nom, catalogue, diplomesCoches, avecEleves);
      if (await ecrireFichierEchange(fichier, avecEleves ? motDePasse : null)) d.fermer();
    } catch (e) {
      erreur = messageErreur(e);
    } finally {
      occupe = false;
      if (!d.ferme) peindre();
    }
  }

  const d = ouvrirDialogue('Envoyer des évaluations et des référentiels', html`<div class="echange-zone"></div>`);
  d.boite.classList.add('echange-large');
  const zone = d.boite.querySelector<HTMLElement>('.echange-zone')!;
  function peindre(): void {
    render(vue(), zone);
  }
  peindre();
  zone.querySelector<HTMLElement>('input')?.focus();
  return d;
}

/** Runs the receive flow; the launch file's text, when given, stands for the open dialog. */
export async function recevoirFichier(acces: Acces, texteLancement?: string): Promise<void> {
  try {
    const lu = await ouvrirFichierRecu(demanderMotDePasseFichier, texteLancement === undefined ? undefined : async () => texteLancement);
    if (lu === null) return;
    if (estCodeLecture(lu)) {
      afficherErreurEchange('Recevoir', MESSAGES_LECTURE[lu]);
      return;
    }
    const entrees = acces.lireEntrees();
    const catalogue = await acces.dresserCatalogue(entrees);
    ouvrirReception(acces, entrees, lu, comparerEvaluations(entrees, lu, catalogue), comparerReferentiels(lu, catalogue), catalogue);
  } catch (e) {
    afficherErreurEchange('Recevoir', messageErreur(e));
  }
}

/** After the boot: a .zelmo file ZELMO was opened with goes straight to the receive flow. */
export async function recevoirFichierLancement(acces: Acces): Promise<void> {
  let recu;
  try {
    recu = await prendreFichierLancement();
  } catch (e) {
    afficherErreurEchange('Recevoir', messageErreur(e));
    return;
  }
  if (recu) await recevoirFichier(acces, recu.texte);
}

export const MESSAGE_MOT_DE_PASSE_FICHIER_VIDE = 'Saisissez le mot de passe du fichier.';

/** The dialog "Fichier protégé": the opened text, or null when the user gives up. */
export function demanderMotDePasseFichier(texteProtege: string): Promise<string | null> {
  return new Promise((resoudre) => {
    let issue: string | null = null;
    const idErreur = identifiant('echange-erreur');
    // The form checks its field itself, in French: never the browser's bubble.
    const d = ouvrirDialogue(
      'Fichier protégé',
      html`<p>Ce fichier contient des élèves et leurs résultats. Saisissez le mot de passe que son expéditeur vous a communiqué.</p>
        <form class="echange-formulaire" novalidate>
          <input type="password" name="mdp" required autocomplete="off" aria-label="Mot de passe du fichier" placeholder="Mot de passe du fichier"
            aria-describedby=${idErreur} />
          <button type="submit" class="btn primary">Ouvrir</button>
        </form>
        <p class="echange-erreur" id=${idErreur} role="alert" hidden></p>
        <div class="echange-actions"><button type="button" class="btn ghost" data-role="renoncer">Renoncer</button></div>`,
      () => resoudre(issue),
    );
    fermerSurClic(d, '[data-role=renoncer]');
    const formulaire = d.boite.querySelector('form')!;
    const champ = formulaire.querySelector('input')!;
    const ouvrir = formulaire.querySelector<HTMLButtonElement>('button[type=submit]')!;
    const erreur = d.boite.querySelector<HTMLElement>('.echange-erreur')!;
    formulaire.addEventListener('submit', async (e) => {
      e.preventDefault();
      if (ouvrir.disabled) return;
      if (!champ.value) {
        erreur.textContent = MESSAGE_MOT_DE_PASSE_FICHIER_VIDE;
        erreur.hidden = false;
        champ.setAttribute('aria-invalid', 'true');
        champ.focus();
        return;
      }
      ouvrir.disabled = true;
      erreur.hidden = true;
      try {
        issue = await dechiffrerFichierEchange(texteProtege, champ.value);
        d.fermer();
      } catch (err) {
        if (d.ferme) return;
        erreur.textContent = messageErreur(err);
        erreur.hidden = false;
        champ.setAttribute('aria-invalid', 'true');
        champ.select();
      } finally {
        ouvrir.disabled = false;
      }
    });
  });
}

const PASTILLES_EVALUATION: Record<LigneEvaluation['action'], { texte: string; classe: string }> = {
  creer: { texte: 'Nouvelle', classe: 'creer' },
  modifier: { texte: 'Modifiée', classe: 'modifier' },
  aucune: { texte: 'Identique', classe: 'aucune' },
};
const PASTILLES_REFERENTIEL: Record<LigneReferentiel['action'], { texte: string; classe: string }> = {
  ajouter: { texte: 'Nouvelle version', classe: 'creer' },
  'creer-diplome': { texte: 'Nouveau diplôme', classe: 'creer' },
  aucune: { texte: 'Identique', classe: '' },
};
export const TEXTES_ETAT: Record<EtatReferentiel['etat'], { texte: string; avertissement: boolean }> = {
  identique: { texte: 'Même référentiel que le vôtre.', avertissement: false },
  different: { texte: 'Référentiel différent du vôtre : certaines compétences peuvent ne pas correspondre.', avertissement: true },
  'diplome-absent': { texte: "Ce diplôme ou cette mention n'existe pas dans votre établissement.", avertissement: true },
  inconnue: { texte: 'Le fichier ne précise pas sur quel référentiel elle a été construite.', avertissement: true },
};
const LIBELLES_KINDS: Record<Kind, string> = {
  competences: 'Compétences',
  ecs: 'Enseignements constitutifs',
  ues: "Unités d'enseignement",
  blocs: 'Blocs',
};
const ORDRE_KINDS: readonly Kind[] = ['competences', 'ecs', 'ues', 'blocs'];
const NOMS_MAX = 6;

/** The "Par rapport au vôtre" details of a framework to be added, in the kinds' order. */
export function detailsEcarts(l: LigneReferentiel): string[] {
  const noms = (cles: string[]) => cles.slice(0, NOMS_MAX).join(', ') + (cles.length > NOMS_MAX ? '…' : '');
  const details: string[] = [];
  if (l.differences) {
    for (const k of ORDRE_KINDS) {
      const e = l.differences[k];
      const parties = [
        e.ajoutes.length ? `${e.ajoutes.length} en plus (${noms(e.ajoutes)})` : '',
        e.retires.length ? `${e.retires.length} en moins (${noms(e.retires)})` : '',
        e.modifies.length ? `${e.modifies.length} modifié(s) (${noms(e.modifies)})` : '',
      ].filter(Boolean);
      if (parties.length) details.push('Par rapport au vôtre — ' + LIBELLES_KINDS[k] + ' : ' + parties.join(' · ') + '.');
    }
  }
  return details.length ? details : ['Par rapport au vôtre — Écarts limités aux niveaux ou aux réglages du diplôme.'];
}

/** The results option's text of a sheet whose received students can be taken. */
export function texteResultats(l: LigneDonneesEleves): string {
  const { nouveaux, differents, identiques } = l.bilan;
  const extras: string[] = [];
  if (l.promotionCreee) extras.push('la promotion sera créée');
  else if (l.elevesAjoutes > 0) extras.push(l.elevesAjoutes + ' élève(s) ajouté(s) à votre promotion');
  return `Recevoir les résultats des élèves : ${nouveaux} élève(s) sans résultat chez vous, ${differents} aux résultats différents des vôtres, ${identiques} identiques` +
    (extras.length ? ' · ' + extras.join(' · ') : '') + '.';
}

const ORDRE_ACTIONS: Record<LigneEvaluation['action'], number> = { creer: 0, modifier: 1, aucune: 2 };

/** The receive dialog "Ce que ce fichier changerait"; null when the file holds nothing to show. */
export function ouvrirReception(
  acces: Acces,
  entrees: Entrees,
  fichier: FichierEchange,
  lignesEvaluations: LigneEvaluation[],
  lignesReferentiels: LigneReferentiel[],
  catalogue: Catalogue,
): Dialogue | null {
  if (!lignesEvaluations.length && !lignesReferentiels.length) {
    afficherErreurEchange('Recevoir', MESSAGE_FICHIER_VIDE);
    return null;
  }
  // Results can hang on a diploma that a ticked framework of the file creates: the preview follows
  // the frameworks' ticks.
  const apercuAvec = (referentiels: ReadonlySet<string>) =>
    apercuDonneesEleves(entrees, fichier, catalogue, referentielsArrivants(entrees, lignesReferentiels, referentiels));
  let apercu = apercuAvec(referentielsInitiaux(lignesReferentiels));
  const choix = choixInitiaux(lignesEvaluations, lignesReferentiels, apercu);
  const nouvelles = new Set(lignesEvaluations.filter((l) => l.action === 'creer').map((l) => l.identifiant));
  // A new sheet left unticked has no local sheet to take its results: they go with it; so do
  // results whose diploma no longer arrives. Both come back when ticked again.
  const acceptesEffectifs = () =>
    new Set([...choix.acceptes].filter((id) => (!nouvelles.has(id) || choix.fiches.has(id)) && apercu.get(id)?.possible === true));
  const nombre = () => choix.fiches.size + choix.referentiels.size + acceptesEffectifs().size;
  const compte = (a: LigneEvaluation['action']) => lignesEvaluations.filter((l) => l.action === a).length;
  const ordonnees = lignesEvaluations.map((l, i) => ({ l, i })).sort((a, b) => ORDRE_ACTIONS[a.l.action] - ORDRE_ACTIONS[b.l.action] || a.i - b.i).map((x) => x.l);
  let occupe = false;
  let erreur = '';

  const basculer = (ensemble: Set<string>, id: string) => (e: Event) => {
    if ((e.target as HTMLInputElement).checked) ensemble.add(id);
    else ensemble.delete(id);
    peindre();
  };
  const basculerReferentiel = (id: string) => (e: Event) => {
    if ((e.target as HTMLInputElement).checked) choix.referentiels.add(id);
    else choix.referentiels.delete(id);
    apercu = apercuAvec(choix.referentiels);
    peindre();
  };
  const detail = (texte: string, avertissement = false) =>
    html`<span class=${avertissement ? 'echange-detail echange-avertissement' : 'echange-detail'}>${texte}</span>`;
  const pastille = (p: { texte: string; classe: string }) => html`<span class=${p.classe ? `echange-pastille ${p.classe}` : 'echange-pastille'}>${p.texte}</span>`;

  // Element ids made here, never from the file's ids (which could clash with the page's own).
  const ids = new Map<string, string>();
  const idDe = (cle: string) => ids.get(cle) ?? (ids.set(cle, identifiant('echange-ligne')), ids.get(cle)!);

  const ligneReferentiel = (l: LigneReferentiel) => {
    const inactive = l.action === 'aucune';
    const id = idDe('r' + l.identifiant);
    return html`<div class=${inactive ? 'echange-ligne inactive' : 'echange-ligne'} data-referentiel=${l.identifiant}>
      <input type="checkbox" id=${id} ?disabled=${inactive} .checked=${choix.referentiels.has(l.identifiant)} @change=${basculerReferentiel(l.identifiant)} />
      <span class="echange-texte">
        <label class="echange-titre" for=${id}>${pastille(PASTILLES_REFERENTIEL[l.action])} Référentiel ${l.diplome} — ${l.mention}</label>
        ${detail(l.dateVersion === '' ? 'Référentiel de travail, non validé par son auteur.' : 'Version validée le ' + dateLongue(l.dateVersion) + '.')}
        ${l.action === 'ajouter'
          ? html`${detailsEcarts(l).map((t) => detail(t))}${detail('Il sera ajouté comme nouvelle version, sans être activé : votre référentiel et vos promotions ne changent pas.')}`
          : nothing}
        ${l.action === 'creer-diplome' ? detail("Ce diplôme n'existe pas encore chez vous : il sera créé avec ce référentiel, prêt à l'emploi.") : nothing}
      </span>
    </div>`;
  };

  const resultats = (l: LigneEvaluation) => {
    const a = apercu.get(l.identifiant);
    if (!a) return nothing;
    if (!a.possible)
      return detail("Résultats d'élèves non importables : la promotion concernée relève d'un diplôme absent de votre établissement.", true);
    // Unticking a new sheet takes its results away (and brings them back when ticked again).
    const sansFiche = nouvelles.has(l.identifiant) && !choix.fiches.has(l.identifiant);
    return html`<label class="echange-sous-option"><input type="checkbox" data-role="resultats" ?disabled=${sansFiche}
        .checked=${!sansFiche && choix.acceptes.has(l.identifiant)} @change=${basculer(choix.acceptes, l.identifiant)} />
        <span>${texteResultats(a)}</span></label>
      ${a.bilan.differents !== 0
        ? html`<label class="echange-sous-option"><input type="checkbox" data-role="remplacer" ?disabled=${sansFiche}
            .checked=${choix.aRemplacer.has(l.identifiant)} @change=${basculer(choix.aRemplacer, l.identifiant)} />
            <span>Remplacer mes résultats différents par ceux du fichier (sinon les miens sont gardés).</span></label>`
        : nothing}`;
  };

  const ligneEvaluation = (l: LigneEvaluation) => {
    const inactive = l.action === 'aucune';
    const id = idDe('f' + l.identifiant);
    const fichierLe = 'Dans le fichier : ' + dateEtAuteur(l.modifieDansFichierLe, l.modifieDansFichierPar);
    return html`<div class=${inactive ? 'echange-ligne inactive' : 'echange-ligne'} data-fiche=${l.identifiant}>
      <input type="checkbox" id=${id} ?disabled=${inactive} .checked=${choix.fiches.has(l.identifiant)} @change=${basculer(choix.fiches, l.identifiant)} />
      <span class="echange-texte">
        <label class="echange-titre" for=${id}>${pastille(PASTILLES_EVALUATION[l.action])} ${l.titre}</label>
        ${detail(l.action === 'creer' ? fichierLe : 'Chez vous : ' + dateEtAuteur(l.modifieIciLe, l.modifieIciPar) + ' · ' + fichierLe)}
        ${l.rubriquesModifiees.length ? detail('Ce qui change : ' + l.rubriquesModifiees.join(', ') + '.') : nothing}
        ${l.action === 'modifier' ? detail('Vos élèves, leurs résultats et votre suivi sont conservés.') : nothing}
        ${l.versionLocalePlusRecente ? detail('Votre version est plus récente que celle du fichier : elle serait remplacée.', true) : nothing}
        ${l.action !== 'aucune' ? detail(TEXTES_ETAT[l.referentiel.etat].texte, TEXTES_ETAT[l.referentiel.etat].avertissement) : nothing}
        ${resultats(l)}
      </span>
    </div>`;
  };

  const vue = (): TemplateResult => html`
    <p>Fichier créé par ${libelleExpediteur(fichier)} le ${dateCourte(fichier.creeLe)}.</p>
    <p>${compte('creer')} nouvelle(s) · ${compte('modifier')} modifiée(s) · ${compte('aucune')} identique(s). Rien n'est changé tant que vous n'avez pas validé. Vos évaluations absentes de ce fichier ne sont pas touchées.</p>
    <div class="echange-liste">${lignesReferentiels.map(ligneReferentiel)}${ordonnees.map(ligneEvaluation)}</div>
    <p class="echange-erreur" role="alert" ?hidden=${erreur === ''}>${erreur}</p>
    <div class="echange-actions">
      <button type="button" class="btn ghost" data-role="annuler" @click=${() => d.fermer()}>Annuler</button>
      <button type="button" class="btn primary" data-role="appliquer" ?disabled=${occupe || nombre() === 0} @click=${appliquer}>Appliquer (${nombre()})</button>
    </div>`;

  async function appliquer(): Promise<void> {
    if (occupe || nombre() === 0) return;
    occupe = true;
    erreur = '';
    peindre();
    try {
      const nouvellesEntrees = appliquerReception(entrees, fichier, catalogue, lignesEvaluations, lignesReferentiels, { ...choix, acceptes: acceptesEffectifs() });
      await acces.remplacerEntrees(nouvellesEntrees); // reloads the interface on success
      return; // the button stays disabled until the reload
    } catch (e) {
      erreur = messageErreur(e);
    }
    occupe = false;
    if (!d.ferme) peindre();
  }

  const d = ouvrirDialogue('Ce que ce fichier changerait', html`<div class="echange-zone"></div>`);
  d.boite.classList.add('echange-large');
  const zone = d.boite.querySelector<HTMLElement>('.echange-zone')!;
  function peindre(): void {
    render(vue(), zone);
  }
  peindre();
  (zone.querySelector<HTMLElement>('input:not([disabled])') ?? zone.querySelector<HTMLElement>('[data-role=annuler]'))?.focus();
  return d;
}
