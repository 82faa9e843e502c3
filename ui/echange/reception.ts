// Receiving an exchange file: the evaluation lines the receive screen shows (new, changed,
// identical) with their default choices, and the application of the ticked lines in one
// wholesale replacement of the entries: frameworks first, then sheets, then students and results.
import { cleReferentiel, fichesDe, type Catalogue } from '../coffre/catalogue';
import type { ElementEvaluation, FichierEchange } from './fichier-echange';
import { appliquerDonneesEleves } from './fusion-eleves';
import { appliquerReferentiels, etatReferentiel, genererIdentifiant, type EtatReferentiel, type Generateur, type LigneReferentiel } from './fusion-referentiels';
import { ecrireJournal, lireJournal, modeleEvaluation, type Journal } from '../coffre/journal';
import { jsonCanonique } from '../socle/json-canonique';
import { copie, estIdentifiant, estObjet, lireJson, possede, poser, type Objet } from '../socle/json-sur';
import type { Entrees } from '../socle/magasin';
import { CLE_JOURNAL, CLES } from '../socle/cles';
import { isoToday } from '../socle/dates';

export const TITRE_SANS_INTITULE = '(sans intitulé)';
export const EXPEDITEUR_INCONNU = 'un enseignant non identifié';

export type ActionEvaluation = 'creer' | 'modifier' | 'aucune';

export interface LigneEvaluation {
  identifiant: string;
  titre: string;
  action: ActionEvaluation;
  modifieIciLe: string;
  modifieIciPar: string;
  modifieDansFichierLe: string;
  modifieDansFichierPar: string;
  rubriquesModifiees: string[];
  referentiel: EtatReferentiel;
  versionLocalePlusRecente: boolean;
  proposee: boolean;
  recue: ElementEvaluation;
}

const RUBRIQUES: Record<string, string> = {
  titre: 'Intitulé',
  consignes: 'Consignes',
  livrables: 'Livrables',
  items: 'Compétences et critères',
  semestre: 'Semestre',
  classes: 'Promotions',
  classe: 'Promotions',
  prof: 'Enseignant·es',
  profs: 'Enseignant·es',
  ues: "Unités d'enseignement",
  ecCodes: 'Enseignements constitutifs',
  preset: 'Échelle',
  niveaux: 'Échelle',
  distribPrev: 'Date de distribution',
  renduPrev: 'Date de rendu',
  opts: "Options d'affichage",
};
const AUTRES_REGLAGES = 'Autres réglages';

/** The labels of the rubrics whose members differ between two models, once each, in French order. */
export function rubriquesModifiees(a: Objet, b: Objet): string[] {
  const etiquettes = new Set<string>();
  for (const m of new Set([...Object.keys(a), ...Object.keys(b)])) {
    const va = possede(a, m) ? a[m] : null;
    const vb = possede(b, m) ? b[m] : null;
    if (jsonCanonique(va) !== jsonCanonique(vb)) etiquettes.add(possede(RUBRIQUES, m) ? RUBRIQUES[m]! : AUTRES_REGLAGES);
  }
  return [...etiquettes].sort(new Intl.Collator('fr').compare);
}

