// The workspace state at load and its writes: the start-up load order from the store, and the
// functions that write a record back at once (`persistData`, `saveData`, `save`, `savePromos`,
// `saveFiches`) or switch the active mention (`vueMention`).
import { buildData, refVideSource, SUPPORTS_DEF } from './construction';
import { normaliserEchelles } from './echelles';
import { diplomeDe } from './etablissement';
import { ajusterAuReferentiel, migrerBrouillon, recalculerEcs, vierge } from './fiche';
import { migrateData } from './migrations';
import { promotionsMigrees } from './promotions';
import { normaliserModules } from './modules';
import { CLES, creerLS, type Stockage } from './stockage';
import type { Donnees, Espace, Fiche, Prefs, Promotion } from './types';
import { estObjet, objets, texte } from './valeurs';
import { computeREF } from './versions';
import { absorb, materialize, projectRef, sansVue } from './vue';

function nomMoi(d: Donnees): string {
  return d.moi ? texte(d.enseignants.find((t) => t?.id === d.moi)?.nom).trim() : '';
}

/**
 * Reads everything from the store, in the start-up order: scales, modules, the workspace record
 * (built when absent, then migrated), the saved sheets, preferences, promotions and the draft.
 * Writes nothing but the removal of the obsolete "dnmade.hist"; the caller stores what the load
 * migrated once the views are up (`persisterChargement`).
 */
export function chargerEspace(stockage: Stockage): Espace {
  const LS = creerLS(stockage);
  const ECH = normaliserEchelles(LS.get(CLES.echelles, {}));
  const MOD = normaliserModules(LS.get(CLES.modules, {}));

  let brut = LS.get(CLES.data, null);
  if (!estObjet(brut)) {
    const source = LS.get(CLES.ref, null);
    const supports = LS.get(CLES.supports, null);
    brut = buildData(estObjet(source) ? source : refVideSource(), Array.isArray(supports) ? supports : SUPPORTS_DEF);
  }
  const DATA = migrateData(brut);
  const REF = projectRef(DATA);
  LS.retirer(CLES.hist);

  const fiches = objets<Fiche>(LS.get(CLES.fiches, []));
  const prefs = LS.get(CLES.prefs, {});
  const PREFS: Prefs = { critLabel: 'Critère observable', ...(estObjet(prefs) ? prefs : {}) };
  const promos = objets<Promotion>(LS.get(CLES.promos, []));
  const promosLues = JSON.stringify(promos);
  promotionsMigrees(promos, DATA);

  const brouillon = LS.get(CLES.draft, null);
  const F = migrerBrouillon(estObjet(brouillon) ? brouillon : vierge(ECH, { semestre: 'S1', prof: nomMoi(DATA) }), ECH);
  const E: Espace = { LS, DATA, REF, fiches, F, promos, MOD, ECH, PREFS, repeindre: null };
  if (JSON.stringify(promos) !== promosLues) promosMigreesAuChargement.add(E);
  // The editor reads the version its draft follows; the draft's EC codes are those of that framework.
  E.REF = computeREF(E);
  recalculerEcs(F, E.REF);
  return E;
}

/** Workspaces whose promotions a migration changed at load (student ids, start years…). */
const promosMigreesAuChargement = new WeakSet<Espace>();

/**
 * Stores, once at start, what the load migrated: the workspace record, and the promotions when a
 * migration gave them student ids or a start year. Made again at every load, fresh ids would cut
 * results off from their students, and a start year taken from today would drift every September.
 */
export function persisterChargement(E: Espace): void {
  persistData(E);
  if (promosMigreesAuChargement.delete(E)) savePromos(E);
}

/** Stores the workspace record, without its view. */
export function persistData(E: Espace): void {
  E.LS.set(CLES.data, sansVue(E.DATA));
}

/** Stores the scale settings. */
export function saveEch(E: Espace): void {
  E.LS.set(CLES.echelles, E.ECH);
}

/** Stores the draft. */
export function save(E: Espace): void {
  E.LS.set(CLES.draft, E.F);
}

/** An edit of the draft, stored at once; returns what the edit returns. */
export function modifierBrouillon<T>(E: Espace, edition: (f: Fiche) => T): T {
  const r = edition(E.F);
  save(E);
  return r;
}

/** An edit of the draft that tells whether it changed anything: the draft is stored only then. */
export function modifierBrouillonSi(E: Espace, edition: (f: Fiche) => boolean): boolean {
  const change = edition(E.F);
  if (change) save(E);
  return change;
}

export function savePromos(E: Espace): void {
  E.LS.set(CLES.promos, E.promos);
}

export function saveFiches(E: Espace): void {
  E.LS.set(CLES.fiches, E.fiches);
}

/**
 * After every establishment or framework edit. `fromDico`: the dictionary or the associations were
 * edited directly, so the view is rebuilt; otherwise the view is written back (and rebuilt when the
 * active mention changed). Then the record is stored, REF recomputed, the draft fitted to it and
 * stored, and the views repainted unless `repaint` is false.
 */
export function saveData(E: Espace, repaint = true, fromDico = false): void {
  const d = E.DATA;
  if (!diplomeDe(d, d.activeDiplome)) d.activeDiplome = d.diplomes[0]!.id;
  if (fromDico) materialize(d);
  else {
    absorb(d);
    if (d.activeDiplome !== d._viewOf) materialize(d);
  }
  persistData(E);
  E.REF = computeREF(E);
  ajusterAuReferentiel(E.F, E.REF);
  save(E);
  if (repaint !== false) E.repeindre?.();
}

/** Makes a saved sheet's mention the active one (opening, duplicating, evaluating, exporting it). */
export function vueMention(E: Espace, diplomeId: string): void {
  const d = E.DATA;
  if (!diplomeId || diplomeId === d.activeDiplome || !diplomeDe(d, diplomeId)) return;
  absorb(d);
  d.activeDiplome = diplomeId;
  materialize(d);
  E.REF = computeREF(E);
  persistData(E);
}
