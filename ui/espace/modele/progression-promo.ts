// The promotion view of "Progression": which competencies of the semester the saved sheets cover
// (for the teachers chosen), each one's state, and the spread of the students' latest levels.
import { anneeOf, anneeScolaire, isoToday } from './calendrier';
import { arrondi, echelleRef, niveauRef } from './niveaux-reference';
import { clesParCodeDe, enteteBloc, fichesDePromo, parDate, titreDe, trierBlocs } from './progression-fiches';
import type { EtatProg } from './progression';
import { affectDe, enseignantsDe, promoEcs } from './repartition';
import { compsFor } from './referentiel';
import { ST_RANK, statutOf } from './statuts';
import type { Enseignant, Espace, Fiche, Promotion } from './types';
import { estObjet, objets, texte, textes } from './valeurs';

type Contexte = Pick<Espace, 'DATA' | 'promos' | 'MOD' | 'ECH' | 'fiches' | 'REF'>;

const s = (n: number) => (n > 1 ? 's' : '');

export type EtatComp = 'ok' | 'part' | 'prevue' | 'autre' | 'todo';

export const ETAT_COMP_LBL: Readonly<Record<EtatComp, string>> = {
  ok: 'Évaluée',
  part: 'En cours',
  prevue: 'Prévue, pas encore évaluée',
  autre: 'Vue à un autre semestre',
  todo: 'À évaluer',
};

export interface LigneComp {
  code: string;
  libelle: string;
  bloc: string;
  ecs: string;
  etat: EtatComp;
  /** The sheets of the semester (title, date), else the others covering it (semester · title). */
  inSem: { id: string; titre: string; date: string }[];
  ailleurs: { id: string; sem: string; titre: string }[];
  done: number;
  /** Students per reference level. */
  repartition: number[];
}

export interface VuePromo {
  enseignants: Enseignant[];
  /** A teacher selector is offered (the user is not in the assignment). */
  selecteur: boolean;
  /** The teachers the view is restricted to (empty: no restriction). */
  restreint: Enseignant[];
  attendues: number;
  couvertes: number;
  pct: number;
  resume: string;
  eleves: number;
  fichesSem: number;
  aEvaluer: number;
  blocs: { num: string; titre: string; lignes: LigneComp[] }[];
  vide: boolean;
}

/** The school year in which the promotion was in the semester's year. */
export function asDuSemestre(p: Promotion, sem: string): string {
  const a = anneeOf(sem);
  return `${p.debut + a - 1}-${p.debut + a}`;
}

