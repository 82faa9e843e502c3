// Updates on request: the check through the native updater, the announcement of a newer release,
// and its installation, which never loses the teacher's pending changes (written before the
// download and once more just before the restart).
import { html, render } from 'lit-html';
import { annoncer } from '../socle/annonceur';
import { plateforme } from '../socle/canal';
import { retirerNotice } from '../socle/dialogue';
import { ADRESSE_SOURCE } from '../socle/configuration';
import type { CompteRendu } from './enregistreur';
import '../assets/mise-a-jour.css';

export const LONGUEUR_MAX_NOTES = 280;
export const CORPS_SANS_NOTES = 'Vos données sont conservées.';
export const ERREUR_INSTALLATION =
  "La mise à jour n'a pas pu être installée. Vérifiez votre connexion ; elle vous sera proposée de nouveau au prochain lancement.";
export const ERREUR_ENREGISTREMENT_AVANT =
  "Vos dernières modifications n'ont pas pu être enregistrées : la mise à jour n'a pas été installée, pour ne rien perdre. Réessayez quand l'enregistrement fonctionne de nouveau.";
export const ERREUR_ENREGISTREMENT_APRES =
  "La mise à jour est installée, mais vos dernières modifications n'ont pas pu être enregistrées : ZELMO ne redémarre pas, pour ne pas les perdre. Réessayez quand l'enregistrement fonctionne de nouveau.";
export const ERREUR_REDEMARRAGE =
  "La mise à jour est installée, mais ZELMO n'a pas pu redémarrer. Fermez-le puis rouvrez-le pour utiliser la nouvelle version.";
export const TEXTE_GESTIONNAIRE_SYSTEME =
  'Cette copie de ZELMO a été installée avec le gestionnaire de logiciels de votre système : faites la mise à jour depuis celui-ci.';

/** The release host as users know it, from the configured source address. */
export function nomForge(adresse = ADRESSE_SOURCE): string {
  const connus: Record<string, string> = { 'github.com': 'GitHub', 'gitlab.com': 'GitLab', 'codeberg.org': 'Codeberg' };
  try {
    const hote = new URL(adresse).hostname.replace(/^www\./, '');
    return connus[hote] ?? hote;
  } catch {
    return adresse;
  }
}

/** Writes the pending changes; resolves with whether everything is written. */
export type Vidage = () => Promise<CompteRendu>;

export interface MiseAJour {
  version: string;
  notes: string;
  /** false: this copy belongs to the system's package manager, which updates it. */
  installable: boolean;
  /**
   * Downloads and installs the release (once), then restarts the program. `avantRedemarrage`
   * runs between the two; when it answers false the program does not restart.
   */
  installer(avantRedemarrage?: () => Promise<boolean>): Promise<void>;
}

export type IssueVerification = { issue: 'a-jour' } | { issue: 'disponible'; miseAJour: MiseAJour } | { issue: 'impossible' };

/** The installation went through; what stopped afterwards (the last write, the restart). */
export class InstallationFaite extends Error {
  constructor(readonly raison: 'enregistrement' | 'redemarrage') {
    super(`mise à jour installée, redémarrage non fait (${raison})`);
  }
}

/** White space collapsed and trimmed; more than 280 code points are cut and end with "…". */
export function resumerNotes(notes: string): string {
  const texte = notes.replace(/\s+/g, ' ').trim();
  const points = [...texte];
  if (points.length <= LONGUEUR_MAX_NOTES) return texte;
  return `${points.slice(0, LONGUEUR_MAX_NOTES).join('').trimEnd()}…`;
}

/** Runs the check; never fails. */
export async function chercherMiseAJour(): Promise<IssueVerification> {
  let reponse: unknown;
  try {
    reponse = await plateforme.majVerifier();
  } catch {
    return { issue: 'impossible' };
  }
  if (reponse === null) return { issue: 'a-jour' };
  const r = reponse as Record<string, unknown> | undefined;
  if (typeof r !== 'object' || typeof r.poignee !== 'string' || typeof r.version !== 'string') return { issue: 'impossible' };
  const poignee = r.poignee;
  let installee = false;
  const miseAJour: MiseAJour = {
    version: r.version,
    notes: typeof r.notes === 'string' ? r.notes : '',
    installable: r.installable !== false,
    async installer(avantRedemarrage) {
      // A retry after the installation went through only finishes what is left.
      if (!installee) {
        await plateforme.majTelechargerInstaller(poignee);
        installee = true;
      }
      if (avantRedemarrage && !(await avantRedemarrage())) throw new InstallationFaite('enregistrement');
      try {
        await plateforme.redemarrer();
      } catch {
        throw new InstallationFaite('redemarrage');
      }
    },
  };
  return { issue: 'disponible', miseAJour };
}

