// The example's snapshot ("zelmo.exemple"): the workspace before the example and after its latest
// loading, recorded by the loader at each loading. Kept light (no DOM, few imports): the workspace
// layer's loader records it, the example's removal (exemple/) reads it.
import type { Entrees } from './magasin';
import { CLE_EXEMPLE, CLES, PREFIXE_ESPACE } from './cles';
import { jsonCanonique } from './json-canonique';
import { estObjet, lireJson } from './json-sur';

/** The entries whose records carry ids: compared record by record. */
export const CLES_A_IDENTIFIANTS: string[] = [CLES.fiches, CLES.promos];

/** The string values of an entry set (a member of the example snapshot). */
export function jeuEntrees(v: unknown): Entrees {
  const jeu: Entrees = {};
  if (!estObjet(v)) return jeu;
  for (const [cle, valeur] of Object.entries(v)) if (typeof valeur === 'string') jeu[cle] = valeur;
  return jeu;
}

export interface InstantaneExemple {
  avant: Entrees;
  apres: Entrees;
}

/** The workspace's own entries ("dnmade." keys). */
export function entreesEspace(entrees: Entrees): Entrees {
  const jeu: Entrees = {};
  for (const [cle, valeur] of Object.entries(entrees)) if (cle.startsWith(PREFIXE_ESPACE) && typeof valeur === 'string') jeu[cle] = valeur;
  return jeu;
}

/** The stored snapshot, or null when absent or when `avant` or `apres` is not an object. */
export function lireInstantane(entrees: Readonly<Record<string, string | undefined>>): InstantaneExemple | null {
  const texte = entrees[CLE_EXEMPLE];
  const v = typeof texte === 'string' ? lireJson(texte) : undefined;
  if (!estObjet(v) || !estObjet(v.avant) || !estObjet(v.apres)) return null;
  return { avant: jeuEntrees(v.avant), apres: jeuEntrees(v.apres) };
}

export function tableau(texte: string | undefined): unknown[] | null {
  if (texte === undefined) return [];
  const v = lireJson(texte);
  return Array.isArray(v) ? v : null;
}

export function idDe(r: unknown): string | null {
  return estObjet(r) && typeof r.id === 'string' && r.id !== '' ? r.id : null;
}

export function parId(liste: unknown[] | null): Map<string, unknown> {
  const m = new Map<string, unknown>();
  for (const r of liste ?? []) {
    const id = idDe(r);
    if (id !== null && !m.has(id)) m.set(id, r);
  }
  return m;
}

/** Same stored value: same text, or the same JSON whatever the members' order. */
export function memeValeur(a: string | undefined, b: string | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined) return false;
  try {
    return jsonCanonique(JSON.parse(a)) === jsonCanonique(JSON.parse(b));
  } catch {
    return false;
  }
}

export function memeEnregistrement(a: unknown, b: unknown): boolean {
  return a !== undefined && b !== undefined && jsonCanonique(a) === jsonCanonique(b);
}

/**
 * The snapshot after one more loading of the example. `apres` is the workspace just after this
 * loading. `avant` is the workspace before the first loading, moved on by what the teacher did
 * between two loadings: a record (sheet, promotion) or entry the teacher changed or created since
 * the previous loading becomes part of what existed before the example, so that removing the
 * example keeps it; only what a loading added is the example's.
 */
export function enregistrerChargement(precedent: InstantaneExemple | null, avantChargement: Entrees, apresChargement: Entrees): InstantaneExemple {
  const B = entreesEspace(avantChargement);
  const apres = entreesEspace(apresChargement);
  if (!precedent) return { avant: B, apres };
  const { avant: A0, apres: P0 } = precedent;
  const avant: Entrees = {};
  const cles = new Set([...Object.keys(A0), ...Object.keys(P0), ...Object.keys(B)]);
  for (const cle of cles) {
    if (memeValeur(B[cle], P0[cle])) {
      // Untouched since the previous loading: what it was before the example.
      if (A0[cle] !== undefined) avant[cle] = A0[cle];
      continue;
    }
    const b = tableau(B[cle]);
    const a0 = tableau(A0[cle]);
    const p0 = tableau(P0[cle]);
    if (CLES_A_IDENTIFIANTS.includes(cle) && b && a0 && p0) {
      const avantParId = parId(a0);
      const apresParId = parId(p0);
      const liste: unknown[] = [];
      for (const r of b) {
        const id = idDe(r);
        if (id === null) {
          liste.push(r);
          continue;
        }
        if (apresParId.has(id) && !avantParId.has(id)) continue; // added by an earlier loading
        if (memeEnregistrement(r, apresParId.get(id))) {
          // Untouched since the previous loading: what it was before the example.
          if (avantParId.has(id)) liste.push(avantParId.get(id));
        } else liste.push(r);
      }
      avant[cle] = JSON.stringify(liste);
      continue;
    }
    if (B[cle] !== undefined) avant[cle] = B[cle];
  }
  return { avant, apres };
}

