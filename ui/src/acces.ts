// What the boot hands to every screen of the newer layer: the identity, the store, the saver and
// the wholesale replacement of the entries; and the store's change handler (journal, then saving).
import { MagasinEntrees, type Entrees } from './magasin';
import { EnregistreurDiffere } from './enregistreur';
import { journaliserModifications, lireJournal, ecrireJournal } from './journal';
import { CLE_IDENTITE, creerIdentite, texteIdentite, type Identite } from './identite';

export const CLE_JOURNAL = 'zelmo.modifications';
export const CLE_FICHES = 'dnmade.fiches';

export interface Acces {
  readonly identite: Identite;
  renommer(nom: string): boolean;
  dresserCatalogue(entrees: Entrees): Promise<unknown[]>;
  enregistrerMaintenant(): Promise<void>;
  ecrireEntree(cle: string, valeur: string): void;
  lireEntrees(): Entrees;
  remplacerEntrees(entrees: Entrees): Promise<void>;
}

/** ISO 8601 UTC with milliseconds, as the journal stores instants. */
export function instantIso(date = new Date()): string {
  return date.toISOString();
}

/**
 * The store's change handler: records changed evaluations in the journal, then schedules the
 * write. Writing the journal re-enters the handler once, which then schedules the snapshot that
 * holds both. `fichesInitiales` is the sheets' text read from the vault.
 */
export function creerGestionnaireChangement(options: {
  fichesInitiales: string | null;
  enregistreur: Pick<EnregistreurDiffere, 'planifier'>;
  nomCourant: () => string;
  magasin: () => MagasinEntrees;
  maintenant?: () => string;
}): (instantane: Entrees) => void {
  let fichesVues = options.fichesInitiales;
  const maintenant = options.maintenant ?? (() => instantIso());
  return (instantane) => {
    const fiches = instantane[CLE_FICHES] ?? null;
    const journal =
      fiches === fichesVues
        ? null
        : journaliserModifications(fichesVues, fiches, lireJournal(instantane[CLE_JOURNAL]), maintenant(), options.nomCourant());
    fichesVues = fiches;
    if (journal === null) options.enregistreur.planifier(instantane);
    else options.magasin().setItem(CLE_JOURNAL, ecrireJournal(journal));
  };
}

export function creerAcces(options: {
  magasin: MagasinEntrees;
  enregistreur: EnregistreurDiffere;
  identite: Identite;
  recharger?: () => void;
}): Acces {
  const { magasin, enregistreur } = options;
  let identite = options.identite;
  const recharger = options.recharger ?? (() => location.reload());
  return {
    get identite() {
      return identite;
    },
    renommer(nom) {
      const nouvelle = creerIdentite(nom, identite.id);
      if (!nouvelle) return false;
      identite = nouvelle;
      magasin.setItem(CLE_IDENTITE, texteIdentite(nouvelle));
      return true;
    },
    // The catalogue of frameworks comes with the exchange between teachers.
    dresserCatalogue: async () => [],
    async enregistrerMaintenant() {
      await enregistreur.vider();
    },
    ecrireEntree: (cle, valeur) => magasin.setItem(cle, valeur),
    lireEntrees: () => magasin.entrees(),
    async remplacerEntrees(entrees) {
      const cles = Object.keys(entrees).filter((k) => k !== CLE_JOURNAL);
      if (Object.prototype.hasOwnProperty.call(entrees, CLE_JOURNAL)) cles.push(CLE_JOURNAL);
      for (const cle of cles) {
        const valeur = entrees[cle];
        if (valeur !== undefined) magasin.setItem(cle, valeur);
      }
      for (const cle of Object.keys(magasin.entrees()))
        if (!Object.prototype.hasOwnProperty.call(entrees, cle)) magasin.removeItem(cle);
      const compteRendu = await enregistreur.vider();
      if (!compteRendu.reussi) throw compteRendu.erreur;
      recharger();
    },
  };
}
