// The module switches MOD ("dnmade.modules"): defaults, the dependency rule and the base keys
// that are always on.
import { estObjet } from './valeurs';

export interface Module { cle: string; nom: string; defaut: boolean; verrou?: true; requiert?: string }

export const MODULES: readonly Module[] = [
  { cle: 'base', nom: 'Base', defaut: true, verrou: true },
  { cle: 'eleves', nom: 'Élèves', defaut: false },
  { cle: 'dn', nom: 'Niveaux DN MADE', defaut: false, requiert: 'eleves' },
];

/** `base` and the former modules that became part of it: forced on at every start. */
export const BASE_KEYS = ['base', 'ec', 'consignes', 'fiches', 'referentiel'] as const;

export type Modules = Record<string, boolean>;

export function modulesParDefaut(): Modules {
  return Object.fromEntries(MODULES.map((m) => [m.cle, m.defaut]));
}

/** A module whose required module is off is turned off. */
export function modDeps(mod: Modules): Modules {
  for (const m of MODULES) if (m.requiert && !mod[m.requiert]) mod[m.cle] = false;
  return mod;
}

/** MOD at start: defaults, overlaid by the stored switches, dependencies applied, base keys on. */
export function normaliserModules(brut: unknown): Modules {
  const mod = modulesParDefaut();
  if (estObjet(brut)) for (const [k, v] of Object.entries(brut)) if (typeof v === 'boolean') mod[k] = v;
  for (const k of BASE_KEYS) mod[k] = true;
  return modDeps(mod);
}
