// One student's data, worked directly on the vault's entries: the list of students (promotions and
// hand-typed lists), the export handed to a family, and the erasure from every stored record
// (promotions, saved sheets, the sheet being edited, the example snapshot). No DOM here.
import type { Entrees } from '../socle/magasin';
import { jeuEntrees } from '../socle/instantane-exemple';
import { estObjet, lireJson, type Objet } from '../socle/json-sur';
import { CLE_EXEMPLE, CLES } from '../socle/cles';
import { normaliserComparaison } from '../socle/noms';


/** Daily backups the data folder keeps (the vault opened on as many days of use). */
export const SAUVEGARDES_GARDEES = 10;

export interface EntreeEleve {
  cle: string;
  nom: string;
  identifiants: string[];
  promotions: string[];
}

export interface BilanEffacement {
  promotions: number;
  evaluations: number;
  listesSaisies: number;
}

/** A hand-typed list line of one sheet: `libre` + `position` on that sheet. */
export interface LigneSaisie {
  ficheId: string;
  /** Position of the sheet in "dnmade.fiches". */
  rang: number;
  titre: string;
  position: number;
  nom: string;
}

export interface ElementExport {
  titre: string;
  semestre: string;
  classes: string[];
  resultats: unknown;
}

export interface FichierDonneesEleve {
  format: 'zelmo-donnees-eleve';
  version: 1;
  extraitLe: string;
  eleve: { nom: string; promotions: string[] };
  evaluations: ElementExport[];
}

/** The list stored under a key; empty when absent, unreadable or not a list. */
export function lireTableau(entrees: Entrees, cle: string): unknown[] {
  const v = lireJson(entrees[cle]);
  return Array.isArray(v) ? v : [];
}

/** A sheet's hand-typed list, cleaned of surrounding spaces and of empty lines (positions count in it). */
export function listeSaisie(eleves: unknown): string[] {
  if (typeof eleves !== 'string') return [];
  return eleves
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
}

/** Valid students of a promotion's list: objects with a non-empty text id and a text name. */
function elevesValides(liste: unknown): { id: string; nom: string }[] {
  if (!Array.isArray(liste)) return [];
  return liste.filter(
    (e): e is { id: string; nom: string } => estObjet(e) && typeof e.id === 'string' && e.id !== '' && typeof e.nom === 'string',
  );
}

function fichesEtBrouillon(entrees: Entrees): Objet[] {
  const fiches = lireTableau(entrees, CLES.fiches).filter(estObjet);
  const brouillon = lireJson(entrees[CLES.draft]);
  return estObjet(brouillon) ? [...fiches, brouillon] : fiches;
}

const collateur = new Intl.Collator('fr');

/**
 * Students of the promotions, then each hand-typed name once, sorted by name. A hand-typed name
 * equal to a promotion student's is listed apart: it may be a namesake, whose family must never
 * receive the promotion student's results (nor the reverse).
 */
export function listerEleves(entrees: Entrees): EntreeEleve[] {
  const liste: EntreeEleve[] = [];
  const cles = new Set<string>();
  for (const p of lireTableau(entrees, CLES.promos)) {
    if (!estObjet(p)) continue;
    const nomPromo = typeof p.nom === 'string' ? p.nom : '';
    for (const e of elevesValides(p.liste)) liste.push({ cle: e.id, nom: e.nom, identifiants: [e.id], promotions: [nomPromo] });
  }
  for (const f of fichesEtBrouillon(entrees)) {
    for (const ligne of listeSaisie(f.eleves)) {
      const cle = normaliserComparaison(ligne);
      if (!cle || cles.has(cle)) continue;
      cles.add(cle);
      liste.push({ cle: `nom:${cle}`, nom: ligne, identifiants: [], promotions: [] });
    }
  }
  return liste.sort((a, b) => collateur.compare(a.nom, b.nom));
}

export function libelleEleve(e: EntreeEleve): string {
  return e.identifiants.length ? `${e.nom} (${e.promotions.join(', ')})` : `${e.nom} (liste saisie à la main)`;
}

export function estSaisie(e: EntreeEleve): boolean {
  return e.identifiants.length === 0;
}

/** Positions of a sheet's cleaned hand-typed list whose name has the given comparison key. */
function positionsDuNom(fiche: Objet, cle: string): number[] {
  if (!cle) return [];
  const positions: number[] = [];
  listeSaisie(fiche.eleves).forEach((l, i) => {
    if (normaliserComparaison(l) === cle) positions.push(i);
  });
  return positions;
}

/**
 * The hand-typed lines of the saved sheets that bear the student's name. For a promotion student
 * they only share the name (a namesake, perhaps): the export takes them only when chosen.
 */
