// The workspace's access to the entry store handed over by the shell (`zelmoPont.stockage`):
// its keys, and `LS.get` / `LS.set`, which never let a damaged value or a failing store surface.

export interface Stockage {
  getItem(cle: string): string | null;
  setItem(cle: string, valeur: string): void;
  removeItem(cle: string): void;
}

// The keys live in the shared ground, beside the vault layer's; the workspace names them so.
export { PREFIXE_ESPACE as PREFIXE, CLES } from '../../socle/cles';

export interface LS {
  /** The parsed value; absent, empty or unreadable values yield `defaut`. */
  get(cle: string, defaut: unknown): unknown;
  /** The stored text as it is, or null (a store that throws counts as empty). */
  brut(cle: string): string | null;
  /** Writes the compact JSON text; a store that throws loses the write silently. */
  set(cle: string, valeur: unknown): void;
  retirer(cle: string): void;
}

export function creerLS(stockage: Stockage): LS {
  return {
    get(cle, defaut) {
      try {
        const t = stockage.getItem(cle);
        if (t == null || t === '') return defaut;
        return JSON.parse(t);
      } catch {
        return defaut;
      }
    },
    brut(cle) {
      try {
        return stockage.getItem(cle);
      } catch {
        return null;
      }
    },
    set(cle, valeur) {
      try {
        stockage.setItem(cle, JSON.stringify(valeur));
      } catch {
        // The in-memory state stays as edited; the next write of this key carries it.
      }
    },
    retirer(cle) {
      try {
        stockage.removeItem(cle);
      } catch {
        // Same rule as a failed write.
      }
    },
  };
}
