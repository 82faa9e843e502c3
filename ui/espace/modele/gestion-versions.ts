// Validating, applying, restoring and deleting the versions of the active mention's framework.
// The dialogs belong to the framework editor; these functions change the records and return
// what the dialogs and reports need.
import { anneeScolaire, dateLongue } from './calendrier';
import { newId } from './identifiants';
import { persistData, saveData, saveFiches, savePromos } from './espace';
import { promosEnCours, promotionsMigrees } from './promotions';
import type { Espace, Instantane, Promotion, Version } from './types';
import { copie, estObjet, texte } from './valeurs';
import {
  computeREF, dateVersion, mentionDeFiche, snapLisible, versionActive, versionsOf, versionUsage,
} from './versions';
import { absorb, KINDS, refOf } from './vue';

export interface Validation {
  version: Version;
  /** The version in force before, or empty. */
  prevId: string;
  /** The mention's current promotions, offered in the dialog. */
  enCours: Promotion[];
  /** A dialog asks which current promotions take the new version. */
  dialogue: boolean;
  /** Title of that dialog. */
  titre: string;
  /** The report when there is no dialog. */
  message: string;
}

/**
 * Validates the active mention's framework as a version of that date (default today). What
 * followed the previous version implicitly (promotions and saved sheets without `refV`) is pinned
 * to it, so that only the promotions ticked in the dialog move to the new one.
 */
export function validerVersion(E: Espace, date?: string, note?: string): Validation {
  const d = E.DATA;
  absorb(d);
  const A = d.activeDiplome;
  const ref = refOf(d, A);
  const prevId = versionActive(d, A)?.id ?? '';
  const snap = Object.fromEntries(KINDS.map((k) => [k, copie(ref[k])])) as unknown as Instantane;
  const version: Version = { id: newId('v'), date: dateVersion(date), note: texte(note).trim(), snap };

  if (prevId) {
    for (const p of promotionsMigrees(E.promos, d)) if (p.diplomeId === A && !p.refV) p.refV = prevId;
    for (const f of E.fiches) if (!f.refV && mentionDeFiche(E, f) === A) f.refV = prevId;
    savePromos(E);
    saveFiches(E);
  }

  if (!estObjet(d.versions)) d.versions = {};
  if (!Array.isArray(d.versions[A])) d.versions[A] = [];
  d.versions[A]!.unshift(version);
  if (!estObjet(d.valide)) d.valide = {};
  d.valide[A] = version.id;
  persistData(E);
  E.REF = computeREF(E);

  const enCours = promosEnCours(E.promos, d, A, anneeScolaire());
  const jour = dateLongue(version.date);
  return {
    version,
    prevId,
    enCours,
    dialogue: prevId !== '' && enCours.length > 0,
    titre: `Version du ${jour} validée`,
    message: `Référentiel validé — version du ${jour}${enCours.length ? ', appliquée aux promotions de cette mention.' : '.'}`,
  };
}

/** The dialog's answer: the ticked promotions follow the new version (none for "N'appliquer à aucune"). */
export function appliquerVersion(E: Espace, versionId: string, promoIds: readonly string[]): string {
  const v = versionsOf(E.DATA, E.DATA.activeDiplome).find((x) => x.id === versionId);
  const promos = E.promos.filter((p) => promoIds.includes(p.id));
  if (!v || promos.length === 0) return 'Version validée, appliquée à aucune promotion en cours.';
  for (const p of promos) p.refV = v.id;
  savePromos(E);
  E.REF = computeREF(E);
  const n = promos.length;
  return `Version du ${dateLongue(v.date)} appliquée à ${n} promotion${n > 1 ? 's' : ''}.`;
}

/** The active mention's framework becomes a copy of the version's snapshot, and that version is in force. */
export function restaurerVersion(E: Espace, versionId: string): string | null {
  const d = E.DATA;
  const A = d.activeDiplome;
  const v = versionsOf(d, A).find((x) => x?.id === versionId);
  if (!v || !snapLisible(v.snap)) return null;
  const ref = refOf(d, A);
  for (const k of KINDS) ref[k] = copie(v.snap[k]) as never;
  if (!estObjet(d.valide)) d.valide = {};
  d.valide[A] = v.id;
  // The view is rebuilt from the restored framework: edits not validated are discarded.
  saveData(E, true, true);
  return `Version du ${dateLongue(v.date)} rétablie.`;
}

/** Deletes a version that no promotion follows and no saved sheet was made on; false otherwise. */
export function supprimerVersion(E: Espace, diplomeId: string, versionId: string): boolean {
  const d = E.DATA;
  const liste = versionsOf(d, diplomeId);
  const i = liste.findIndex((v) => v?.id === versionId);
  if (i < 0) return false;
  const usage = versionUsage(E, diplomeId, versionId);
  if (usage.promos.length || usage.fiches.length) return false;
  liste.splice(i, 1);
  if (estObjet(d.valide) && d.valide[diplomeId] === versionId) delete d.valide[diplomeId];
  persistData(E);
  E.REF = computeREF(E);
  return true;
}
