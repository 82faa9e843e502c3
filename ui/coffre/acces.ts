// What the boot hands to every screen outside the workspace: the identity, the store, the saver and
// the wholesale replacement of the entries; and the store's change handler (journal, then saving).
import { MagasinEntrees, type Entrees } from '../socle/magasin';
import { CLE_IDENTITE, CLE_JOURNAL, CLES } from '../socle/cles';
import { EnregistreurDiffere, type CompteRendu } from './enregistreur';
import { journaliserModifications, lireJournal, ecrireJournal } from './journal';
import { creerIdentite, texteIdentite, type Identite } from './identite';
import { dresserCatalogue, type Catalogue, type ProjeterReferentiel } from './catalogue';

export interface Acces {
  readonly identite: Identite;
  renommer(nom: string): boolean;
  dresserCatalogue(entrees: Entrees): Promise<Catalogue>;
  /** Writes every pending change now; resolves with the outcome (never rejects). */
  enregistrerMaintenant(): Promise<CompteRendu>;
  ecrireEntree(cle: string, valeur: string): void;
  /** One stored text, or null: what a check at every paint reads, without copying the store. */
  lireEntree(cle: string): string | null;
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
    const fiches = instantane[CLES.fiches] ?? null;
    const journal =
      fiches === fichesVues
        ? null
        : journaliserModifications(fichesVues, fiches, lireJournal(instantane[CLE_JOURNAL]), maintenant(), options.nomCourant());
    fichesVues = fiches;
    const texteJournal = journal === null ? null : ecrireJournal(journal);
    // Storing an identical journal (two changes within one millisecond) notifies nobody: the
    // snapshot must then be scheduled here, or the newer sheets would never be written.
    if (texteJournal === null || texteJournal === (instantane[CLE_JOURNAL] ?? null)) options.enregistreur.planifier(instantane);
    else options.magasin().setItem(CLE_JOURNAL, texteJournal);
  };
}

/**
 * The complete map a replacement writes: the given keys in their order, the journal last (the given
 * journal wins over one computed for the new sheets); a key given without a value keeps the store's.
 */
export function ordonnerRemplacement(entrees: Entrees, actuelle: (cle: string) => string | null): Entrees {
  const cles = Object.keys(entrees).filter((k) => k !== CLE_JOURNAL);
  if (Object.prototype.hasOwnProperty.call(entrees, CLE_JOURNAL)) cles.push(CLE_JOURNAL);
  const resultat: Entrees = {};
  for (const cle of cles) {
    const valeur = entrees[cle] ?? actuelle(cle);
    if (valeur === undefined || valeur === null) continue;
    if (cle === '__proto__') Object.defineProperty(resultat, cle, { value: valeur, enumerable: true, writable: true, configurable: true });
    else resultat[cle] = valeur;
  }
  return resultat;
}

export function creerAcces(options: {
  magasin: MagasinEntrees;
  enregistreur: EnregistreurDiffere;
  identite: Identite;
  recharger?: () => void;
  /** The workspace layer's framework projection, once that layer has set it on the bridge. */
  projeterReferentiel?: () => ProjeterReferentiel | undefined;
}): Acces {
  const { magasin, enregistreur } = options;
  let identite = options.identite;
  const recharger = options.recharger ?? (() => location.reload());
  const projeter = options.projeterReferentiel ?? (() => (typeof window === 'undefined' ? undefined : window.zelmoPont?.projeterReferentiel));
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
    dresserCatalogue: (entrees) => dresserCatalogue(entrees, projeter()),
    enregistrerMaintenant: () => enregistreur.vider(),
    ecrireEntree: (cle, valeur) => magasin.setItem(cle, valeur),
    lireEntree: (cle) => magasin.getItem(cle),
    lireEntrees: () => magasin.entrees(),
    // All or nothing: the new map is written on its own; the store changes only once it is on disk.
    // A failed write leaves the store, the workspace and the pending state as they were.
    async remplacerEntrees(entrees) {
      const nouvelles = ordonnerRemplacement(entrees, (cle) => magasin.getItem(cle));
      const compteRendu = await enregistreur.remplacer(nouvelles);
      if (!compteRendu.reussi) throw compteRendu.erreur;
      magasin.remplacerSansNotifier(nouvelles);
      recharger();
    },
  };
}
