// The framework explorer's own rules, free of any DOM: colours and text keys (`norm`, `squash`), the
// filter (`refFilter`) and its four tiles, label fitting, the ECs grouped by UE, the hint of the year
// levels, and the two tables. Each map has its module (carte-radiale.ts, carte-heuristique.ts), as
// the search has (recherche-referentiel.ts); they all read the filter and the keys from here.
import { SEMS, trierSems } from './calendrier';
import { ecCodeAt, ecCodesList, ecNum, ecOrd } from './codes-ec';
import { anneeCode } from './etablissement';
import type { Donnees, Referentiel, Vue, VueComp, VueEc, VueUe } from './types';
import { texte } from './valeurs';
import { normaliserComparaison } from '../../socle/noms';

export const GRIS = '#9aa2ae';

/** A colour from a key: h = (h × 31 + code unit) mod 360 over its characters, as hsl(h, 52 %, 60 %). */
export function hueOf(cle: string): string {
  let h = 0;
  for (let i = 0; i < cle.length; i++) h = (h * 31 + cle.charCodeAt(i)) % 360;
  return `hsl(${h}, 52%, 60%)`;
}

/** Removes a hyphen standing between two capitals ("PROFESSIONNALISA-TION") and trims. */
export function tidy(t: string): string {
  return t.replace(/([A-ZÀ-Ý])-([A-ZÀ-Ý])/g, '$1$2').trim();
}

/** The search key of a text: lower case, accents removed, white space as typed. */
export function norm(t: unknown): string {
  return normaliserComparaison(t, 'garder');
}

/** `norm` keeping only a–z, 0–9 and the point. */
export function squash(t: unknown): string {
  return norm(t).replace(/[^a-z0-9.]/g, '');
}

export function ecColor(ref: Referentiel, code: string): string {
  return ref.ecs.find((e) => Object.values(e.codes).includes(code))?.couleur || hueOf(code);
}

export function ueColor(ref: Referentiel, nom: string): string {
  return ref.ues.find((u) => tidy(u.nom) === tidy(nom))?.couleur || hueOf(nom);
}

/** A UE's name without its leading "UE". */
export function sansUe(nom: string): string {
  return tidy(nom.replace(/^\s*UE\b\s*/i, ''));
}

// ——— The filter ———

export type TypeFiltre = 'ue' | 'ec' | 'bloc' | 'comp' | '';
export interface RefFilter { kind: TypeFiltre; value: string }
export const SANS_FILTRE: RefFilter = { kind: '', value: '' };

/** The filter as it applies: an EC filter whose EC no longer exists is cleared. */
export function refFilter(vue: Vue, f: RefFilter | null | undefined): RefFilter {
  if (!f || !f.kind) return SANS_FILTRE;
  if (f.kind === 'ec' && !vue.ecs.some((e) => e.id === f.value)) return SANS_FILTRE;
  return f;
}

export function filtUes(vue: Vue, f: RefFilter): VueUe[] {
  if (f.kind === 'ue') return vue.ues.filter((u) => u.nom === f.value);
  if (f.kind === 'ec') {
    const ec = vue.ecs.find((e) => e.id === f.value);
    return vue.ues.filter((u) => u.id === ec?.ueId);
  }
  return vue.ues;
}

export function filtEcs(vue: Vue, f: RefFilter): VueEc[] {
  if (f.kind === 'ec') return vue.ecs.filter((e) => e.id === f.value);
  if (f.kind === 'ue') {
    const ids = new Set(filtUes(vue, f).map((u) => u.id));
    return vue.ecs.filter((e) => ids.has(e.ueId));
  }
  return vue.ecs;
}

export function filtComps(vue: Vue, f: RefFilter): VueComp[] {
  if (f.kind === 'bloc') return vue.competences.filter((c) => c.bloc === f.value);
  if (f.kind === 'comp') return vue.competences.filter((c) => c.code === f.value);
  return vue.competences;
}

