// Versions of a mention's framework and the framework each evaluation reads: the versions of a
// mention and the one in force, the up-to-date test, which version a promotion and the draft
// follow, the projection of a snapshot, `computeREF`, and `projeterReferentiel` for the bridge.
import { isoToday, dateLongue } from './calendrier';
import { diplomeDe } from './etablissement';
import { promotionsMigrees } from './promotions';
import type { Donnees, Espace, Fiche, Instantane, Promotion, Referentiel, Version } from './types';
import { copie, estObjet, texte, textes } from './valeurs';
import { absorb, construireVue, KINDS, lireRef, projectRef, projeter } from './vue';

/** The mention's versions, newest first (the stored list itself, or an empty one). */
export function versionsOf(d: Donnees, diplomeId: string): Version[] {
  const l = estObjet(d.versions) ? d.versions[diplomeId] : undefined;
  return Array.isArray(l) ? l : [];
}

/** The version in force for the mention, when it still exists. */
export function versionActive(d: Donnees, diplomeId: string): Version | undefined {
  const id = estObjet(d.valide) ? d.valide[diplomeId] : undefined;
  return id ? versionsOf(d, diplomeId).find((v) => v?.id === id) : undefined;
}

function quatre(ref: unknown): string {
  const r = estObjet(ref) ? ref : {};
  return JSON.stringify(KINDS.map((k) => r[k] ?? []));
}

/** A version is in force and its snapshot equals the stored framework (order and every field count). */
export function refAJour(d: Donnees, diplomeId: string): boolean {
  const v = versionActive(d, diplomeId);
  return !!v && quatre(v.snap) === quatre(lireRef(d, diplomeId));
}

/** The badge of the framework's state. */
export function badgeVersion(d: Donnees, diplomeId: string): string {
  const v = versionActive(d, diplomeId);
  if (!v) return 'Jamais validé — brouillon';
  return refAJour(d, diplomeId) ? `À jour · version du ${dateLongue(v.date)}` : `Modifié depuis la version du ${dateLongue(v.date)}`;
}

/** "Rétablir" is offered on every version but the one in force while the framework is up to date. */
export function peutRetablir(d: Donnees, diplomeId: string, versionId: string): boolean {
  return !(versionActive(d, diplomeId)?.id === versionId && refAJour(d, diplomeId));
}

/** The version a promotion follows: its own when it names one of its diploma's versions, else the one in force, else none. */
export function promoVid(d: Donnees, p: Promotion): string {
  if (p.refV && versionsOf(d, p.diplomeId).some((v) => v?.id === p.refV)) return p.refV;
  return texte(estObjet(d.valide) ? d.valide[p.diplomeId] : '');
}

/** Who follows a version: the promotions of the mention (through `promoVid`) and the saved sheets made on it. */
export function versionUsage(E: Espace, diplomeId: string, versionId: string): { promos: Promotion[]; fiches: Fiche[] } {
  const promos = promotionsMigrees(E.promos, E.DATA).filter(
    (p) => p.diplomeId === diplomeId && promoVid(E.DATA, p) === versionId,
  );
  return { promos, fiches: E.fiches.filter((f) => f.refV === versionId) };
}

function nomsDe(f: Fiche): string[] {
  const noms = textes(f.classes).map((c) => c.trim());
  return noms.length ? noms : texte(f.classe).split(',').map((c) => c.trim()).filter(Boolean);
}

/** A sheet's promotion: by `promoId`, else by the first name of `classes` (or the first that matches, when asked). */
export function promoDeFiche(E: Espace, f: Fiche, premiereQuiExiste = false): Promotion | undefined {
  const promos = promotionsMigrees(E.promos, E.DATA);
  if (f.promoId) {
    const p = promos.find((x) => x.id === f.promoId);
    if (p) return p;
  }
  const noms = nomsDe(f);
  if (premiereQuiExiste) {
    for (const n of noms) {
      const p = promos.find((x) => x.nom === n);
      if (p) return p;
    }
    return undefined;
  }
  return noms[0] === undefined ? undefined : promos.find((x) => x.nom === noms[0]);
}

/** The diploma of the sheet's promotion, or empty when there is none or it is unknown. */
export function mentionDeFiche(E: Espace, f: Fiche): string {
  const p = promoDeFiche(E, f);
  return p && diplomeDe(E.DATA, p.diplomeId) ? p.diplomeId : '';
}

/** The version the draft is made on: its own `refV`, else its promotion's; none outside the active mention. */
export function versionPourF(E: Espace): Version | undefined {
  const d = E.DATA;
  const p = promoDeFiche(E, E.F, true);
  if (!p || p.diplomeId !== d.activeDiplome) return undefined;
  const versions = versionsOf(d, d.activeDiplome);
  const vid = E.F.refV && versions.some((v) => v?.id === E.F.refV) ? E.F.refV : promoVid(d, p);
  return vid ? versions.find((v) => v?.id === vid) : undefined;
}

/** A snapshot is usable when its four association arrays are arrays. */
export function snapLisible(snap: unknown): snap is Instantane {
  return estObjet(snap) && KINDS.every((k) => Array.isArray(snap[k]));
}

/** The projection of a mention whose framework is replaced by a snapshot; a damaged snapshot throws. */
export function projectSnap(d: Donnees, diplomeId: string, snap: unknown): Referentiel {
  if (!snapLisible(snap)) throw new Error('instantané de référentiel illisible');
  return projeter(d, construireVue(d.dico, snap, diplomeId), diplomeId);
}

/** REF for the sheet under edition: the version it follows, else (or when that fails) the working framework. */
export function computeREF(E: Espace): Referentiel {
  const v = versionPourF(E);
  if (v) {
    try {
      return projectSnap(E.DATA, E.DATA.activeDiplome, v.snap);
    } catch {
      // A damaged snapshot: the working framework applies.
    }
  }
  return projectRef(E.DATA);
}

/**
 * For the bridge: the projected framework of any mention, from the version with that id, or from
 * its working framework when the id is empty or unknown; null for an unknown diploma. Nothing
 * changes, the active mention least of all.
 */
export function projeterReferentiel(E: Espace, diplomeId: unknown, versionId: unknown): Referentiel | null {
  const id = texte(diplomeId);
  if (!diplomeDe(E.DATA, id)) return null;
  // Edits of the view not yet written back belong to the working framework (a renamed element is
  // renamed in every mention): they are written back into a copy, never into the record.
  const d = copie(E.DATA);
  absorb(d);
  const v = texte(versionId) ? versionsOf(d, id).find((x) => x?.id === texte(versionId)) : undefined;
  if (v) {
    try {
      return projectSnap(d, id, v.snap);
    } catch {
      // A damaged snapshot: the working framework applies.
    }
  }
  return projeter(d, construireVue(d.dico, lireRef(d, id), id), id);
}

/** The date of a new version: the chosen ISO date, else today. */
export function dateVersion(date: unknown): string {
  return typeof date === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(date) ? date : isoToday();
}