/** One line per received sheet, in file order. */
export function comparerEvaluations(entrees: Entrees, fichier: FichierEchange, catalogue: Catalogue): LigneEvaluation[] {
  const locales = new Map<string, Objet>();
  for (const f of fichesDe(entrees)) if (!locales.has(f.id as string)) locales.set(f.id as string, f);
  const journal = lireJournal(entrees[CLE_JOURNAL]);
  return fichier.evaluations.map((recue) => {
    const id = recue.modele.id as string;
    const locale = locales.get(id);
    const modeleLocal = locale ? modeleEvaluation(locale) : null;
    const modeleRecu = modeleEvaluation(recue.modele);
    const action: ActionEvaluation = !modeleLocal ? 'creer' : jsonCanonique(modeleLocal) === jsonCanonique(modeleRecu) ? 'aucune' : 'modifier';
    const ici = locale ? journal.get(id) : undefined;
    const modifieIciLe = ici?.le ?? '';
    const versionLocalePlusRecente = action === 'modifier' && modifieIciLe !== '' && recue.modifieLe !== '' && modifieIciLe > recue.modifieLe;
    const titre = recue.modele.titre;
    return {
      identifiant: id,
      titre: typeof titre === 'string' && titre.trim() !== '' ? titre : TITRE_SANS_INTITULE,
      action,
      modifieIciLe,
      modifieIciPar: ici?.par ?? '',
      modifieDansFichierLe: recue.modifieLe,
      modifieDansFichierPar: recue.modifiePar,
      rubriquesModifiees: action === 'modifier' ? rubriquesModifiees(modeleLocal!, modeleRecu) : [],
      referentiel: etatReferentiel(recue.base, catalogue),
      versionLocalePlusRecente,
      proposee: action === 'creer' || (action === 'modifier' && !versionLocalePlusRecente),
      recue,
    };
  });
}

/** Sheets built on a framework this application just added are attached to the new version. */
export function rattacherVersionsCreees(lignes: readonly LigneEvaluation[], versionsCreees: ReadonlyMap<string, string>): LigneEvaluation[] {
  return lignes.map((l) => {
    const versionId = l.recue.base ? versionsCreees.get(cleReferentiel(l.recue.base)) : undefined;
    return versionId === undefined ? l : { ...l, referentiel: { etat: 'identique', versionId } };
  });
}

// Members of a local sheet that a received model never replaces.
const MEMBRES_LOCAUX = ['res', 'eleves', 'eleveIds', 'eleveId', 'restit', 'suivi', 'date', 'promoId', 'refV'];

function journalDansOrdre(journal: Journal, fiches: unknown[]): string {
  const ordonne: Journal = new Map();
  for (const f of fiches) {
    const id = estObjet(f) && estIdentifiant(f.id) ? f.id : undefined;
    const e = id === undefined ? undefined : journal.get(id);
    if (e && !ordonne.has(id!)) ordonne.set(id!, e);
  }
  for (const [id, e] of journal) if (!ordonne.has(id)) ordonne.set(id, e);
  return ecrireJournal(ordonne);
}

/**
 * The ticked new or changed sheets written into the entries: a changed sheet takes the received
 * model and keeps its own students, results, follow-up, dates, promotion and version; new sheets
 * come first. Their journal entries carry the file's date and author.
 */
export function appliquerEvaluations(entrees: Entrees, lignes: readonly LigneEvaluation[], cochees: ReadonlySet<string>, instant: Date): Entrees {
  const gardees = new Map<string, LigneEvaluation>();
  for (const l of lignes) if (l.action !== 'aucune' && cochees.has(l.identifiant) && !gardees.has(l.identifiant)) gardees.set(l.identifiant, l);
  if (gardees.size === 0) return entrees;
  const lues = lireJson(entrees[CLES.fiches]);
  const locales: unknown[] = Array.isArray(lues) ? lues : [];
  const journal = lireJournal(entrees[CLE_JOURNAL]);
  const noter = (l: LigneEvaluation) => journal.set(l.identifiant, { le: l.modifieDansFichierLe || instant.toISOString(), par: l.modifieDansFichierPar });
  const existantes = new Set<string>();
  const remplacees = locales.map((f) => {
    if (!estObjet(f) || !estIdentifiant(f.id)) return f;
    const ligne = gardees.get(f.id);
    if (!ligne) return f;
    existantes.add(f.id);
    const nouvelle: Objet = copie(modeleEvaluation(ligne.recue.modele));
    for (const m of MEMBRES_LOCAUX) if (possede(f, m)) poser(nouvelle, m, f[m]);
    nouvelle.id = f.id;
    noter(ligne);
    return nouvelle;
  });
  const ajoutees: Objet[] = [];
  for (const ligne of gardees.values()) {
    if (existantes.has(ligne.identifiant)) continue;
    const nouvelle: Objet = copie(modeleEvaluation(ligne.recue.modele));
    if (ligne.referentiel.etat === 'identique' && ligne.referentiel.versionId !== '') nouvelle.refV = ligne.referentiel.versionId;
    ajoutees.push(nouvelle);
    noter(ligne);
  }
  const fiches = [...ajoutees, ...remplacees];
  return { ...entrees, [CLES.fiches]: JSON.stringify(fiches), [CLE_JOURNAL]: journalDansOrdre(journal, fiches) };
}

