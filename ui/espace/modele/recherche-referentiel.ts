// The explorer's search over the framework, free of any DOM: which (competency, link) pairs a query
// and the filters keep (`refPairs`), their grouping (`groupPairs`), and the marking of a match.
import { anneeOf, SEMS, trierSems } from './calendrier';
import { ecNum } from './codes-ec';
import { norm, refFilter, squash, tidy, type RefFilter } from './explorateur';
import type { RefComp, RefEntree, Referentiel, Vue } from './types';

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
