// Test helpers: an in-memory store that records its writes, and workspaces loaded from entries.
import { chargerEspace } from '../../espace/modele/espace';
import type { Stockage } from '../../espace/modele/stockage';
import type { Espace } from '../../espace/modele/types';

export interface MagasinEssai extends Stockage {
  entrees: Map<string, string>;
  ecritures: { cle: string; valeur: string | null }[];
}

export function magasin(initiales: Record<string, unknown> = {}): MagasinEssai {
  const entrees = new Map<string, string>();
  for (const [k, v] of Object.entries(initiales)) entrees.set(k, typeof v === 'string' ? v : JSON.stringify(v));
  const ecritures: MagasinEssai['ecritures'] = [];
  return {
    entrees,
    ecritures,
    getItem: (cle) => entrees.get(cle) ?? null,
    setItem: (cle, valeur) => {
      entrees.set(cle, valeur);
      ecritures.push({ cle, valeur });
    },
    removeItem: (cle) => {
      // Like the entry store, removing an absent key is no change.
      if (entrees.delete(cle)) ecritures.push({ cle, valeur: null });
    },
  };
}

export function espace(initiales: Record<string, unknown> = {}): { E: Espace; m: MagasinEssai } {
  const m = magasin(initiales);
  return { E: chargerEspace(m), m };
}

export function lire(m: MagasinEssai, cle: string): any {
  const t = m.entrees.get(cle);
  return t == null ? undefined : JSON.parse(t);
}
