// The evaluation scales and the scale settings ECH ("dnmade.echelles"): which scales are active,
// the default one, and the labels of the custom scale.
import { estObjet, textes } from './valeurs';

export interface Echelle { nom: string; niveaux: readonly string[] }

/** The scales, in display order; `dn` stays known but is never offered. */
export const PRESETS: Readonly<Record<string, Echelle>> = {
  maitrise: { nom: 'Niveaux de maîtrise', niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'] },
  acq: { nom: "Degrés d'acquisition", niveaux: ['Non acquis', "En cours d'acquisition", 'Acquis', 'Maîtrisé'] },
  dn: { nom: 'Niveaux DN MADE', niveaux: ['Initié — DN1', 'Guidé — DN2', 'Autonome — DN3'] },
  note: { nom: 'Note chiffrée', niveaux: ['Note / 20'] },
  libre: { nom: 'Personnalisé', niveaux: ['À compléter'] },
};

export interface Echelles {
  actifs: string[];
  def: string;
  libre?: string[];
  [autre: string]: unknown;
}

export function estEchelle(cle: unknown): cle is string {
  return typeof cle === 'string' && Object.hasOwn(PRESETS, cle);
}

/** Settings as loaded: `dn` never active, `actifs` never empty, `def` one of `actifs`; other fields kept. */
export function normaliserEchelles(brut: unknown): Echelles {
  const e: Echelles = { ...(estObjet(brut) ? brut : {}) } as Echelles;
  e.actifs = textes(e.actifs).filter((k) => k !== 'dn');
  if (e.actifs.length === 0) e.actifs = ['maitrise'];
  if (typeof e.def !== 'string' || !e.actifs.includes(e.def)) {
    e.def = e.actifs.includes('maitrise') ? 'maitrise' : e.actifs[0]!;
  }
  return e;
}

/** The default scale's key: `def` when it names a known scale, else "maitrise". */
export function DEF_PRESET_GET(ech: Echelles): string {
  return estEchelle(ech.def) ? ech.def : 'maitrise';
}

/** A fresh copy of a scale's labels; the custom scale takes the labels of the settings when set. */
export function niveauxEchelle(ech: Echelles, cle: string): string[] {
  if (cle === 'libre') {
    const libre = textes(ech.libre);
    if (libre.length) return [...libre];
  }
  return [...(PRESETS[cle] ?? PRESETS.maitrise!).niveaux];
}
