// Step 2 "Compétences": which competencies of the semester are shown (the frame of the ECs chosen
// at step 1, `cadrePick`), the text filter, the progress of the sheet's promotions on each one in
// the other saved sheets (`pickProgress`), the blocks, ticking and the counts.
import { trierSems } from './calendrier';
import { ecNum } from './codes-ec';
import { promoElevesOf, promosDeFiche, promosNommees } from './eleves-fiche';
import { classesDisp } from './etablissement';
import { ecsAffectes } from './etape-evaluation';
import { cleanOps, itemEcs } from './fiche';
import { cleDeCode } from './formulation';
import { anneeScolaireFiche } from './semestre-fiche';
import { lireIso } from '../../socle/dates';
import { niveauSaisi, statutOf, ST_LBL, ST_RANK, type Statut } from './statuts';
import { blocName, compsFor } from './referentiel';
import type { Espace, Fiche, RefComp, Referentiel } from './types';
import { estObjet, normaliser, texte, textes } from './valeurs';

const s = (n: number) => (n > 1 ? 's' : '');

export interface CadrePick {
  /** The competencies in the frame (before the text and progress filters). */
  comps: RefComp[];
  /** The EC codes of reference: those chosen at step 1, else those of the service assignment. */
  codes: string[];
  /** The competencies of the semester, and those the chosen codes carry. */
  total: number;
  selection: number;
  /** The line above the list and its link (which toggles `ui.allComps`). */
  ligne: string;
  lien: string | null;
}

/**
 * The frame of step 2: with codes of reference (and unless every competency was asked for), the
 * competencies of the semester carried by one of those codes; otherwise all those of the
 * semester. Competencies already ticked are always shown, even outside the semester.
 */
export function cadrePick(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, ref: Referentiel, tous: boolean): CadrePick {
  const sem = f.semestre;
  const restriction = ecsAffectes(E, f);
  const codes = textes(f.ecCodes).length
    ? textes(f.ecCodes)
    : [...(restriction?.codes ?? [])].sort((a, b) => ecNum(a) - ecNum(b));
  const duSemestre = compsFor(ref, sem);
  const choisis = new Set(f.items.map((it) => it.code));
  const portees = duSemestre.filter((c) => choisis.has(c.code) || c.ecs.some((e) => e.sem === sem && codes.includes(e.ec)));
  const base = codes.length && !tous ? portees : duSemestre;
  const hors = ref.competences.filter((c) => choisis.has(c.code) && !base.includes(c));
  const comps = [...base, ...hors];
  const N = duSemestre.length;
  const n = portees.length;
  let ligne: string;
  let lien: string | null = null;
  if (!codes.length) {
    ligne = `Les ${N} compétences du ${sem} — choisis des unités ou des enseignements à l'étape 1 pour n'en voir que la part concernée.`;
  } else if (tous) {
    ligne = `Les ${N} compétences du semestre`;
    lien = `revenir aux ${n} de la sélection`;
  } else {
    const k = codes.length;
    const nu = textes(f.ues).length;
    ligne = `${n} compétence${s(n)} portée${s(n)} par ${k === 1 ? "l'enseignement" : `les ${k} enseignements`} choisi${s(k)} à l'étape 1`;
    if (nu) ligne += ` (${nu} ${nu > 1 ? "unités d'enseignement" : "unité d'enseignement"})`;
    lien = `voir les ${N} du semestre`;
  }
  return { comps, codes, total: N, selection: n, ligne, lien };
}

/** The text filter: the normalised query occurs in code, wording and block name. */
export function filtreTexte(q: string, c: RefComp, ref: Pick<Referentiel, 'blocs'>): boolean {
  const cle = normaliser(q);
  if (!cle) return true;
  return normaliser(`${c.code} ${c.libelle} ${blocName(ref as Referentiel, c.bloc)}`).includes(cle);
}

export type EtatProgres = 'todo' | 'autre' | 'prevue' | 'part' | 'ok';

export interface Progres {
  etat: EtatProgres;
  pastille: string;
  /** The sheets of this semester covering it: title and date. */
  feuilles: { titre: string; date: string }[];
}

/** "2025-10-14" → "14/10/2025". */
export function dateCourte(iso: string): string {
  const d = lireIso(iso);
  const deux = (n: number) => String(n).padStart(2, '0');
  return d ? `${deux(d.jour)}/${deux(d.mois)}/${d.annee}` : iso;
}

export interface ProgresPromos {
  parCode: Map<string, Progres>;
  promotions: string;
}

/**
 * The progress of the sheet's promotions on each competency of the semester, from the other saved
 * sheets naming one of them. Null when the sheet has no promotion.
 */
