// The mind-map, free of any DOM: its model (`chainModel`: five columns linked neighbour to
// neighbour from a pivot), the layout of its columns and the curves between them (`chainBind`), the
// chain of links lit from a hovered node, and the locked column's vertical wheel (`pivotWheel`):
// browsing, choosing and filtering its items.
import { anneeOf, SEMS } from './calendrier';
import { ecCodeAt, ecCodesList, ecNum, ecOrd } from './codes-ec';
import { anneeCode } from './etablissement';
import { filtComps, filtEcs, filtUes, GRIS, hueOf, norm, wrapN, type Annees, type RefFilter } from './explorateur';
import type { Referentiel, Vue } from './types';

// ——— The model ———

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

// ——— The layout ———

export const CHAINE = { colonne: 172, verrouillee: 238, ecart: 30, marge: 10, haut: 44, vertical: 11 } as const;

/** A node's height: 13 for a code line, 12.5 per text line, 13 for a subtitle, 14 of padding; 34 at least. */
export function hauteurNoeud(n: Pick<NoeudChaine, 'code' | 'lignes' | 'sous'>): number {
  return Math.max(34, (n.code ? 13 : 0) + 12.5 * n.lignes.length + (n.sous ? 13 : 0) + 14);
}

/** The lines of the pivot's full label in the wheel: 24 characters when it has a code, else 31; 30 lines at most. */
export function lignesPivot(n: Pick<NoeudChaine, 'code' | 'complet'>): string[] {
  return wrapN(n.complet, n.code ? 24 : 31, 30, false);
}

/** The wheel's height: max(236, 17 × L + 162), L being the pivot's full label's line count. */
export function hauteurRoue(n: Pick<NoeudChaine, 'code' | 'complet'>): number {
  return Math.max(236, 17 * lignesPivot(n).length + 162);
}

export interface Place { x: number; y: number; w: number; h: number }
export interface TraceLien { de: string; a: string; d: string; couleur: string }
export interface DispositionChaine {
  largeur: number;
  hauteur: number;
  colonnes: { x: number; w: number }[];
  /** Each node's box, by `cleNoeud`; the pivot's is the wheel's. */
  places: Map<string, Place>;
  liens: TraceLien[];
}

/**
 * `chainBind`: columns 172 wide (the locked one 238), 30 apart, 10 from the sides. The tallest
 * non-locked column is stacked from the top; then each column to its right and to its left in turn
 * places every node centred on the mean height of its linked nodes in the column beside it already
 * placed, never closer than the gap to the node above. Links are cubic curves from a node's right
 * edge to the linked node's left edge, control points at mid-distance, in the right-hand node's
 * colour (the left-hand one's when the right is the pivot).
 */