/** The four tiles' placeholders: "4 UE", "13 EC", "11 blocs", "37 compétences". */
export function comptesTuiles(vue: Vue, f: RefFilter): { ue: string; ec: string; bloc: string; comp: string } {
  const blocs = f.kind === 'bloc' ? vue.blocs.filter((b) => b.num === f.value) : vue.blocs;
  return {
    ue: `${filtUes(vue, f).length} UE`,
    ec: `${filtEcs(vue, f).length} EC`,
    bloc: `${blocs.length} blocs`,
    comp: `${filtComps(vue, f).length} compétences`,
  };
}

export function pluriel(n: number, mot: string): string {
  return `${n} ${mot}${n > 1 ? 's' : ''}`;
}

/** ECs as the tile lists them: name + " · " + codes. */
export function libelleEcTuile(ec: VueEc): string {
  const codes = ecCodesList(ec).join(' · ');
  return codes ? `${ec.nom} · ${codes}` : ec.nom;
}

// ——— Label fitting ———

/**
 * Packs words greedily into lines of at most n characters. Longer words are cut to n − 1
 * characters + "…" (cut mode) or split into pieces of n − 1 characters + "-"; beyond the maximum,
 * the last kept line is cut to n − 1 characters + "…".
 */
export function wrapN(t: string, n: number, max: number, coupe: boolean): string[] {
  const mots: string[] = [];
  for (const m of t.split(/\s+/).filter(Boolean)) {
    if ([...m].length <= n) mots.push(m);
    else if (coupe) mots.push(`${[...m].slice(0, n - 1).join('')}…`);
    else {
      const c = [...m];
      for (let i = 0; i < c.length; i += n - 1) mots.push(c.slice(i, i + n - 1).join('') + (i + n - 1 < c.length ? '-' : ''));
    }
  }
  const lignes: string[] = [];
  for (const m of mots) {
    const der = lignes[lignes.length - 1];
    if (der !== undefined && [...der].length + 1 + [...m].length <= n) lignes[lignes.length - 1] = `${der} ${m}`;
    else lignes.push(m);
  }
  if (lignes.length <= max) return lignes;
  const gardees = lignes.slice(0, max);
  gardees[max - 1] = `${[...gardees[max - 1]!].slice(0, n - 1).join('')}…`;
  return gardees;
}

/** A label fitted to a box: n = max(3, round(box ÷ (size × 0.55))) characters per line, at most `max` lines (else as many as fit). */
export function fitN(t: string, size: number, hauteur: number, boite: number, max?: number): string[] {
  const n = Math.max(3, Math.round(boite / (size * 0.55)));
  const lignes = max ?? Math.max(1, Math.floor(boite / hauteur));
  return wrapN(t, n, lignes, true);
}

// ——— The ECs grouped by UE ———

export interface GroupeRadial { ue: VueUe | null; nom: string; couleur: string; ecs: VueEc[] }

/**
 * The ECs grouped as the wheel's portions and the bands of "EC × semestres" show them: one group per
 * UE (filtered) with its ECs in `ecOrd` order, UEs without EC dropped, then "Sans UE" unless a UE
 * filter is set.
 */
export function groupesRadial(vue: Vue, f: RefFilter): GroupeRadial[] {
  const ecs = filtEcs(vue, f);
  const tri = (l: VueEc[]) => l.sort((a, b) => ecOrd(a) - ecOrd(b));
  const g: GroupeRadial[] = filtUes(vue, f)
    .map((u) => ({ ue: u, nom: u.nom, couleur: u.couleur || GRIS, ecs: tri(ecs.filter((e) => e.ueId === u.id)) }))
    .filter((x) => x.ecs.length > 0);
  const orphelins = ecs.filter((e) => !vue.ues.some((u) => u.id === e.ueId));
  if (orphelins.length && f.kind !== 'ue') g.push({ ue: null, nom: 'Sans UE', couleur: GRIS, ecs: tri(orphelins) });
  return g;
}

// ——— The years of training ———

