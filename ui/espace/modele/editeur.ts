// The sheet's life in the editor: a new sheet (`nouvelleFiche`), opening and duplicating a saved
// one, saving (`saveFiche`) with its reports, the steps (`goStep`'s limits), the line above the
// stepper and the stepper's summaries.
import { dateLongue, isoToday } from './calendrier';
import { resumeCompetences } from './etape-competences';
import { resumeEvaluation } from './etape-evaluation';
import { save, saveFiches, vueMention } from './espace';
import { CLES } from './stockage';
import { migF, recalculerEcs, vierge } from './fiche';
import { resumeFormulation } from './formulation';
import { uid } from './identifiants';
import type { Ui } from './interface';
import { semSuggere } from './semestre-fiche';
import { evalStats } from './statuts';
import { suiviOf } from './suivi';
import type { Donnees, Espace, Fiche, Referentiel } from './types';
import { jsonCanonique } from '../../socle/json-canonique';
import { estObjet, objets, texte, textes } from './valeurs';
import { computeREF, mentionDeFiche, versionPourF } from './versions';

/** The name of the "C'est moi" teacher, or empty. */
export function nomMoi(d: Donnees): string {
  return d.moi ? texte(d.enseignants.find((t) => t?.id === d.moi)?.nom).trim() : '';
}

/** The editor starts on a sheet: step 1 unless told, no ticked line, no current student. */
function entrer(ui: Ui, etape?: number): void {
  if (etape !== undefined) ui.step = etape;
  ui.sel.clear();
  ui.eleve = null;
  ui.arme = null;
}

/**
 * "+ Nouvelle évaluation": a fresh sheet whose semester is the one the sheet edited until now
 * suggests (its promotion and dates), else S1; the "C'est moi" teacher is its teacher.
 */
export function nouvelleFiche(E: Espace, ui: Ui): Fiche {
  const semestre = semSuggere(E, E.F) ?? 'S1';
  E.F = vierge(E.ECH, { semestre, prof: nomMoi(E.DATA) });
  E.REF = computeREF(E);
  save(E);
  entrer(ui, 1);
  return E.F;
}

/** Opening a saved sheet: a deep copy becomes the draft; its mention becomes active; the step last used stays. */
export function ouvrirFiche(E: Espace, ui: Ui, id: string): Fiche | undefined {
  const source = E.fiches.find((f) => f.id === id);
  if (!source) return undefined;
  E.F = migF(structuredClone(source));
  vueMention(E, mentionDeFiche(E, E.F));
  E.REF = computeREF(E);
  save(E);
  entrer(ui);
  return E.F;
}

/**
 * "Dupliquer": as opening, then a new identity, " (copie)" after the title, today's date, no planned
 * dates, and entry date today. Items, groupings, results and hand-backs are kept. The copy is the
 * teacher's own: an example's mark does not follow it (it would be removed with the example).
 */
export function dupliquerFiche(E: Espace, ui: Ui, id: string, aujourdhui: string = isoToday()): Fiche | undefined {
  const f = ouvrirFiche(E, ui, id);
  if (!f) return undefined;
  f.id = uid();
  f.titre = `${texte(f.titre)} (copie)`;
  f.date = aujourdhui;
  delete f.distribPrev;
  delete f.renduPrev;
  delete f.demo;
  if (estObjet(f.suivi)) f.suivi.saisie = aujourdhui;
  save(E);
  return f;
}

/**
 * "Enregistrer": the follow-up exists, the sheet keeps the framework version it was made on, and a
 * deep copy replaces the saved sheet of the same id (in place) or comes first in the list.
 * Returns whether it was an update.
 */
export function saveFiche(E: Espace): boolean {
  const f = E.F;
  suiviOf(f);
  if (!f.refV) {
    const v = versionPourF(E);
    if (v) f.refV = v.id;
  }
  save(E);
  const copie = structuredClone(f);
  const i = E.fiches.findIndex((x) => x.id === f.id);
  if (i >= 0) E.fiches[i] = copie;
  else E.fiches.unshift(copie);
  saveFiches(E);
  return i >= 0;
}

/** The report of a save, by the step whose button made it. */
export function rapportEnregistrement(etape: number, maj: boolean): string {
  if (etape >= 4) return maj ? 'Évaluation et résultats mis à jour.' : 'Évaluation enregistrée.';
  if (etape === 3) return `${maj ? 'Évaluation mise à jour' : 'Évaluation enregistrée'} — le Word et l'Excel se génèrent d'ici, quand tu veux.`;
  return maj ? 'Évaluation mise à jour.' : 'Évaluation enregistrée dans « Mes évaluations ».';
}

/** `goStep`'s limits: 1 to 4 with the module Élèves, 1 to 3 without. */
export function borneEtape(n: number, eleves: boolean): number {
  const k = Math.trunc(Number(n)) || 1;
  return Math.min(eleves ? 4 : 3, Math.max(1, k));
}

/**
 * What the draft holds that "Mes évaluations" lacks: `modifie`, a saved sheet whose draft differs
 * from it; `nouveau`, a sheet never saved that holds work; `a-jour`, nothing (unchanged, or blank).
 */