export function chainBind(m: ModeleChaine): DispositionChaine {
  const verrou = COLONNES_CHAINE.findIndex((k) => k.kind === m.pivot.kind);
  const colonnes: { x: number; w: number }[] = [];
  let x = CHAINE.marge;
  for (let i = 0; i < COLONNES_CHAINE.length; i++) {
    const w = i === verrou ? CHAINE.verrouillee : CHAINE.colonne;
    colonnes.push({ x, w });
    x += w + CHAINE.ecart;
  }
  const hauteur = (n: NoeudChaine) => (n === m.pivot ? hauteurRoue(n) : hauteurNoeud(n));
  const places = new Map<string, Place>();
  const total = (i: number) => m.colonnes[i]!.noeuds.reduce((t, n) => t + hauteur(n) + CHAINE.vertical, 0);
  let grande = -1;
  for (let i = 0; i < m.colonnes.length; i++) if (i !== verrou && (grande < 0 || total(i) > total(grande))) grande = i;
  // Stacks the tallest column from the top.
  let y = CHAINE.haut;
  for (const n of m.colonnes[grande]!.noeuds) {
    places.set(cleNoeud(n), { x: colonnes[grande]!.x, y, w: colonnes[grande]!.w, h: hauteur(n) });
    y += hauteur(n) + CHAINE.vertical;
  }
  const voisins = (n: NoeudChaine, j: number) => {
    const cles = new Set(m.colonnes[j]!.noeuds.map(cleNoeud));
    return m.liens.flatMap((l) => (l.de === n && cles.has(cleNoeud(l.a)) ? [l.a] : l.a === n && cles.has(cleNoeud(l.de)) ? [l.de] : []));
  };
  const ordre: number[] = [];
  for (let d = 1; d < m.colonnes.length; d++) {
    if (grande + d < m.colonnes.length) ordre.push(grande + d);
    if (grande - d >= 0) ordre.push(grande - d);
  }
  for (const i of ordre) {
    const j = i > grande ? i - 1 : i + 1;
    let bas = CHAINE.haut - CHAINE.vertical;
    for (const n of m.colonnes[i]!.noeuds) {
      const h = hauteur(n);
      const centres = voisins(n, j).map((v) => places.get(cleNoeud(v))!).map((p) => p.y + p.h / 2);
      const voulu = centres.length ? centres.reduce((a, b) => a + b, 0) / centres.length - h / 2 : bas + CHAINE.vertical;
      const yn = Math.max(voulu, bas + CHAINE.vertical, CHAINE.haut);
      places.set(cleNoeud(n), { x: colonnes[i]!.x, y: yn, w: colonnes[i]!.w, h });
      bas = yn + h;
    }
  }
  const liens = m.liens.map((l: LienChaine) => {
    const p = places.get(cleNoeud(l.de))!;
    const q = places.get(cleNoeud(l.a))!;
    const x1 = p.x + p.w;
    const y1 = p.y + p.h / 2;
    const x2 = q.x;
    const y2 = q.y + q.h / 2;
    const xm = (x1 + x2) / 2;
    const f = (v: number) => v.toFixed(1);
    return {
      de: cleNoeud(l.de), a: cleNoeud(l.a), couleur: l.a === m.pivot ? l.de.couleur : l.a.couleur,
      d: `M ${f(x1)} ${f(y1)} C ${f(xm)} ${f(y1)} ${f(xm)} ${f(y2)} ${f(x2)} ${f(y2)}`,
    };
  });
  let fond = 0;
  for (const p of places.values()) fond = Math.max(fond, p.y + p.h);
  return { largeur: x - CHAINE.ecart + CHAINE.marge, hauteur: fond + CHAINE.vertical, colonnes, places, liens };
}

/**
 * The chain lit from a hovered node: its links followed upstream (leftwards only) and downstream
 * (rightwards only), with every node they reach.
 */
export function chaineAllumee(liens: readonly { de: string; a: string }[], cle: string): { noeuds: Set<string>; liens: Set<number> } {
  const noeuds = new Set([cle]);
  const allumes = new Set<number>();
  for (const sens of ['gauche', 'droite'] as const) {
    let front = [cle];
    while (front.length) {
      const suivant: string[] = [];
      liens.forEach((l, k) => {
        const [depuis, vers] = sens === 'droite' ? [l.de, l.a] : [l.a, l.de];
        if (front.includes(depuis) && !allumes.has(k)) {
          allumes.add(k);
          if (!noeuds.has(vers)) suivant.push(vers);
          noeuds.add(vers);
        }
      });
      front = suivant;
    }
  }
  return { noeuds, liens: allumes };
}

// ——— The locked column's wheel ———

export interface EtatRoue {
  /** Index of the pivot among the items, and of the browsed item. */
  pivot: number;
  curseur: number;
  /** Scroll accumulated (bounded to ±120) and when the wheel last stepped (ms). */
  cumul: number;
  dernierPas: number;
  /** Characters typed to filter the items. */
  filtre: string;
}

export function roueAuRepos(items: readonly NoeudChaine[], pivot: NoeudChaine): EtatRoue {
  const i = Math.max(0, items.findIndex((n) => n.kind === pivot.kind && n.id === pivot.id));
  return { pivot: i, curseur: i, cumul: 0, dernierPas: -Infinity, filtre: '' };
}

/** The items the filter keeps (`norm` of code and label), by index; all of them without a filter. */
export function itemsFiltres(items: readonly NoeudChaine[], filtre: string): number[] {
  const q = norm(filtre);
  return items.flatMap((n, i) => (!q || norm(`${n.code} ${n.complet}`).includes(q) ? [i] : []));
}

/** Moves the browsed item by `pas` among the items the filter keeps, stopping at the ends. */
function pas(items: readonly NoeudChaine[], e: EtatRoue, n: number): EtatRoue {
  const gardes = itemsFiltres(items, e.filtre);
  if (!gardes.length) return e;
  const k = gardes.indexOf(e.curseur);
  const cible = k < 0 ? (n > 0 ? 0 : gardes.length - 1) : Math.max(0, Math.min(gardes.length - 1, k + n));
  return { ...e, curseur: gardes[cible]! };
}

