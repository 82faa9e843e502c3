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

export function moduleDe(cle: string): Module | undefined {
  return MODULES.find((m) => m.cle === cle);
}

/** The settings' count of modules on, out of all. */
export function compteModules(mod: Modules): { actifs: number; total: number } {
  return { actifs: MODULES.filter((m) => mod[m.cle]).length, total: MODULES.length };
}

/** A module's switch is disabled when it is locked or its required module is off. */
export function moduleFige(mod: Modules, m: Module): boolean {
  return !!m.verrou || (!!m.requiert && !mod[m.requiert]);
}

/** The state line under a module in the settings. */
export function etatModule(mod: Modules, m: Module): string {
  if (m.verrou) return 'toujours actif';
  if (m.requiert && !mod[m.requiert]) return `activez d'abord le module ${moduleDe(m.requiert)!.nom}`;
  return m.defaut ? '' : 'désactivé par défaut';
}

/**
 * A module's switch set on or off. A locked module stays on, and a module cannot come on while its
 * required module is off (null: nothing changed). Turning off a module that others need turns them
 * off too, said in the same report: the reports share one live region, so a second one would cover
 * the first before it is read.
 */
export function changerModule(mod: Modules, cle: string, actif: boolean): string | null {
  const m = moduleDe(cle);
  if (!m || m.verrou || !!mod[cle] === actif) return null;
  if (actif && m.requiert && !mod[m.requiert]) return null;
  const aussi = actif
    ? []
    : MODULES.filter((d) => d.requiert === cle && mod[d.cle]).map((d) => `${d.nom} désactivé aussi : il nécessite le module ${m.nom}.`);
  mod[cle] = actif;
  modDeps(mod);
  return [`${m.nom} : ${actif ? 'activé' : 'désactivé'}`, ...aussi].join('. ');
}

/** "Valeurs par défaut": the defaults, the base keys on. */
export function remettreModules(mod: Modules): void {
  for (const k of Object.keys(mod)) delete mod[k];
  Object.assign(mod, normaliserModules({}));
}
