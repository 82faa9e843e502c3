// Deferred saving: one write of the whole map after a pause in changes, at most one write in
// flight, and never an older map written over a newer one.
import type { Entrees } from '../socle/magasin';

export interface Minuterie {
  armer(rappel: () => void, delai: number): unknown;
  desarmer(poignee: unknown): void;
}

/** The window's one-shot timer. */
export const minuterie: Minuterie = {
  armer: (rappel, delai) => setTimeout(rappel, delai),
  desarmer: (poignee) => {
    if (typeof poignee === 'number' || (poignee !== null && typeof poignee === 'object')) {
      clearTimeout(poignee as ReturnType<typeof setTimeout>);
    }
  },
};

export type CompteRendu = { reussi: true } | { reussi: false; erreur: unknown };
export const DELAI_ENREGISTREMENT = 400;

export class EnregistreurDiffere {
  #ecrire: (entrees: Entrees) => Promise<unknown>;
  #delai: number;
  #minuterie: Minuterie;
  #apres: (compteRendu: CompteRendu) => void;

  #enAttente: Entrees | null = null;
  #poignee: unknown = null;
  #vidage: Promise<CompteRendu> | null = null;

  constructor(
    ecrire: (entrees: Entrees) => Promise<unknown>,
    delai: number,
    minuterieUtilisee: Minuterie,
    apres: (compteRendu: CompteRendu) => void,
  ) {
    this.#ecrire = ecrire;
    this.#delai = delai;
    this.#minuterie = minuterieUtilisee;
    this.#apres = apres;
  }

  planifier(entrees: Entrees): void {
    this.#enAttente = entrees;
    this.#desarmer();
    this.#poignee = this.#minuterie.armer(() => {
      this.#poignee = null;
      void this.#vider();
    }, this.#delai);
  }

  /** Writes what is pending now; reports the last write's outcome. Never rejects. */
  vider(): Promise<CompteRendu> {
    this.#desarmer();
    return this.#vider();
  }

  /**
   * Writes one complete map on its own, for a wholesale replacement: all or nothing. It waits for
   * the running flush (one write in flight). On success nothing older stays pending; on failure the
   * map is not kept: what was pending before (or what arrived meanwhile) is pending again, so a
   * failed replacement is never written later by itself. Failures go to the caller, not to the
   * completion callback. Never rejects.
   */
  async remplacer(instantane: Entrees): Promise<CompteRendu> {
    this.#desarmer();
    while (this.#vidage) await this.#vidage;
    const precedent = this.#enAttente;
    this.#enAttente = null;
    const ecriture = this.#ecrire(instantane).then(
      (): CompteRendu => ({ reussi: true }),
      (erreur: unknown): CompteRendu => ({ reussi: false, erreur }),
    );
    this.#vidage = ecriture;
    const compteRendu = await ecriture;
    this.#vidage = null;
    if (compteRendu.reussi) {
      // Anything scheduled meanwhile was built on the replaced map.
      this.#desarmer();
      this.#enAttente = null;
      this.#rapporter(compteRendu);
    } else {
      const restant = this.#enAttente ?? precedent;
      if (restant !== null) this.planifier(restant);
    }
    return compteRendu;
  }

  get enAttente(): boolean {
    return this.#enAttente !== null;
  }

  #desarmer(): void {
    if (this.#poignee !== null) {
      this.#minuterie.desarmer(this.#poignee);
      this.#poignee = null;
    }
  }

  #vider(): Promise<CompteRendu> {
    if (!this.#vidage) {
      this.#vidage = this.#boucle().finally(() => {
        this.#vidage = null;
      });
    }
    return this.#vidage;
  }

  async #boucle(): Promise<CompteRendu> {
    let dernier: CompteRendu = { reussi: true };
    for (;;) {
      const instantane = this.#enAttente;
      if (instantane === null) return dernier;
      this.#enAttente = null;
      try {
        await this.#ecrire(instantane);
        dernier = { reussi: true };
        this.#rapporter(dernier);
      } catch (erreur) {
        // Keep the failed map unless a newer one arrived while it was being written.
        if (this.#enAttente === null) this.#enAttente = instantane;
        dernier = { reussi: false, erreur };
        this.#rapporter(dernier);
        return dernier;
      }
    }
  }

  #rapporter(compteRendu: CompteRendu): void {
    try {
      this.#apres(compteRendu);
    } catch {
      // A failing report must not stop saving.
    }
  }
}