export type EtatBrouillon = 'a-jour' | 'modifie' | 'nouveau';

/** A never-saved draft holds work once something was typed or chosen beyond a blank sheet's defaults. */
function aDuContenu(f: Fiche): boolean {
  return !!texte(f.titre).trim() || !!texte(f.consignes).trim() || !!texte(f.eleves).trim()
    || objets(f.items).length > 0 || textes(f.classes).length > 0 || textes(f.livrables).length > 0
    || !!texte(f.distribPrev) || !!texte(f.renduPrev) || (estObjet(f.res) && Object.keys(f.res).length > 0);
}

/**
 * A sheet as compared: its items' EC codes left out, since they follow the framework read (a sheet
 * opened under a newer framework is not changed by the teacher for that). Only the top level and
 * the items are copied.
 */
function comparable(f: Fiche): Fiche {
  return { ...f, items: objets(f.items).map(({ ecs: _ecs, ...it }) => it) } as Fiche;
}

/**
 * The saved sheet's texts for the comparison, kept per saved record while the stored list stays the
 * same (the list's actions change a saved record in place, then store the list): as stored, then
 * canonical, then canonical once migrated to the current shape (as the editor holds it when opened).
 */
interface Comparaison { liste: string | null; texte: string; canonique?: string; migre?: string }
const comparaisons = new WeakMap<Fiche, Comparaison>();

function comparaison(E: Pick<Espace, 'LS'>, enregistree: Fiche): Comparaison {
  const liste = E.LS.brut(CLES.fiches);
  let n = comparaisons.get(enregistree);
  if (!n || n.liste !== liste || liste === null) {
    n = { liste, texte: JSON.stringify(comparable(enregistree)) };
    comparaisons.set(enregistree, n);
  }
  return n;
}

export function etatBrouillon(E: Pick<Espace, 'fiches' | 'F' | 'LS'>): EtatBrouillon {
  const F = E.F;
  const enregistree = E.fiches.find((x) => x.id === F.id);
  if (!enregistree) return aDuContenu(F) ? 'nouveau' : 'a-jour';
  const n = comparaison(E, enregistree);
  // The same text is the usual case and costs one serialisation. Members written in another order
  // (a level cleared then entered again), or a sheet of an older shape migrated when opened, are
  // told apart by the canonical texts.
  const brouillon = comparable(F);
  if (JSON.stringify(brouillon) === n.texte) return 'a-jour';
  const canonique = jsonCanonique(brouillon);
  n.canonique ??= jsonCanonique(comparable(enregistree));
  if (canonique === n.canonique) return 'a-jour';
  n.migre ??= jsonCanonique(comparable(migF(structuredClone(enregistree))));
  return canonique === n.migre ? 'a-jour' : 'modifie';
}

export function estEnregistree(E: Pick<Espace, 'fiches' | 'F'>): boolean {
  return E.fiches.some((x) => x.id === E.F.id);
}

/** The line above the stepper: saved or new, and the framework version that applies. */
export function ligneEtat(E: Espace): string {
  let t = estEnregistree(E) ? 'Évaluation enregistrée — les modifications sont à ré-enregistrer' : 'Nouvelle évaluation';
  const v = versionPourF(E);
  if (v) t += ` · référentiel ${E.REF.meta.diplome}, version du ${dateLongue(v.date)}`;
  return t;
}

const s = (n: number) => (n > 1 ? 's' : '');

/** Step 4's summary. */
export function resumeEleves(E: Pick<Espace, 'DATA' | 'promos' | 'MOD'>, f: Fiche): string {
  const st = evalStats(E, f);
  if (!st.eleves) return 'aucun élève';
  if (st.faits === st.eleves) return `${st.eleves} évalué${s(st.eleves)} — complet`;
  return `${st.faits} / ${st.eleves} évalué${s(st.faits)}${st.partiels ? ` · ${st.partiels} en cours` : ''}`;
}

/** The summaries under the stepper's steps. */
export function resumesEtapes(E: Espace, f: Fiche = E.F, ref: Referentiel = E.REF): Record<1 | 2 | 3 | 4, string> {
  return {
    1: resumeEvaluation(f),
    2: resumeCompetences(f, ref),
    3: resumeFormulation(f),
    4: resumeEleves(E, f),
  };
}

/** The texts under the steps. */
export const AIDE_LIVRABLES = 'Choisis au moins un livrable pour pouvoir les associer à l\'étape 3.';
export const AIDE_COCHER = 'Coche les compétences évaluées sur ce travail.';

export function aideEnregistrement(E: Pick<Espace, 'fiches' | 'F'>): string {
  return estEnregistree(E)
    ? 'Déjà dans « Mes évaluations » — enregistre pour la mettre à jour, le Word et l\'Excel se génèrent de là-bas.'
    : 'Enregistre-la pour la retrouver dans « Mes évaluations » : c\'est de là que sortent le Word et l\'Excel.';
}

/** After a framework change of version (promotion chosen), the items follow the framework now read. */
export function suivreReferentiel(E: Espace): void {
  E.REF = computeREF(E);
  recalculerEcs(E.F, E.REF);
}
