// The entry store: the in-memory map from key to text that the workspace uses as its storage.

export type Entrees = Record<string, string>;
export type GestionnaireChangement = (instantane: Entrees) => void;

export class MagasinEntrees {
  readonly #entrees: Map<string, string>;
  readonly #surChangement: GestionnaireChangement;

  constructor(initiales: Entrees, surChangement: GestionnaireChangement = () => {}) {
    this.#entrees = new Map(Object.entries(initiales));
    this.#surChangement = surChangement;
  }

  getItem(cle: string): string | null {
    return this.#entrees.get(String(cle)) ?? null;
  }

  setItem(cle: string, valeur: string): void {
    const k = String(cle);
    const v = String(valeur);
    if (this.#entrees.get(k) === v) return;
    this.#entrees.set(k, v);
    this.#surChangement(this.entrees());
  }

  removeItem(cle: string): void {
    if (this.#entrees.delete(String(cle))) this.#surChangement(this.entrees());
  }

  /** Replaces every entry at once without notifying: the map was written by its caller already. */
  remplacerSansNotifier(entrees: Entrees): void {
    this.#entrees.clear();
    for (const [cle, valeur] of Object.entries(entrees)) this.#entrees.set(cle, String(valeur));
  }

  /** A fresh plain map of all entries, in store order. */
  entrees(): Entrees {
    // A plain loop: measurably cheaper than Object.fromEntries on every keystroke.
    const copie: Entrees = {};
    for (const [cle, valeur] of this.#entrees) {
      if (cle === '__proto__') Object.defineProperty(copie, cle, { value: valeur, enumerable: true, writable: true, configurable: true });
      else copie[cle] = valeur;
    }
    return copie;
  }
}