export function lignesSaisiesDuNom(entrees: Entrees, e: EntreeEleve): LigneSaisie[] {
  const cle = normaliserComparaison(e.nom);
  const lignes: LigneSaisie[] = [];
  lireTableau(entrees, CLES.fiches).forEach((f, rang) => {
    if (!estObjet(f)) return;
    const noms = listeSaisie(f.eleves);
    for (const position of positionsDuNom(f, cle)) {
      lignes.push({
        ficheId: typeof f.id === 'string' ? f.id : '',
        rang,
        titre: typeof f.titre === 'string' ? f.titre : '',
        position,
        nom: noms[position]!,
      });
    }
  });
  return lignes;
}

/** Ids of the student in one sheet: the promotion id, then "libre" + p for each line bearing the name. */
export function identifiantsDansFiche(fiche: Objet, e: EntreeEleve): string[] {
  return [...e.identifiants, ...positionsDuNom(fiche, normaliserComparaison(e.nom)).map((p) => `libre${p}`)];
}

function textes(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
}

/**
 * The student data file. Saved sheets only (the sheet being edited is not exported), in stored
 * order. `lignes` chooses which hand-typed lines count as this student: by default every line
 * bearing the name for a hand-typed entry, none for a promotion student (a namesake's results
 * must never reach the wrong family unless the teacher says they are the same person).
 */
export function extraireDonneesEleve(
  entrees: Entrees,
  e: EntreeEleve,
  date: string,
  lignes: readonly LigneSaisie[] = estSaisie(e) ? lignesSaisiesDuNom(entrees, e) : [],
): FichierDonneesEleve {
  const evaluations: ElementExport[] = [];
  lireTableau(entrees, CLES.fiches).forEach((f, rang) => {
    if (!estObjet(f)) return;
    const res = estObjet(f.res) ? f.res : {};
    const ids = [...e.identifiants, ...lignes.filter((l) => l.rang === rang).map((l) => `libre${l.position}`)];
    for (const id of ids) {
      if (!Object.prototype.hasOwnProperty.call(res, id)) continue;
      evaluations.push({
        titre: typeof f.titre === 'string' ? f.titre : '',
        semestre: typeof f.semestre === 'string' ? f.semestre : '',
        classes: textes(f.classes),
        resultats: res[id],
      });
    }
  });
  return {
    format: 'zelmo-donnees-eleve',
    version: 1,
    extraitLe: date,
    eleve: { nom: e.nom, promotions: [...e.promotions] },
    evaluations,
  };
}

export function texteFichierDonnees(fichier: FichierDonneesEleve): string {
  return JSON.stringify(fichier, null, 2);
}

