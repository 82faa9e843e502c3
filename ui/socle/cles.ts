// Every key of the entry store, for both bundles: the workspace's own entries ("dnmade." and a
// name), and the entries of the vault layer beside them. Stored formats: never rename one.

/** Every key of the workspace begins with this prefix; the other layers select its entries by it. */
export const PREFIXE_ESPACE = 'dnmade.';

/** The workspace's entries. */
export const CLES = {
  data: 'dnmade.data',
  fiches: 'dnmade.fiches',
  draft: 'dnmade.draft',
  promos: 'dnmade.promos',
  modules: 'dnmade.modules',
  echelles: 'dnmade.echelles',
  prefs: 'dnmade.prefs',
  /** Older installations only, read when "dnmade.data" is absent. */
  ref: 'dnmade.ref',
  supports: 'dnmade.supports',
  /** Obsolete, removed at every start. */
  hist: 'dnmade.hist',
} as const;

/** The user's identity: identifier and display name. */
export const CLE_IDENTITE = 'zelmo.identite';
/** The change journal of saved evaluations. */
export const CLE_JOURNAL = 'zelmo.modifications';
/** The example's snapshot: the workspace before the example and after its latest loading. */
export const CLE_EXEMPLE = 'zelmo.exemple';