export function vuePromo(E: Contexte, st: EtatProg, p: Promotion, sem: string, today: string = isoToday()): VuePromo {
  const d = E.DATA;
  const ref = echelleRef(E);
  const fs = fichesDePromo(E, p);
  const asSem = asDuSemestre(p, sem);
  let affect = affectDe(d, asSem, p.id);
  if (!Object.keys(affect).length) affect = affectDe(d, anneeScolaire(today), p.id);
  const presents = new Set(Object.keys(affect).flatMap((ec) => enseignantsDe(d, affect, ec).map((t) => t.id)));
  const enseignants = objets<Enseignant>(d.enseignants).filter((t) => presents.has(t.id));
  const moi = texte(d.moi);
  const moiPresent = !!moi && presents.has(moi);
  // A chosen teacher no longer in this semester's assignment restricts nothing: the selector shows "Tous".
  const restreint = moiPresent ? enseignants.filter((t) => t.id === moi) : enseignants.filter((t) => (st.t ?? []).includes(t.id));

  let comps = compsFor(E.REF, sem);
  if (restreint.length) {
    const ids = new Set(restreint.map((t) => t.id));
    const codes = new Set(promoEcs(d, p, asSem).filter((ec) => textes(affect[ec.id]).some((id) => ids.has(id))).map((ec) => ec.code));
    comps = comps.filter((c) => c.ecs.some((e) => e.sem === sem && codes.has(e.ec)));
  }

  const eleves = objets(p.liste).map((e) => texte(e.id)).filter(Boolean);
  const dansPromo = new Set(eleves);
  // Each sheet read once: its line keys per competency code; the semester's sheets in date order.
  const clesParCode = new Map(fs.map((f) => [f, clesParCodeDe(f)] as const));
  const fsSemDates = parDate(fs.filter((f) => f.semestre === sem), (x) => texte(x.date));
  const evaluee = new Map<Fiche, boolean>();
  const estEvaluee = (f: Fiche) => {
    let v = evaluee.get(f);
    if (v === undefined) evaluee.set(f, (v = ST_RANK[statutOf(E, f, today)] >= 3));
    return v;
  };
  const lignes: LigneComp[] = comps.map((c) => {
    const cover = fs.filter((f) => clesParCode.get(f)!.has(c.code));
    const inSem = cover.filter((f) => f.semestre === sem);
    const dernier = new Map<string, number>();
    for (const f of fsSemDates) {
      const cles = clesParCode.get(f)!.get(c.code);
      if (!cles || !estObjet(f.res)) continue;
      for (const cle of cles) {
        for (const id of Object.keys(f.res)) {
          const v = niveauRef(f, f.res[id], cle, ref);
          if (v !== undefined) dernier.set(id, v);
        }
      }
    }
    const repartition = new Array<number>(ref.NL).fill(0);
    let done = 0;
    for (const id of eleves) {
      const v = dernier.get(id);
      if (v === undefined || !dansPromo.has(id)) continue;
      done++;
      repartition[v]!++;
    }
    let etat: EtatComp;
    if (!inSem.length) etat = cover.length ? 'autre' : 'todo';
    else if (!inSem.some(estEvaluee)) etat = 'prevue';
    else etat = !E.MOD.eleves || (eleves.length > 0 && done === eleves.length) ? 'ok' : 'part';
    return {
      code: c.code,
      libelle: texte(c.libelle).trim() || c.code,
      bloc: texte(c.bloc),
      ecs: [...new Set(c.ecs.filter((e) => e.sem === sem).map((e) => e.nom))].join(', '),
      etat,
      inSem: inSem.map((f) => ({ id: f.id, titre: titreDe(f), date: texte(f.date) })),
      ailleurs: inSem.length ? [] : cover.map((f) => ({ id: f.id, sem: texte(f.semestre), titre: titreDe(f) })),
      done,
      repartition,
    };
  });
  const couvertes = lignes.filter((l) => l.inSem.length).length;
  const retenues = lignes.filter((l) => st.f === 'tout' || (st.f === 'todo' ? !l.inSem.length : l.inSem.length > 0));
  const blocs = trierBlocs(retenues.map((l) => l.bloc)).map((num) => {
    const du = retenues.filter((l) => l.bloc === num);
    return { num, titre: enteteBloc(E.REF, num), lignes: [...du.filter((l) => !l.inSem.length), ...du.filter((l) => l.inSem.length)] };
  });
  const attendues = lignes.length;
  let resume = `${couvertes} / ${attendues} compétences du ${sem} évaluées`;
  if (restreint.length) resume += ` — dans les EC de ${restreint.map((t) => texte(t.nom).trim()).join(', ')}`;
  return {
    enseignants,
    selecteur: !moiPresent,
    restreint,
    attendues,
    couvertes,
    // Nothing expected is nothing covered: 0 %, never a division by zero.
    pct: attendues ? arrondi((couvertes / attendues) * 100) : 0,
    resume,
    eleves: eleves.length,
    fichesSem: fs.filter((f) => f.semestre === sem).length,
    aEvaluer: attendues - couvertes,
    blocs,
    vide: retenues.length === 0,
  };
}

/** The line under the summary: the promotion, its students, its sheets of the semester, what is left. */
export function lignePromo(v: VuePromo, nom: string, sem: string, eleves: boolean): { debut: string; aEvaluer: number | null } {
  const parts = [nom];
  if (eleves) parts.push(`${v.eleves} élève${s(v.eleves)}`);
  parts.push(`${v.fichesSem} évaluation${s(v.fichesSem)} au ${sem}`);
  return { debut: parts.join(' · '), aEvaluer: v.aEvaluer > 0 ? v.aEvaluer : null };
}

/** The tooltip of a distribution bar: each label and its count (students without level are the bar's grey rest). */
export function titreRepartition(LV: readonly string[], repartition: readonly number[]): string {
  return LV.map((l, i) => `${l} : ${repartition[i] ?? 0}`).join(' · ');
}

export const AIDE_PROMO =
  'Pour une promotion en cours et un semestre : les compétences que le référentiel rattache à ce semestre, et ce que tes évaluations enregistrées en couvrent déjà. Une compétence est « évaluée » dès qu\'une évaluation du semestre la contient, « en cours » tant que tous les élèves n\'ont pas de niveau saisi. La répartition donne le dernier niveau de chaque élève.';

export const RIEN_A_AFFICHER = 'Rien à afficher pour ce filtre.';