/** What names the years of training: the year levels and the diplomas ("DNO2", as in every view). */
export type Annees = Pick<Donnees, 'niveaux' | 'diplomes' | 'activeDiplome'>;

/** The hint of the module Niveaux DN MADE: each year's identifier and label ("DNO1 · Initié · DNO2 · Guidé…"). */
export function indiceNiveaux(d: Annees): string {
  return (Array.isArray(d.niveaux) ? d.niveaux : []).map((n) => {
    const label = texte(n.label).trim();
    return label ? `${anneeCode(Number(n.annee), d)} · ${label}` : anneeCode(Number(n.annee), d);
  }).join(' · ');
}

// ——— The tables ———

export interface Cellule { texte: string; span: number; sems: string[] }
export interface LigneEc { ec: VueEc; cellules: Cellule[]; competences: number }
export interface BandeEc { nom: string; ue: VueUe | null; couleur: string; sous: string; lignes: LigneEc[] }

/** The semesters an EC runs in: its own, within those of its UE when it has one. */
function semsEc(vue: Vue, ec: VueEc): string[] {
  const ue = vue.ues.find((u) => u.id === ec.ueId);
  return trierSems(ec.sems).filter((s) => !ue || ue.sems.includes(s));
}

/** "EC × semestres": a band per UE group, a row per EC; consecutive semesters with the same code share one cell. */
export function tableEcSemestres(vue: Vue, f: RefFilter): BandeEc[] {
  const comps = filtComps(vue, f);
  return groupesRadial(vue, f).map((g) => {
    const lignes = g.ecs.map((ec) => {
      const sems = semsEc(vue, ec);
      const cellules: Cellule[] = [];
      for (const s of SEMS) {
        const t = sems.includes(s) ? (ecCodeAt(ec, s) || '—').replace(/^EC\s*/, '') : '·';
        const der = cellules[cellules.length - 1];
        if (der && t !== '·' && der.texte === t) {
          der.span++;
          der.sems.push(s);
        } else cellules.push({ texte: t, span: 1, sems: [s] });
      }
      return { ec, cellules, competences: comps.filter((c) => c.ecs.some((l) => l.id === ec.id)).length };
    });
    const nc = comps.filter((c) => c.ecs.some((l) => g.ecs.some((e) => e.id === l.id))).length;
    return { nom: g.nom, ue: g.ue, couleur: g.couleur, sous: `${g.ecs.length} EC · ${nc} compétences`, lignes };
  });
}

export interface LigneComp { comp: VueComp; sems: { sem: string; codes: string[] }[]; total: number }
export interface BandeComp { num: string; titre: string; sous: string; lignes: LigneComp[] }

/** "compétences × semestres": a band per block, per semester the distinct EC codes of the competency's links. */
export function tableCompSemestres(vue: Vue, ref: Referentiel, f: RefFilter): BandeComp[] {
  const parCode = new Map(ref.competences.map((c) => [c.code, c] as const));
  const comps = [...filtComps(vue, f)].sort((a, b) => (Number(a.bloc) || 9999) - (Number(b.bloc) || 9999) || ecNum(a.code) - ecNum(b.code));
  const bandes: BandeComp[] = [];
  for (const c of comps) {
    let b = bandes[bandes.length - 1];
    if (!b || b.num !== c.bloc) {
      const bloc = vue.blocs.find((x) => x.num === c.bloc);
      b = { num: c.bloc, titre: `Bloc ${c.bloc || '—'} · ${bloc?.nom ?? 'sans bloc'}`, sous: '', lignes: [] };
      bandes.push(b);
    }
    const entrees = parCode.get(c.code)?.ecs ?? [];
    const sems = SEMS.map((sem) => ({ sem, codes: [...new Set(entrees.filter((e) => e.sem === sem).map((e) => e.ec))].sort((x, y) => ecNum(x) - ecNum(y)) }));
    b.lignes.push({ comp: c, sems, total: new Set(entrees.map((e) => e.ec)).size });
  }
  for (const b of bandes) b.sous = pluriel(b.lignes.length, 'compétence');
  return bandes;
}
