// The reference scale every level is carried onto in "Progression": the default scale's levels, the
// acquisition threshold (none on a one-level scale), and a sheet's level carried in proportion.
import { DEF_PRESET_GET, niveauxEchelle, PRESETS } from './echelles';
import { niveauOf } from './resultats';
import { niveauSaisi } from './statuts';
import type { Espace, Fiche } from './types';

/** Nearest integer, halves going up (1.5 → 2, −0.5 → 0). */
export function arrondi(x: number): number {
  return Math.floor(x + 0.5);
}

export interface EchelleRef {
  /** Labels of the default scale. */
  LV: string[];
  NL: number;
  /** The acquisition threshold, an index of LV; on a one-level scale 1, beyond its only level: never reached. */
  thr: number;
  /** False on a one-level scale: with a single level nothing can be told acquired or not. */
  acquisition: boolean;
  /** The default scale's name, for saying so. */
  nom: string;
}

/** The acquisition threshold on a scale of NL levels: the middle, rounded up, never below 1. */
export function seuil(NL: number): number {
  return Math.max(1, Math.ceil((Math.max(1, Math.trunc(NL)) - 1) / 2));
}

export function echelleRef(E: Pick<Espace, 'ECH'>): EchelleRef {
  const cle = DEF_PRESET_GET(E.ECH);
  const LV = niveauxEchelle(E.ECH, cle);
  return { LV, NL: LV.length, thr: seuil(LV.length), acquisition: LV.length > 1, nom: PRESETS[cle]?.nom ?? '' };
}

/**
 * A level v of a sheet whose scale has N levels, carried onto the reference scale of NL levels, in
 * proportion: the lowest stays the lowest. The only level of a one-level sheet (0) stays 0: it
 * is never read as another scale's top.
 */
export function versRef(v: number, N: number, NL: number): number {
  const top = Math.max(1, NL) - 1;
  return Math.min(top, Math.max(0, arrondi((v / Math.max(1, N - 1)) * top)));
}

/** The sheet's number of levels: its labels, else the reference's. */
function nbNiv(f: Fiche, NL: number): number {
  return Array.isArray(f.niveaux) && f.niveaux.length ? f.niveaux.length : NL;
}

/** The level a student has on a line of a sheet, on the reference scale, or undefined. */
export function niveauRef(f: Fiche, r: unknown, cle: string, ref: EchelleRef): number | undefined {
  if (!niveauSaisi(r, cle)) return undefined;
  const N = nbNiv(f, ref.NL);
  const v = niveauOf(r, cle, N);
  return v === undefined ? undefined : versRef(v, N, ref.NL);
}