async function vidageReussi(vider: Vidage): Promise<boolean> {
  try {
    return (await vider()).reussi;
  } catch {
    return false;
  }
}

/** Shows the announcement of a release at the bottom right of the window. */
export function annoncerMiseAJour(miseAJour: MiseAJour, vider: Vidage): HTMLElement {
  const annonce = document.createElement('div');
  annonce.className = 'annonce-mise-a-jour';
  const notes = resumerNotes(miseAJour.notes);
  render(
    html`<b>ZELMO ${miseAJour.version} est disponible</b>
      <p>${notes || CORPS_SANS_NOTES}</p>
      ${miseAJour.installable ? null : html`<p class="annonce-systeme">${TEXTE_GESTIONNAIRE_SYSTEME}</p>`}
      <p class="annonce-erreur" role="alert" hidden></p>
      <div class="annonce-actions">
        ${miseAJour.installable
          ? html`<button type="button" class="btn ghost" data-role="plus-tard">Plus tard</button>
              <button type="button" class="btn primary" data-role="installer">Installer et redémarrer</button>`
          : html`<button type="button" class="btn ghost" data-role="plus-tard">Fermer</button>`}
      </div>`,
    annonce,
  );
  document.body.append(annonce);

  // Read through the page's lasting live region: a box added with its text is not announced.
  annoncer(`ZELMO ${miseAJour.version} est disponible`);
  const plusTard = annonce.querySelector<HTMLButtonElement>('[data-role=plus-tard]')!;
  plusTard.addEventListener('click', () => retirerNotice(annonce));
  const bouton = annonce.querySelector<HTMLButtonElement>('[data-role=installer]');
  if (!bouton) return annonce;
  const erreur = annonce.querySelector<HTMLElement>('.annonce-erreur')!;
  const echouer = (texte: string) => {
    erreur.textContent = texte;
    erreur.hidden = false;
    bouton.textContent = 'Réessayer';
    bouton.disabled = false;
    plusTard.disabled = false;
    delete annonce.dataset.etat;
  };
  bouton.addEventListener('click', async () => {
    if (bouton.disabled) return;
    bouton.disabled = true;
    // Leaving during an installation would restart the program without an announcement.
    plusTard.disabled = true;
    bouton.textContent = 'Installation…';
    erreur.hidden = true;
    annonce.dataset.etat = 'installation';
    // Nothing is downloaded while changes are waiting to be written: a failed write stops here.
    if (!(await vidageReussi(vider))) {
      echouer(ERREUR_ENREGISTREMENT_AVANT);
      return;
    }
    try {
      // Changes made during the download are written just before the restart.
      await miseAJour.installer(() => vidageReussi(vider));
    } catch (e) {
      if (e instanceof InstallationFaite) echouer(e.raison === 'enregistrement' ? ERREUR_ENREGISTREMENT_APRES : ERREUR_REDEMARRAGE);
      else echouer(ERREUR_INSTALLATION);
    }
  });
  return annonce;
}

/**
 * Checks; when a release is available, shows its announcement (in place of an earlier one) and
 * answers null; otherwise answers "a-jour" or "impossible".
 */
export async function proposerMiseAJour(vider: Vidage): Promise<'a-jour' | 'impossible' | null> {
  const resultat = await chercherMiseAJour();
  if (resultat.issue !== 'disponible') return resultat.issue;
  const existante = document.querySelector<HTMLElement>('.annonce-mise-a-jour');
  // An installation under way keeps its announcement: it is the one that will restart.
  if (existante?.dataset.etat === 'installation') return null;
  existante?.remove();
  annoncerMiseAJour(resultat.miseAJour, vider);
  return null;
}