export function pickProgress(E: Pick<Espace, 'DATA' | 'promos' | 'MOD' | 'fiches'>, f: Fiche, ref: Referentiel, t?: string): ProgresPromos | null {
  const noms = new Set(textes(f.classes).map((c) => c.trim()).filter(Boolean));
  if (!noms.size) return null;
  const ids = new Set(promosDeFiche(E, f).map((p) => p.id));
  if (f.promoId) ids.add(f.promoId);
  // Names of no promotion (a free group) are matched as names; promotions by what each sheet resolves to.
  const libres = new Set([...noms].filter((n) => !E.promos.some((p) => p.nom === n)));
  const eleves = promoElevesOf(E, f).map(({ eleve }) => texte(eleve.id));
  const autres = E.fiches.filter(
    (x) => x.id !== f.id && (textes(x.classes).some((c) => libres.has(c.trim())) || (!!x.promoId && ids.has(x.promoId))
      || promosNommees(E.promos, x).some((p) => ids.has(p.id))),
  );
  const statuts = new Map<Fiche, Statut>();
  const statut = (x: Fiche) => {
    let st = statuts.get(x);
    if (!st) statuts.set(x, (st = statutOf(E, x, t)));
    return st;
  };
  const sem = f.semestre;
  const parCode = new Map<string, Progres>();
  for (const c of compsFor(ref, sem)) {
    const cover = autres.filter((x) => Array.isArray(x.items) && x.items.some((it) => it?.code === c.code));
    const inSem = cover.filter((x) => x.semestre === sem);
    const feuilles = inSem.map((x) => ({ titre: texte(x.titre).trim() || 'Sans titre', date: texte(x.date) }));
    let p: Progres;
    if (!cover.length) p = { etat: 'todo', pastille: 'À évaluer', feuilles };
    else if (!inSem.length) p = { etat: 'autre', pastille: `Vue au ${trierSems(cover.map((x) => x.semestre)).join(', ')}`, feuilles };
    else if (!inSem.some((x) => ST_RANK[statut(x)] >= 3)) {
      p = { etat: 'prevue', pastille: `Prévue · ${ST_LBL[statut(inSem[0]!)].toLowerCase()}`, feuilles };
    } else {
      const faits = eleves.filter((id) => inSem.some((x) => {
        const cle = cleDeCode(x, c.code);
        return !!cle && estObjet(x.res) && niveauSaisi(x.res[id], cle);
      })).length;
      p = E.MOD.eleves && eleves.length && faits < eleves.length
        ? { etat: 'part', pastille: `En cours · ${faits}/${eleves.length}`, feuilles }
        : { etat: 'ok', pastille: 'Évaluée', feuilles };
    }
    parCode.set(c.code, p);
  }
  return { parCode, promotions: classesDisp(E.DATA, E.promos, f, anneeScolaireFiche(f)) };
}

/** Covered in this semester by another sheet ("Déjà évaluées"), or not ("À évaluer"). */
export function couverteAuSemestre(p: Progres | undefined): boolean {
  return !!p && p.etat !== 'todo' && p.etat !== 'autre';
}

/** Step 2's progress filter: every competency, those left to evaluate, those already evaluated. */
export type FiltreProgres = 'tout' | 'todo' | 'fait';

export function passeFiltreProgres(pf: FiltreProgres, p: Progres | undefined): boolean {
  if (pf === 'tout' || !p) return pf === 'tout';
  return pf === 'fait' ? couverteAuSemestre(p) : !couverteAuSemestre(p);
}

/** The progress bar's figures over the competencies shown. */
export function barreProgres(prog: ProgresPromos, comps: readonly RefComp[]): { couvertes: number; montrees: number; aEvaluer: number } {
  const duSem = comps.filter((c) => prog.parCode.has(c.code));
  const couvertes = duSem.filter((c) => couverteAuSemestre(prog.parCode.get(c.code))).length;
  return { couvertes, montrees: duSem.length, aEvaluer: duSem.length - couvertes };
}

/** The competencies shown, by block in numeric order (then by code). */
export function parBloc(comps: readonly RefComp[], ref: Referentiel): { num: string; nom: string; comps: RefComp[] }[] {
  const blocs = new Map<string, RefComp[]>();
  for (const c of comps) blocs.set(c.bloc, [...(blocs.get(c.bloc) ?? []), c]);
  const rang = (num: string) => (/^\d+$/.test(num.trim()) ? Number(num) : 9999);
  return [...blocs]
    .sort(([a], [b]) => rang(a) - rang(b) || a.localeCompare(b))
    .map(([num, liste]) => ({ num, nom: blocName(ref, num), comps: [...liste].sort((x, y) => ecNum(x.code) - ecNum(y.code)) }));
}

/** Ticking appends the competency's item; unticking removes it (its grouping is restored or dissolved). */
export function toggleComp(f: Fiche, code: string, ref: Referentiel): boolean {
  const i = f.items.findIndex((it) => it.code === code);
  if (i >= 0) {
    f.items.splice(i, 1);
    cleanOps(f);
    return false;
  }
  const comp = ref.competences.find((c) => c.code === code);
  f.items.push({ code, ecs: itemEcs(comp, f.semestre, textes(f.ecCodes)), critere: '', coef: 1, op: '', libelle: '', livrables: [] });
  return true;
}

/** "Tout décocher": no item, no grouping. */
export function toutDecocher(f: Fiche): void {
  f.items = [];
  f.ops = [];
}

/** The step's summary in the stepper. */
export function resumeCompetences(f: Fiche, ref: Referentiel): string {
  const n = f.items.length;
  if (!n) return 'aucune compétence cochée';
  return `${n} retenue${s(n)} sur ${compsFor(ref, f.semestre).length} au ${f.semestre}`;
}