/** A mouse-wheel move: the amount accumulates (±120 at most) and steps one item at 40, 90 ms after the last step. */
export function roueMolette(items: readonly NoeudChaine[], e: EtatRoue, deltaY: number, maintenant: number): EtatRoue {
  const cumul = Math.max(-120, Math.min(120, e.cumul + deltaY));
  if (Math.abs(cumul) < 40 || maintenant - e.dernierPas < 90) return { ...e, cumul };
  return { ...pas(items, e, Math.sign(cumul)), cumul: 0, dernierPas: maintenant };
}

export type ReponseRoue = { etat: EtatRoue; choix?: NoeudChaine; geree: boolean };

/**
 * A key in the wheel: arrows step one, Page Up/Down five, Enter chooses the browsed item, Escape
 * returns to the pivot, a printable character filters, Backspace unfilters.
 */
export function roueTouche(items: readonly NoeudChaine[], e: EtatRoue, touche: string): ReponseRoue {
  const n = { ArrowDown: 1, ArrowUp: -1, PageDown: 5, PageUp: -5 }[touche];
  if (n) return { etat: pas(items, e, n), geree: true };
  if (touche === 'Enter') {
    const choix = itemsFiltres(items, e.filtre).includes(e.curseur) ? items[e.curseur] : undefined;
    return { etat: e, choix, geree: true };
  }
  if (touche === 'Escape') {
    const repos = e.curseur === e.pivot && !e.filtre;
    return { etat: { ...e, curseur: e.pivot, filtre: '', cumul: 0 }, geree: !repos };
  }
  if (touche === 'Backspace' && e.filtre) return { etat: filtrer(items, e, [...e.filtre].slice(0, -1).join('')), geree: true };
  if ([...touche].length === 1 && touche.trim()) return { etat: filtrer(items, e, e.filtre + touche), geree: true };
  return { etat: e, geree: false };
}

/** With a filter, the browsed item becomes the first one it keeps (unless the browsed one still matches). */
function filtrer(items: readonly NoeudChaine[], e: EtatRoue, filtre: string): EtatRoue {
  const gardes = itemsFiltres(items, filtre);
  const curseur = gardes.includes(e.curseur) ? e.curseur : (gardes[0] ?? e.curseur);
  return { ...e, filtre, curseur: filtre ? curseur : e.pivot };
}

/** The line under the wheel. */
export function roueAide(items: readonly NoeudChaine[], e: EtatRoue): string {
  if (e.filtre) return `filtre : ${e.filtre}${itemsFiltres(items, e.filtre).length ? ' · Entrée pour choisir' : ' · rien'}`;
  return e.curseur === e.pivot ? 'molette ou flèches pour en changer' : 'clic ou Entrée pour choisir';
}

export interface ItemRoue { indice: number; d: number; y: number; echelle: number; opacite: number }

/**
 * The wheel's visible items: at rest on the pivot only the pivot; while browsing, up to 6 items on
 * each side of the browsed one, the d-th tilted by 14 degrees × d on a radius of 110, its size
 * divided by the depth factor (700 − 110 cos a) ÷ 700 relative to the browsed item's, its opacity
 * max(0, 1 − |d| ÷ 7.1).
 */
export function roueVisibles(items: readonly NoeudChaine[], e: EtatRoue): ItemRoue[] {
  if (e.curseur === e.pivot && !e.filtre) return [{ indice: e.pivot, d: 0, y: 0, echelle: 1, opacite: 1 }];
  const gardes = itemsFiltres(items, e.filtre);
  const k = gardes.indexOf(e.curseur);
  if (k < 0) return [];
  const profondeur = (a: number) => (700 - 110 * Math.cos(a)) / 700;
  return gardes.flatMap((indice, j) => {
    const d = j - k;
    if (Math.abs(d) > 6) return [];
    const a = (d * 14 * Math.PI) / 180;
    return [{ indice, d, y: 110 * Math.sin(a), echelle: profondeur(0) / profondeur(a), opacite: Math.max(0, 1 - Math.abs(d) / 7.1) }];
  });
}