/** French short date and time, local time: "16/12/2026 19:05". */
export function dateHeureCourte(instant: Date): string {
  const deux = (n: number) => String(n).padStart(2, '0');
  return `${deux(instant.getDate())}/${deux(instant.getMonth() + 1)}/${instant.getFullYear()} ${deux(instant.getHours())}:${deux(instant.getMinutes())}`;
}

export function libelleExpediteur(fichier: Pick<FichierEchange, 'expediteur'>): string {
  return fichier.expediteur || EXPEDITEUR_INCONNU;
}

export interface ChoixReception {
  fiches: ReadonlySet<string>;
  referentiels: ReadonlySet<string>;
  acceptes: ReadonlySet<string>;
  aRemplacer: ReadonlySet<string>;
}

/** The framework lines ticked at first: all but the identical ones. */
export function referentielsInitiaux(lignes: readonly LigneReferentiel[]): Set<string> {
  return new Set(lignes.filter((l) => l.action !== 'aucune').map((l) => l.identifiant));
}

/**
 * The receive screen's initial choices; `apercu` is the student-data preview with the frameworks
 * of `referentielsInitiaux` ticked, so that results whose diploma arrives with them are accepted.
 */
export function choixInitiaux(
  lignesEvaluations: readonly LigneEvaluation[],
  lignesReferentiels: readonly LigneReferentiel[],
  apercu: ReadonlyMap<string, { possible: boolean; bilan: { nouveaux: number } }>,
): { fiches: Set<string>; referentiels: Set<string>; acceptes: Set<string>; aRemplacer: Set<string> } {
  return {
    fiches: new Set(lignesEvaluations.filter((l) => l.proposee).map((l) => l.identifiant)),
    referentiels: referentielsInitiaux(lignesReferentiels),
    acceptes: new Set([...apercu].filter(([, l]) => l.possible && l.bilan.nouveaux > 0).map(([id]) => id)),
    aRemplacer: new Set(),
  };
}

/**
 * The complete new entries after receiving the ticked lines, for `remplacerEntrees`: nothing is
 * written here, so a failure anywhere leaves the workspace as it was.
 */
export function appliquerReception(
  entrees: Entrees,
  fichier: FichierEchange,
  catalogue: Catalogue,
  lignesEvaluations: readonly LigneEvaluation[],
  lignesReferentiels: readonly LigneReferentiel[],
  choix: ChoixReception,
  options: { maintenant?: Date; generer?: Generateur } = {},
): Entrees {
  const instant = options.maintenant ?? new Date();
  const generer = options.generer ?? genererIdentifiant;
  const note = 'Reçu de ' + libelleExpediteur(fichier) + ' le ' + dateHeureCourte(instant);
  const apresReferentiels = appliquerReferentiels(entrees, lignesReferentiels, choix.referentiels, { dateDuJour: isoToday(instant), note, generer });
  const lignes = rattacherVersionsCreees(lignesEvaluations, apresReferentiels.versionsCreees);
  const apresEvaluations = appliquerEvaluations(apresReferentiels.entrees, lignes, choix.fiches, instant);
  // Results whose promotion belongs to a diploma created just above are attached to it.
  const diplomes = [...catalogue, ...apresReferentiels.diplomesCrees];
  return appliquerDonneesEleves(apresEvaluations, fichier, diplomes, choix.acceptes, choix.aRemplacer, generer);
}
