// The loader's side of the example's snapshot ("zelmo.exemple", format in socle/instantane-exemple):
// the workspace entries a loading may write, the sheets the previous loading wrote, and the record
// of this loading that lets the example be removed.
import { enregistrerChargement, lireInstantane, memeEnregistrement, type InstantaneExemple } from '../../../socle/instantane-exemple';
import { CLE_EXEMPLE } from '../../../socle/cles';
import { CLES, PREFIXE } from '../stockage';
import type { Espace, Fiche } from '../types';
import { objets } from '../valeurs';

/** The workspace keys a loading may write; the snapshot holds them as the store held them. */
const CLES_TOUCHEES = [CLES.data, CLES.fiches, CLES.draft, CLES.promos, CLES.modules, CLES.echelles, CLES.prefs, CLES.ref, CLES.supports];

/** The entries of those keys, as the store holds them now. */
export function entreesTouchees(E: Espace): Record<string, string> {
  const sortie: Record<string, string> = {};
  for (const cle of CLES_TOUCHEES) {
    const v = E.LS.brut(cle);
    if (v !== null && cle.startsWith(PREFIXE)) sortie[cle] = v;
  }
  return sortie;
}

/** The stored snapshot, or null. */
function instantane(E: Espace): InstantaneExemple | null {
  return lireInstantane({ [CLE_EXEMPLE]: E.LS.brut(CLE_EXEMPLE) ?? undefined });
}

/** The sheets the previous loading wrote, by id (none without a snapshot). */
export function fichesDuChargementPrecedent(E: Espace): Map<string, unknown> {
  const snap = instantane(E);
  const m = new Map<string, unknown>();
  try {
    for (const f of objets(JSON.parse(snap?.apres[CLES.fiches] ?? '[]'))) if (typeof f.id === 'string') m.set(f.id, f);
  } catch {
    // An unreadable snapshot tells nothing: earlier example sheets are then replaced.
  }
  return m;
}

/**
 * A sheet kept by a new loading: the teacher's own, and an earlier example sheet that he changed
 * since the previous loading (results entered, wording edited…), which then becomes his.
 */
export function gardee(f: Fiche, ecritesAvant: Map<string, unknown>): boolean {
  if (f.demo !== true) return true;
  const ecrite = ecritesAvant.get(f.id);
  if (ecrite === undefined || memeEnregistrement(f, ecrite)) return false;
  delete f.demo;
  return true;
}

/**
 * Records this loading, once its entries are written: only what it added counts as the example's;
 * what the teacher made since the previous loading joins the state before it, so that removing the
 * example keeps it.
 */
export function enregistrerInstantane(E: Espace, avant: Record<string, string>): void {
  E.LS.set(CLE_EXEMPLE, enregistrerChargement(instantane(E), avant, entreesTouchees(E)));
}
