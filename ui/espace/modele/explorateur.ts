// The framework explorer's rules, free of any DOM: colours, text keys (`norm`, `squash`), the
// filter (`refFilter`), the radial map's geometry and label fitting, the two tables, the search
// (`refPairs`, `groupPairs`) with the marking of its matches, and the radial zoom.
import { anneeOf, SEMS, trierSems } from './calendrier';
import { ecCodeAt, ecCodesList, ecNum, ecOrd } from './codes-ec';
import { anneeCode } from './etablissement';
import type { Donnees, RefComp, RefEntree, Referentiel, Vue, VueComp, VueEc, VueUe } from './types';
import { texte } from './valeurs';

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

/** Lower case, NFD, combining marks removed. */
export function norm(t: unknown): string {
  return texte(t).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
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

// ——— The radial map ———

export const RAD = {
  S: 760, c: 380, PAD: 100, HUB: 84, RARR: 505, ZMAX: 1.65, DIST: [9, 17, 25, 33], GAP: 0.014,
  ue: [90, 186], ec: [192, 274], annee: [280, 324], points: 338,
} as const;

export interface Segment {
  ring: 0 | 1 | 2 | 3;
  a0: number;
  a1: number;
  am: number;
  couleur: string;
  lignes: string[];
  /** What the info box and the accessible name describe. */
  ue?: VueUe | null;
  ec?: VueEc;
  annee?: number;
  sems?: string[];
  comp?: VueComp;
  /** Dots: their radius. */
  r?: number;
  nom: string;
}

export interface GroupeRadial { ue: VueUe | null; nom: string; couleur: string; ecs: VueEc[] }

/** The wheel's groups: one per UE (filtered) with its ECs in `ecOrd` order, UEs without EC dropped, then "Sans UE" unless a UE filter is set. */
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

const TOUR = 2 * Math.PI;
const arc = (r: number, a0: number, a1: number) => r * (a1 - a0);

/** Every segment of the wheel: UE ring 0, EC ring 1, year parts ring 2, competency dots ring 3. */
export function segmentsRadial(vue: Vue, f: RefFilter): Segment[] {
  const groupes = groupesRadial(vue, f);
  const comps = filtComps(vue, f);
  const total = groupes.reduce((s, g) => s + Math.max(1, g.ecs.length), 0);
  const segs: Segment[] = [];
  let a = -Math.PI / 2;
  const { GAP } = RAD;
  for (const g of groupes) {
    const part = (Math.max(1, g.ecs.length) / total) * TOUR;
    const g0 = a + GAP / 2;
    const g1 = a + part - GAP / 2;
    a += part;
    const rm = (RAD.ue[0] + RAD.ue[1]) / 2;
    const boite = Math.min(arc(rm, g0, g1), RAD.ue[1] - RAD.ue[0]) - 10;
    segs.push({ ring: 0, a0: g0, a1: g1, am: (g0 + g1) / 2, couleur: g.couleur, ue: g.ue, nom: g.nom, lignes: fitN(sansUe(g.nom), 10, 11, boite) });
    const pas = (g1 - g0) / g.ecs.length;
    g.ecs.forEach((ec, i) => {
      const e0 = g0 + i * pas + GAP / 3;
      const e1 = g0 + (i + 1) * pas - GAP / 3;
      const couleur = ec.couleur || g.couleur;
      const rme = (RAD.ec[0] + RAD.ec[1]) / 2;
      segs.push({
        ring: 1, a0: e0, a1: e1, am: (e0 + e1) / 2, couleur, ec, ue: g.ue, nom: ec.nom,
        lignes: ec.nom.trim() ? fitN(ec.nom, 9, 9.5, arc(rme, e0, e1) - 3, 4) : [],
      });
      segs.push(...partiesAnnees(ec, e0, e1, couleur, g.ue));
      const liees = comps.filter((c) => c.ecs.some((l) => l.id === ec.id));
      liees.forEach((c, j) => {
        const am = e0 + ((j + 0.5) / liees.length) * (e1 - e0);
        segs.push({ ring: 3, a0: am, a1: am, am, couleur, comp: c, ec, ue: g.ue, r: RAD.points + (j % 3) * 10, nom: `${c.code} · ${c.libelle}`, lignes: [] });
      });
    });
  }
  return segs;
}

/** The year parts of an EC's span: its semesters split the span into slots; one part per year present. */
export function partiesAnnees(ec: VueEc, e0: number, e1: number, couleur: string, ue: VueUe | null = null): Segment[] {
  const sems = trierSems(ec.sems).filter((s) => (SEMS as readonly string[]).includes(s));
  const rm = (RAD.annee[0] + RAD.annee[1]) / 2;
  if (!sems.length) return [{ ring: 2, a0: e0, a1: e1, am: (e0 + e1) / 2, couleur, ec, ue, sems: [], nom: '—', lignes: ['—'] }];
  const slot = (e1 - e0) / sems.length;
  const annees = [...new Set(sems.map(anneeOf))];
  const inset = annees.length > 1 ? RAD.GAP / 5 : 0;
  return annees.map((n) => {
    const idx = sems.flatMap((s, i) => (anneeOf(s) === n ? [i] : []));
    const a0 = e0 + idx[0]! * slot + inset;
    const a1 = e0 + (idx[idx.length - 1]! + 1) * slot - inset;
    const long = `Année ${n}`;
    const label = 4.6 * long.length <= arc(rm, a0, a1) - 4 ? long : `A${n}`;
    return { ring: 2 as const, a0, a1, am: (a0 + a1) / 2, couleur, ec, ue, annee: n, sems: idx.map((i) => sems[i]!), nom: long, lignes: [label] };
  });
}

/** The SVG path of an annular sector: outer arc, down to the inner radius, back along the inner arc. */
export function secteur(r0: number, r1: number, a0: number, a1: number, c: number = RAD.c): string {
  const p = (r: number, a: number) => `${(c + r * Math.cos(a)).toFixed(2)} ${(c + r * Math.sin(a)).toFixed(2)}`;
  const grand = a1 - a0 > Math.PI ? 1 : 0;
  return `M ${p(r1, a0)} A ${r1} ${r1} 0 ${grand} 1 ${p(r1, a1)} L ${p(r0, a1)} A ${r0} ${r0} 0 ${grand} 0 ${p(r0, a0)} Z`;
}

export function rayons(ring: number): readonly [number, number] {
  return ring === 0 ? RAD.ue : ring === 1 ? RAD.ec : RAD.annee;
}

/** The hub's lines: the diploma's name wrapped at 14 characters (3 lines at most), then "mention " + mention. */
export function lignesMoyeu(ref: Referentiel): string[] {
  const nom = ref.meta.diplomeNom || ref.meta.diplome || 'Diplôme';
  const l = wrapN(nom, 14, 3, false);
  if (ref.meta.mention) l.push(`mention ${ref.meta.mention}`);
  return l;
}

/** What names the years of training: the year levels and the diplomas ("DNO2", as in every view). */
export type Annees = Pick<Donnees, 'niveaux' | 'diplomes' | 'activeDiplome'>;

/** The hint of the module Niveaux DN MADE: each year's identifier and label ("DNO1 · Initié · DNO2 · Guidé…"). */
export function indiceNiveaux(d: Annees): string {
  return (Array.isArray(d.niveaux) ? d.niveaux : []).map((n) => {
    const label = texte(n.label).trim();
    return label ? `${anneeCode(Number(n.annee), d)} · ${label}` : anneeCode(Number(n.annee), d);
  }).join(' · ');
}

/** The info box's lines for a segment (`radInfo`); the default lines without one. */
export function radInfo(vue: Vue, f: RefFilter, s: Segment | null, d: Annees): string[] {
  if (!s) return ['Carte du référentiel', 'Survole pour éclater une portion, clique pour la figer.'];
  const comps = filtComps(vue, f);
  const codeAnnee = (n: number) => anneeCode(n, d);
  if (s.ring === 0) {
    const ecs = vue.ecs.filter((e) => s.ue && e.ueId === s.ue.id);
    const nc = comps.filter((c) => c.ecs.some((l) => ecs.some((e) => e.id === l.id))).length;
    return [s.ue?.code || '', "Unité d'enseignement", sansUe(s.nom), `${pluriel(ecs.length, 'enseignement')} · ${pluriel(nc, 'compétence')}`];
  }
  if (s.ring === 1 && s.ec) {
    const ec = s.ec;
    const codes = [1, 2, 3].filter((n) => texte(ec.codes[n]).trim()).map((n) => `${codeAnnee(n)} : ${ec.codes[n]}`).join('  ·  ');
    const nc = comps.filter((c) => c.ecs.some((l) => l.id === ec.id)).length;
    return [s.ue?.nom ?? 'Sans UE', 'Enseignement constitutif', ec.nom, codes || 'code à renseigner', trierSems(ec.sems).join(' ') || 'aucun semestre', pluriel(nc, 'compétence')];
  }
  if (s.ring === 2 && s.ec && s.annee) {
    const ec = s.ec;
    const n = s.annee;
    const nc = comps.filter((c) => c.ecs.some((l) => l.id === ec.id && l.sems.some((x) => anneeOf(x) === n))).length;
    const autres = [1, 2, 3].filter((a) => a !== n && texte(ec.codes[a]).trim()).map((a) => `${codeAnnee(a)} : ${ec.codes[a]}`).join('  ·  ');
    return [`Année ${n} · ${codeAnnee(n)} · ${(s.sems ?? []).join(' ')}`, `${texte(ec.codes[n]).trim() || 'code à renseigner'} · ${ec.nom}`, autres, `${pluriel(nc, 'compétence')} évaluée${nc > 1 ? 's' : ''}`];
  }
  if (s.ring === 3 && s.comp) {
    const c = s.comp;
    const bloc = vue.blocs.find((b) => b.num === c.bloc);
    return [bloc ? `Bloc ${bloc.num} · ${bloc.nom}` : 'Sans bloc', 'Compétence', c.code, c.libelle, pluriel(c.ecs.length, 'enseignement')];
  }
  return [s.nom];
}

/** The wheel zoom after a mouse-wheel move (Δ in pixels; lines count 16, pages 100), bounded to [1, 1.65]. */
export function zoomMolette(z: number, deltaY: number, mode = 0): number {
  const px = deltaY * (mode === 1 ? 16 : mode === 2 ? 100 : 1);
  return bornerZoom(z * Math.exp(-px * 0.0015));
}

export function bornerZoom(z: number): number {
  return Math.min(RAD.ZMAX, Math.max(1, Number.isFinite(z) ? z : 1));
}

/** The view box at zoom z: at full zoom the lower-right quarter of the wheel fills the view, the hub whole. */
export function vueZoom(z: number, aspect = 1): [number, number, number, number] {
  const w = 960 / z;
  const t = (z - 1) / 0.65;
  const o = -100 + t * (380 - 98 + 100);
  return [o, o, w * aspect, w];
}

/** No zoom on a phone or when the map is narrower than 480 pixels. */
export function zoomPermis(phone: boolean, largeur: number): boolean {
  return !phone && largeur >= 480;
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

// ——— The search ———

/** A text matches the query q (already trimmed and normalised) by `norm`, or by `squash` when that has more than one character. */
export function correspond(t: string, q: string): boolean {
  if (!q) return true;
  if (norm(t).includes(q)) return true;
  const sq = squash(q);
  return sq.length > 1 && squash(t).includes(sq);
}

export interface CritereRecherche {
  q: string;
  filtre: RefFilter;
  /** Selected semesters (none: all). */
  sems: readonly string[];
  /** Year of study (0: all). */
  annee: number;
}

export interface Paire { comp: RefComp; lien: RefEntree }

/** The (competency, link) pairs that the search shows. */
export function refPairs(ref: Referentiel, vue: Vue, k: CritereRecherche): Paire[] {
  const q = norm(k.q.trim());
  const f = refFilter(vue, k.filtre);
  const ecNom = f.kind === 'ec' ? vue.ecs.find((e) => e.id === f.value)?.id : undefined;
  const ueNom = f.kind === 'ue' ? f.value : undefined;
  const paires: Paire[] = [];
  for (const comp of ref.competences) {
    if (f.kind === 'bloc' && comp.bloc !== f.value) continue;
    if (f.kind === 'comp' && comp.code !== f.value) continue;
    const bloc = ref.blocs.find((b) => b.num === comp.bloc)?.nom ?? '';
    const toutes = correspond(`${comp.code} ${comp.libelle} ${bloc}`, q);
    for (const lien of comp.ecs) {
      if (ecNom && lien.id !== ecNom) continue;
      if (ueNom && tidy(lien.ue) !== tidy(ueNom)) continue;
      if (k.sems.length && !k.sems.includes(lien.sem)) continue;
      if (k.annee && anneeOf(lien.sem) !== k.annee) continue;
      if (toutes || correspond(`${lien.ec} ${lien.nom} ${lien.ue}`, q)) paires.push({ comp, lien });
    }
  }
  return paires;
}

export type Regroupement = 'bloc' | 'ue' | 'ec' | 'annee' | 'sem' | 'plat';
export const GROUPS: readonly { id: Regroupement; label: string }[] = [
  { id: 'bloc', label: 'Par bloc de compétences' },
  { id: 'ue', label: "Par unité d'enseignement" },
  { id: 'ec', label: 'Par enseignement constitutif' },
  { id: 'annee', label: 'Par année' },
  { id: 'sem', label: 'Par semestre' },
  { id: 'plat', label: 'Liste à plat' },
];

export interface LigneRecherche { comp: RefComp; sems: string[]; ecs: string[] }
export interface GroupeRecherche { cle: string; label: string; sous: string; compte: string; lignes: LigneRecherche[] }

/** The pairs grouped, each competency once per group with its semesters and EC codes. */
export function groupPairs(ref: Referentiel, paires: readonly Paire[], g: Regroupement): GroupeRecherche[] {
  const cle = (p: Paire): [string, number, string, string] => {
    switch (g) {
      case 'bloc': {
        const b = ref.blocs.find((x) => x.num === p.comp.bloc);
        return [p.comp.bloc, Number(p.comp.bloc) || 9999, b ? b.nom : `Bloc ${p.comp.bloc}`, `Bloc ${p.comp.bloc || '—'}`];
      }
      case 'ue': {
        const i = ref.ues.findIndex((u) => tidy(u.nom) === tidy(p.lien.ue));
        return [p.lien.ue, i < 0 ? 99 : i, tidy(p.lien.ue), "Unité d'enseignement"];
      }
      case 'ec': return [p.lien.ec, ecNum(p.lien.ec), `${p.lien.ec} · ${p.lien.nom}`, tidy(p.lien.ue)];
      case 'annee': return [String(anneeOf(p.lien.sem)), anneeOf(p.lien.sem), `Année ${anneeOf(p.lien.sem)}`, p.lien.dn];
      case 'sem': return [p.lien.sem, SEMS.indexOf(p.lien.sem as never), `Semestre ${p.lien.sem.replace(/^S/, '')}`, p.lien.dn];
      default: return ['', 0, 'Toutes les compétences', ''];
    }
  };
  const groupes = new Map<string, { rang: number; g: GroupeRecherche; par: Map<string, LigneRecherche> }>();
  for (const p of paires) {
    const [k, rang, label, sous] = cle(p);
    let x = groupes.get(k);
    if (!x) groupes.set(k, (x = { rang, g: { cle: k, label, sous, compte: '', lignes: [] }, par: new Map() }));
    let l = x.par.get(p.comp.code);
    if (!l) x.par.set(p.comp.code, (l = { comp: p.comp, sems: [], ecs: [] }));
    if (!l.sems.includes(p.lien.sem)) l.sems = trierSems([...l.sems, p.lien.sem]);
    if (!l.ecs.includes(p.lien.ec)) l.ecs = [...l.ecs, p.lien.ec].sort((a, b) => ecNum(a) - ecNum(b));
  }
  return [...groupes.values()]
    .sort((a, b) => a.rang - b.rang)
    .map(({ g: grp, par }) => {
      grp.lignes = [...par.values()].sort((a, b) => (Number(a.comp.bloc) || 9999) - (Number(b.comp.bloc) || 9999) || ecNum(a.comp.code) - ecNum(b.comp.code));
      grp.compte = `${grp.lignes.length} comp.`;
      return grp;
    });
}

/** The empty search's text. */
export function rechercheVide(q: string): string {
  const t = q.trim();
  return `Aucune compétence ne correspond${t ? ` à « ${t} »` : ''} avec ces filtres.`;
}

/** The first match of the query in a text, as [before, match, after] of the original text; null without match. */
export function marquer(t: string, q: string): [string, string, string] | null {
  const nq = norm(q.trim());
  if (!nq) return null;
  // Normalise character by character, keeping where each normalised unit comes from.
  let n = '';
  const origine: number[] = [];
  let i = 0;
  for (const ch of t) {
    const x = norm(ch);
    for (let k = 0; k < x.length; k++) origine.push(i);
    n += x;
    i += ch.length;
  }
  origine.push(t.length);
  const at = n.indexOf(nq);
  if (at < 0) return null;
  const debut = origine[at]!;
  const finN = at + nq.length;
  const fin = finN >= origine.length - 1 ? t.length : origine[finN]!;
  return [t.slice(0, debut), t.slice(debut, fin), t.slice(fin)];
}

/** ECs as the tile lists them: name + " · " + codes. */
export function libelleEcTuile(ec: VueEc): string {
  const codes = ecCodesList(ec).join(' · ');
  return codes ? `${ec.nom} · ${codes}` : ec.nom;
}

// ——— The mind-map ———

export type KindChaine = 'comp' | 'sem' | 'ec' | 'ue' | 'dip';
export const COLONNES_CHAINE: readonly { kind: KindChaine; titre: string }[] = [
  { kind: 'comp', titre: 'Compétence' },
  { kind: 'sem', titre: 'Semestre' },
  { kind: 'ec', titre: 'Enseignement constitutif' },
  { kind: 'ue', titre: "Unité d'enseignement" },
  { kind: 'dip', titre: 'Diplôme' },
];

export interface NoeudChaine {
  kind: KindChaine;
  id: string;
  titre: string;
  sous: string;
  couleur: string;
  /** What the node shows: a code line (or none), the text lines, bold or not. */
  code: string;
  lignes: string[];
  gras: boolean;
  /** An EC's code in each semester it runs in (shown while a semester is hovered). */
  codesSem?: Record<string, string>;
  /** The full label, as the wheel shows the pivot. */
  complet: string;
}
export interface LienChaine { de: NoeudChaine; a: NoeudChaine }
export interface ModeleChaine {
  pivot: NoeudChaine;
  colonnes: { kind: KindChaine; titre: string; noeuds: NoeudChaine[] }[];
  /** Links between neighbouring columns, left node first. */
  liens: LienChaine[];
  /** Every element of the locked column's kind, for its wheel. */
  roue: NoeudChaine[];
}

/** The key of a node: its kind and id. */
export const cleNoeud = (n: { kind: string; id: string }) => `${n.kind}:${n.id}`;

/**
 * `chainModel`: five columns linked neighbour to neighbour (competency–semester by its links,
 * semester–EC when the EC runs then, EC–UE, UE–diploma). From the pivot, each column keeps the
 * elements related to the column kept beside it, going right and then left.
 */
export function chainModel(vue: Vue, ref: Referentiel, f: RefFilter, piv: { kind: string; id: string } | null, d: Annees): ModeleChaine | null {
  const comps = [...filtComps(vue, f)].sort((a, b) => (Number(a.bloc) || 9999) - (Number(b.bloc) || 9999) || ecNum(a.code) - ecNum(b.code));
  const ecs = [...filtEcs(vue, f)].sort((a, b) => vue.ues.findIndex((u) => u.id === a.ueId) - vue.ues.findIndex((u) => u.id === b.ueId) || ecOrd(a) - ecOrd(b));
  const ues = filtUes(vue, f);
  const sems = SEMS.filter((s) => ecs.some((e) => e.sems.includes(s)));
  const codeAnnee = (n: number) => anneeCode(n, d);
  const dip = `${ref.meta.diplomeNom || 'Diplôme'}${ref.meta.mention ? ` · mention ${ref.meta.mention}` : ''}`;
  const listes: Record<KindChaine, NoeudChaine[]> = {
    comp: comps.map((c) => ({
      kind: 'comp', id: c.id, titre: `${c.code} ${c.libelle}`, sous: '', couleur: '#1f4d8f',
      code: c.code, lignes: wrapN(c.libelle, 31, 3, true), gras: false, complet: c.libelle,
    })),
    sem: sems.map((s) => ({
      kind: 'sem', id: s, titre: `Semestre ${s.slice(1)}`, sous: `Année ${anneeOf(s)} · ${codeAnnee(anneeOf(s))}`, couleur: hueOf(s),
      code: '', lignes: [`Semestre ${s.slice(1)}`], gras: true, complet: `Semestre ${s.slice(1)}`,
    })),
    ec: ecs.map((e) => ({
      kind: 'ec', id: e.id, titre: e.nom, sous: '', couleur: e.couleur || GRIS,
      code: ecCodesList(e).join(' · '), lignes: wrapN(e.nom, 25, 3, true), gras: false, complet: e.nom,
      codesSem: Object.fromEntries(e.sems.map((s) => [s, ecCodeAt(e, s)])),
    })),
    ue: ues.map((u) => ({
      kind: 'ue', id: u.id, titre: u.nom, sous: '', couleur: u.couleur || GRIS,
      code: u.code, lignes: wrapN(u.nom, 25, 3, true), gras: false, complet: u.nom,
    })),
    dip: [{ kind: 'dip', id: 'dip', titre: dip, sous: '', couleur: '#7c8698', code: '', lignes: wrapN(dip, 30, 2, true), gras: true, complet: dip }],
  };
  const lie = (a: NoeudChaine, b: NoeudChaine): boolean => {
    const [x, y] = COLONNES_CHAINE.findIndex((k) => k.kind === a.kind) < COLONNES_CHAINE.findIndex((k) => k.kind === b.kind) ? [a, b] : [b, a];
    if (x.kind === 'comp' && y.kind === 'sem') return vue.competences.find((c) => c.id === x.id)?.ecs.some((l) => l.sems.includes(y.id) && ecs.some((e) => e.id === l.id && e.sems.includes(y.id))) ?? false;
    if (x.kind === 'sem' && y.kind === 'ec') return vue.ecs.find((e) => e.id === y.id)?.sems.includes(x.id) ?? false;
    if (x.kind === 'ec' && y.kind === 'ue') return vue.ecs.find((e) => e.id === x.id)?.ueId === y.id;
    return x.kind === 'ue' && y.kind === 'dip';
  };
  let pivot = piv ? listes[piv.kind as KindChaine]?.find((n) => n.id === piv.id) : undefined;
  pivot ??= listes.comp[0];
  if (!pivot) return null;
  const i0 = COLONNES_CHAINE.findIndex((k) => k.kind === pivot!.kind);
  const gardes: NoeudChaine[][] = COLONNES_CHAINE.map(() => []);
  gardes[i0] = [pivot];
  for (let i = i0 + 1; i < 5; i++) gardes[i] = listes[COLONNES_CHAINE[i]!.kind].filter((n) => gardes[i - 1]!.some((p) => lie(p, n)));
  for (let i = i0 - 1; i >= 0; i--) gardes[i] = listes[COLONNES_CHAINE[i]!.kind].filter((n) => gardes[i + 1]!.some((p) => lie(p, n)));
  // The first three columns are cut down to the real (competency, semester, EC) triples: the
  // competency's link to that EC runs in that semester. The UEs follow the ECs left.
  const triples: [string, string, string][] = [];
  for (const cn of gardes[0]!) {
    const comp = vue.competences.find((x) => x.id === cn.id);
    for (const en of gardes[2]!) {
      const lien = comp?.ecs.find((l) => l.id === en.id);
      for (const sn of gardes[1]!) if (lien?.sems.includes(sn.id) && lie(sn, en)) triples.push([cn.id, sn.id, en.id]);
    }
  }
  for (let i = 0; i < 3; i++) gardes[i] = gardes[i]!.filter((n) => n === pivot || triples.some((t) => t[i] === n.id));
  gardes[3] = gardes[3]!.filter((n) => n === pivot || gardes[2]!.some((e) => lie(e, n)));
  // Competencies other than the pivot: by the mean position of their semesters in view, then block and code.
  const rang = (n: NoeudChaine) => {
    const pos = [...new Set(triples.filter((t) => t[0] === n.id).map((t) => t[1]))].map((sem) => (SEMS as readonly string[]).indexOf(sem));
    return pos.length ? pos.reduce((a, b) => a + b, 0) / pos.length : 999;
  };
  if (pivot.kind !== 'comp') gardes[0] = [...gardes[0]!].sort((a, b) => rang(a) - rang(b));
  // An EC shows its code in the only semester in view, else all its codes.
  const enVue = gardes[1]!.map((n) => n.id);
  for (const n of gardes[2]!) {
    const ec = ecs.find((e) => e.id === n.id);
    if (ec && enVue.length === 1) n.code = ecCodeAt(ec, enVue[0]!) || ecCodesList(ec).join(' · ');
  }
  // Links: the real triples between the first three columns, relation elsewhere.
  const liens: LienChaine[] = [];
  for (let i = 0; i < 4; i++) {
    for (const a of gardes[i]!) {
      for (const b of gardes[i + 1]!) {
        const reel = i === 0 ? triples.some((t) => t[0] === a.id && t[1] === b.id)
          : i === 1 ? triples.some((t) => t[1] === a.id && t[2] === b.id) : lie(a, b);
        if (reel) liens.push({ de: a, a: b });
      }
    }
  }
  return { pivot, colonnes: COLONNES_CHAINE.map((k, i) => ({ ...k, noeuds: gardes[i]! })), liens, roue: listes[pivot.kind] };
}

/**
 * The explosion of a hovered segment: it moves outward, and so do the segments of outer rings whose
 * middle angle lies in its span; inner segments whose span holds its middle angle are lit; all
 * others fade. A competency dot lights its ECs, their UEs and the year parts of its links instead.
 */
export function eclatement(segs: readonly Segment[], i: number): { sortis: Set<number>; eclaires: Set<number> } {
  const s = segs[i];
  const sortis = new Set<number>();
  const eclaires = new Set<number>();
  if (!s) return { sortis, eclaires };
  if (s.ring === 3 && s.comp) {
    const comp = s.comp;
    sortis.add(i);
    segs.forEach((x, j) => {
      const lien = x.ec ? comp.ecs.find((l) => l.id === x.ec!.id) : undefined;
      if (x.ring === 1 && lien) eclaires.add(j);
      else if (x.ring === 0 && x.ue && segs.some((y) => y.ring === 1 && y.ue === x.ue && comp.ecs.some((l) => l.id === y.ec?.id))) eclaires.add(j);
      else if (x.ring === 2 && lien && x.sems?.some((sem) => lien.sems.includes(sem))) eclaires.add(j);
    });
    return { sortis, eclaires };
  }
  segs.forEach((x, j) => {
    if (j === i) sortis.add(j);
    else if (x.ring > s.ring && x.am >= s.a0 && x.am <= s.a1) sortis.add(j);
    else if (x.ring < s.ring && s.am >= x.a0 && s.am <= x.a1) eclaires.add(j);
  });
  return { sortis, eclaires };
}

/**
 * Where the two rotation arrows sit on the circle of radius RARR, for a view box and a margin (in
 * view units) from its edges: the upper one on the right, the lower one on the left, each at the
 * visible angle that minimises its cost, else at the visible angle nearest its preferred one.
 */
export function flechesRotation(vb: readonly [number, number, number, number], marge: number): { haut: number; bas: number } {
  const [x, y, w, h] = vb;
  const visible = (a: number) => {
    const px = RAD.c + RAD.RARR * Math.cos(a);
    const py = RAD.c + RAD.RARR * Math.sin(a);
    return px >= x + marge && px <= x + w - marge && py >= y + marge && py <= y + h - marge;
  };
  const chercher = (de: number, a: number, cout: (t: number) => number, prefere: number): number => {
    let best: number | null = null;
    for (let i = 0; i <= 400; i++) {
      const t = de + ((a - de) * i) / 400;
      if (visible(t) && (best === null || cout(t) < cout(best))) best = t;
    }
    if (best !== null) return best;
    // Nothing visible in the range: the visible angle nearest the preferred one, else the preferred one.
    for (let d = 0; d <= Math.PI; d += Math.PI / 400) {
      if (visible(prefere + d)) return prefere + d;
      if (visible(prefere - d)) return prefere - d;
    }
    return prefere;
  };
  const PI = Math.PI;
  return {
    haut: chercher(-PI / 2, 0.3 * PI, (t) => Math.sin(t) + 0.15 * Math.abs(t + 0.43 * PI), -0.43 * PI),
    bas: chercher(0.3 * PI, 1.25 * PI, (t) => Math.cos(t) + 0.15 * Math.abs(t - 0.83 * PI), 0.83 * PI),
  };
}

/** The wheel's angle after a frame of rotation: 60 degrees a second, the frame time capped at 0.06 s. */
export function tourner(angle: number, sens: 1 | -1, secondes: number): number {
  return (((angle + sens * 60 * Math.min(secondes, 0.06)) % 360) + 360) % 360;
}