export function nomFichierDonnees(e: EntreeEleve, date: string): string {
  const nom = e.nom.replace(/[\\/:*?"<>|]+/g, ' ').replace(/\s+/gu, ' ').trim() || 'eleve';
  return `Données ZELMO - ${nom} - ${date}.json`;
}

const LIBRE = /^libre(0|[1-9]\d*)$/;

/** Drops the hand-typed lines at `positions` and renumbers the following lines' results and choices. */
export function retirerLignesSaisies(fiche: Objet, positions: readonly number[]): void {
  const retirees = new Set(positions);
  fiche.eleves = listeSaisie(fiche.eleves)
    .filter((_, i) => !retirees.has(i))
    .join('\n');
  const tri = [...retirees].sort((a, b) => a - b);
  const renumeroter = (id: string): string | null => {
    const m = LIBRE.exec(id);
    if (!m) return id;
    const k = Number(m[1]);
    if (retirees.has(k)) return null;
    return `libre${k - tri.filter((p) => p < k).length}`;
  };
  if (estObjet(fiche.res)) {
    const res: Objet = {};
    for (const [cle, valeur] of Object.entries(fiche.res)) {
      const nouvelle = renumeroter(cle);
      if (nouvelle !== null) res[nouvelle] = valeur;
    }
    fiche.res = res;
  }
  if (Array.isArray(fiche.eleveIds)) {
    fiche.eleveIds = fiche.eleveIds.flatMap((id) => {
      if (typeof id !== 'string') return [id];
      const nouvelle = renumeroter(id);
      return nouvelle === null ? [] : [nouvelle];
    });
  }
  if (typeof fiche.eleveId === 'string') {
    const nouvelle = renumeroter(fiche.eleveId);
    if (nouvelle === null) delete fiche.eleveId;
    else fiche.eleveId = nouvelle;
  }
}

/** Erases the ids (and, by name, the hand-typed lines) from one sheet; true when it changed. */
function effacerDeFiche(fiche: Objet, ids: ReadonlySet<string>, cleNom: string, parNom: boolean, bilan: BilanEffacement): boolean {
  let change = false;
  if (estObjet(fiche.res)) {
    for (const id of ids) {
      if (Object.prototype.hasOwnProperty.call(fiche.res, id)) {
        delete fiche.res[id];
        change = true;
      }
    }
  }
  if (Array.isArray(fiche.eleveIds)) {
    const gardes = fiche.eleveIds.filter((id) => !(typeof id === 'string' && ids.has(id)));
    if (gardes.length !== fiche.eleveIds.length) {
      fiche.eleveIds = gardes;
      change = true;
    }
  }
  if (typeof fiche.eleveId === 'string' && ids.has(fiche.eleveId)) {
    delete fiche.eleveId;
    change = true;
  }
  if (parNom) {
    const positions = positionsDuNom(fiche, cleNom);
    if (positions.length) {
      retirerLignesSaisies(fiche, positions);
      bilan.listesSaisies++;
      change = true;
    }
  }
  if (change) bilan.evaluations++;
  return change;
}

/** Steps on the workspace's own entries ("dnmade."), used for the live entries and the example's sets. */
function effacerDansEspace(entrees: Entrees, ids: ReadonlySet<string>, nom: string, parNom: boolean): BilanEffacement {
  const bilan: BilanEffacement = { promotions: 0, evaluations: 0, listesSaisies: 0 };
  const cleNom = normaliserComparaison(nom);
  const promos = lireJson(entrees[CLES.promos]);
  if (Array.isArray(promos)) {
    let change = false;
    for (const p of promos) {
      if (!estObjet(p)) continue;
      if (Array.isArray(p.liste)) {
        const valides = elevesValides(p.liste);
        if (!valides.some((e) => ids.has(e.id))) continue;
        const gardes = valides.filter((e) => !ids.has(e.id)).map((e) => ({ id: e.id, nom: e.nom }));
        p.liste = gardes;
        p.eleves = gardes.map((e) => e.nom).join('\n');
        bilan.promotions++;
        change = true;
      } else if (parNom && cleNom && typeof p.eleves === 'string') {
        // An older promotion keeps its names only as text (its list is built at its next use).
        const noms = listeSaisie(p.eleves);
        const gardes = noms.filter((n) => normaliserComparaison(n) !== cleNom);
        if (gardes.length === noms.length) continue;
        p.eleves = gardes.join('\n');
        bilan.promotions++;
        change = true;
      }
    }
    if (change) entrees[CLES.promos] = JSON.stringify(promos);
  }
  const fiches = lireJson(entrees[CLES.fiches]);
  if (Array.isArray(fiches)) {
    let change = false;
    for (const f of fiches) if (estObjet(f) && effacerDeFiche(f, ids, cleNom, parNom, bilan)) change = true;
    if (change) entrees[CLES.fiches] = JSON.stringify(fiches);
  }
  const brouillon = lireJson(entrees[CLES.draft]);
  if (estObjet(brouillon) && effacerDeFiche(brouillon, ids, cleNom, parNom, bilan)) {
    entrees[CLES.draft] = JSON.stringify(brouillon);
  }
  return bilan;
}

/**
 * Applies a change of the workspace's entries to both sets of the example snapshot, so that what
 * was erased cannot come back when the example is removed.
 */
export function appliquerAuxJeuxExemple(entrees: Entrees, changer: (jeu: Entrees) => void): void {
  const instantane = lireJson(entrees[CLE_EXEMPLE]);
  if (!estObjet(instantane)) return;
  let change = false;
  for (const membre of ['avant', 'apres'] as const) {
    if (!estObjet(instantane[membre])) continue;
    const jeu = jeuEntrees(instantane[membre]);
    const texte = JSON.stringify(jeu);
    changer(jeu);
    if (JSON.stringify(jeu) !== texte || Object.keys(instantane[membre] as Objet).length !== Object.keys(jeu).length) change = true;
    instantane[membre] = jeu;
  }
  if (change) entrees[CLE_EXEMPLE] = JSON.stringify(instantane);
}

/**
 * Erases a student: from the promotions' lists, the results and choices of every saved sheet and of
 * the sheet being edited, and (with `parNom`) every hand-typed line bearing the name; the example
 * snapshot's two sets likewise. Other entries are unchanged.
 */
export function effacerEleve(
  entrees: Entrees,
  e: Pick<EntreeEleve, 'identifiants'> & Partial<Pick<EntreeEleve, 'nom'>>,
  options: { parNom?: boolean } = {},
): { entrees: Entrees; bilan: BilanEffacement } {
  const parNom = options.parNom ?? true;
  const ids = new Set(e.identifiants.filter((id) => typeof id === 'string' && id !== ''));
  const nom = e.nom ?? '';
  const nouvelles: Entrees = { ...entrees };
  const bilan = effacerDansEspace(nouvelles, ids, nom, parNom);
  appliquerAuxJeuxExemple(nouvelles, (jeu) => void effacerDansEspace(jeu, ids, nom, parNom));
  return { entrees: nouvelles, bilan };
}

/** Panel "Données des élèves" shown: module Élèves on, or some student known. */
export function panneauDonneesVisible(entrees: Entrees): boolean {
  const modules = lireJson(entrees[CLES.modules]);
  if (estObjet(modules) && modules.eleves === true) return true;
  // Without the module, any promotion student or hand-typed name shows it.
  for (const p of lireTableau(entrees, CLES.promos)) if (estObjet(p) && elevesValides(p.liste).length) return true;
  return fichesEtBrouillon(entrees).some((f) => listeSaisie(f.eleves).some((l) => normaliserComparaison(l) !== ''));
}
