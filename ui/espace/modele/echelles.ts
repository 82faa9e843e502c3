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

/** Hue of level i of n: from red-orange (8°) for the lowest to green (145°) for the highest; a level alone is the highest. */
function teinte(i: number, n: number): number {
  return n <= 1 ? 145 : 8 + (137 * i) / (n - 1);
}

/** Screen colour of level i of n. */
export function nivColor(i: number, n: number): string {
  return `hsl(${Math.round(teinte(i, n))}, 58%, 56%)`;
}

/** Document colour of level i of n: the same hue, lighter, as "RRGGBB". */
export function nivHex(i: number, n: number): string {
  const h = teinte(i, n) / 360;
  const s = 0.58;
  const l = 0.7;
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const canal = (t: number) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    let v = p;
    if (x < 1 / 6) v = p + (q - p) * 6 * x;
    else if (x < 1 / 2) v = q;
    else if (x < 2 / 3) v = p + (q - p) * (2 / 3 - x) * 6;
    return Math.round(v * 255).toString(16).toUpperCase().padStart(2, '0');
  };
  return canal(h + 1 / 3) + canal(h) + canal(h - 1 / 3);
}

/** The settings' switch of a scale; the default scale's switch is disabled, so `actifs` never empties. */
export function basculerEchelle(ech: Echelles, cle: string): boolean {
  if (!estEchelle(cle) || cle === 'dn' || cle === ech.def) return false;
  ech.actifs = ech.actifs.includes(cle) ? ech.actifs.filter((k) => k !== cle) : [...ech.actifs, cle];
  return true;
}

/** The radio "par défaut": only an active scale can be the default. Returns the report, or null. */
export function choisirDefaut(ech: Echelles, cle: string): string | null {
  if (!estEchelle(cle) || !ech.actifs.includes(cle)) return null;
  ech.def = cle;
  return `Échelle par défaut : ${PRESETS[cle]!.nom}`;
}

/** Committing the custom scale's field: labels split on "/", trimmed, blanks dropped; nothing left changes nothing. */
export function saisirLibre(ech: Echelles, saisie: string): boolean {
  const niveaux = saisie.split('/').map((x) => x.trim()).filter(Boolean);
  if (!niveaux.length) return false;
  ech.libre = niveaux;
  return true;
}

/** What the scale's selector of a sheet needs: a sheet that uses a scale and its labels. */
export interface FicheEchelle {
  preset: string;
  niveaux: string[];
  opts: { obs: boolean; coef: boolean; [autre: string]: unknown };
}

/**
 * A sheet takes the default scale when it has no labels or no known scale. A sheet on `dn` moves to
 * the default scale too, but one whose levels are already entered keeps its labels: the stored
 * indices go on naming the levels they were entered with.
 */
export function echelleDeFiche(f: FicheEchelle, ech: Echelles, niveauxSaisis: boolean): void {
  const sansNiveaux = !Array.isArray(f.niveaux) || f.niveaux.length === 0;
  if (sansNiveaux || !estEchelle(f.preset)) {
    f.preset = DEF_PRESET_GET(ech);
    f.niveaux = niveauxEchelle(ech, f.preset);
  } else if (f.preset === 'dn') {
    f.preset = DEF_PRESET_GET(ech);
    if (!niveauxSaisis) f.niveaux = niveauxEchelle(ech, f.preset);
  }
}

/** The selector's choices: every scale but `dn` that is active or is the sheet's own, in table order. */
export function choixEchelles(ech: Echelles, propre: string): { cle: string; libelle: string }[] {
  const def = DEF_PRESET_GET(ech);
  return Object.keys(PRESETS)
    .filter((k) => k !== 'dn' && (ech.actifs.includes(k) || k === propre))
    .map((k) => ({
      cle: k,
      libelle: `${PRESETS[k]!.nom}${k === def ? ' (par défaut)' : ''}${ech.actifs.includes(k) ? '' : ' — désactivée'}`,
    }));
}

export const AIDE_ECHELLE_VERROU = 'Des niveaux sont déjà saisis pour des élèves : l\'échelle ne peut plus changer.';
export const AIDE_ECHELLE = 'Échelles activées dans Paramètres › Échelles d\'évaluation.';

/** Choosing a sheet's scale: its labels are copied; a numeric mark adds a coefficient column. Refused once levels exist. */
export function choisirEchelle(f: FicheEchelle, ech: Echelles, cle: string, niveauxSaisis: boolean): boolean {
  if (niveauxSaisis || !estEchelle(cle) || cle === 'dn') return false;
  f.preset = cle;
  f.niveaux = niveauxEchelle(ech, cle);
  f.opts.obs = true;
  f.opts.coef = cle === 'note';
  return true;
}
