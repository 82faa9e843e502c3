// The student view of "Progression": his evaluations of the semester against his class, the
// trajectory of each competency up to the semester on the reference scale, its DN MADE stage, and
// his position in the class.
import { anneeOf, isoToday, SEMS } from './calendrier';
import { studentsOf } from './eleves-fiche';
import { arrondi, echelleRef, niveauRef, type EchelleRef } from './niveaux-reference';
import { codesParCle, dateOf, enteteBloc, fichesDePromo, parDate, resDe, titreDe, trierBlocs } from './progression-fiches';
import type { EtatProg } from './progression';
import { estOf } from './resultats';
import { niveauSaisi, saisieZelmo } from './statuts';
import type { Espace, Fiche, Promotion, RefComp, Referentiel } from './types';
import { objets, texte, vide } from './valeurs';

type Contexte = Pick<Espace, 'DATA' | 'promos' | 'MOD' | 'ECH' | 'fiches' | 'REF'>;

const s = (n: number) => (n > 1 ? 's' : '');

/** The label of a year's level in the framework, else Initié, Guidé, Autonome, else "Année " + year. */
export function dnPalier(REF: Pick<Referentiel, 'meta'>, annee: number): string {
  const n = objets(REF.meta?.niveaux).find((x) => Number(x.annee) === annee);
  const label = texte(n?.label).trim();
  if (label) return label;
  return ['Initié', 'Guidé', 'Autonome'][annee - 1] ?? `Année ${annee}`;
}

export type EtatEval = 'disp' | 'nr' | 'ok' | 'part' | 'miss' | 'wait';

export const ETAT_EVAL_LBL: Readonly<Record<EtatEval, string>> = {
  ok: 'Évalué',
  part: 'Évaluation partielle',
  nr: 'Non rendu',
  disp: 'Dispensé',
  miss: 'Non évalué',
  wait: 'Pas encore évaluée',
};

export interface LigneEval {
  id: string;
  titre: string;
  dates: string;
  etat: EtatEval;
  faits: number;
  lignes: number;
  detail: string;
  promo: string;
}

export interface Indicateur { label: string; valeur: string; classe: string | null; signe: 'alerte' | 'bien' | null }

export interface Enregistrement { sem: string; niv: number; annee: number; date: string; fiche: string }

export interface LigneAcq {
  code: string;
  libelle: string;
  bloc: string;
  actuel: number;
  acquise: boolean;
  palier: number;
  trajectoire: Enregistrement[];
  fleches: string[];
  tendance: string;
  classe: { texte: string; position: string } | null;
  paliers: { annee: number; etat: 'atteint' | 'vu' | 'futur' | 'non'; label: string; titre: string }[];
}

export interface VueEleve {
  eleves: { id: string; nom: string }[];
  /** Empty promotion: the message, and nothing else. */
  vide: string | null;
  el: { id: string; nom: string } | null;
  position: number;
  evals: LigneEval[];
  resume: string;
  complete: number;
  pct: number;
  retards: { texte: string; gras: boolean }[] | null;
  retardVide: string;
  indicateurs: Indicateur[];
  acquises: number;
  entete: string;
  blocs: { num: string; titre: string; lignes: LigneAcq[] }[];
}

function jourMois(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${m[3]}/${m[2]}` : iso;
}

const UNE_DECIMALE = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/** One decimal, French format ("1,5"). */
export function uneDecimale(x: number): string {
  return UNE_DECIMALE.format(Math.round(x * 10) / 10);
}

/** Codes in natural order ("C2.10" after "C2.9"); one collator for all comparisons. */
const NATUREL = new Intl.Collator('fr', { numeric: true });

const rangSem = (sem: string) => (SEMS as readonly string[]).indexOf(sem);

/** The state of a student on a sheet, and his lines entered out of the sheet's. */
export function etatEval(
  E: Pick<Espace, 'DATA' | 'promos' | 'MOD'>, f: Fiche, id: string, z: { any: number } = saisieZelmo(E, f),
): { etat: EtatEval; faits: number; lignes: number } {
  const cles = [...codesParCle(f).keys()];
  const r = resDe(f, id);
  const faits = cles.filter((k) => niveauSaisi(r, k)).length;
  const est = estOf(r);
  const compte = est === 'nr' || est === 'disp' || faits > 0;
  const autres = z.any - (compte ? 1 : 0);
  let etat: EtatEval;
  if (est === 'nr') etat = 'nr';
  else if (est === 'disp') etat = 'disp';
  else if (cles.length && faits === cles.length) etat = 'ok';
  else if (faits > 0) etat = 'part';
  else etat = autres > 0 ? 'miss' : 'wait';
  return { etat, faits, lignes: cles.length };
}

/** The header's words when the default scale has one level. */
export function sansAcquisition(ref: Pick<EchelleRef, 'nom'>): string {
  return `acquisition non applicable : l'échelle par défaut${ref.nom ? ` « ${ref.nom} »` : ''} n'a qu'un niveau (Paramètres › Échelles d'évaluation)`;
}

const SANS_ACQUISITION_PALIER = 'évalué, acquisition non applicable avec une échelle d\'un seul niveau';

const FLECHE = (a: number, b: number) => (b > a ? '↗' : b < a ? '↘' : '→');

export function vueEleve(E: Contexte, st: EtatProg, p: Promotion, sem: string, today: string = isoToday()): VueEleve {
  const ref = echelleRef(E);
  const eleves = objets(p.liste).map((e) => ({ id: texte(e.id), nom: texte(e.nom) })).filter((e) => e.id);
  const base: VueEleve = {
    eleves, vide: null, el: null, position: 0, evals: [], resume: '', complete: 0, pct: 0, retards: null, retardVide: '',
    indicateurs: [], acquises: 0, entete: '', blocs: [],
  };
  if (!eleves.length) return { ...base, vide: `Aucun élève dans ${texte(p.nom)}. Ajoute-les dans Mon établissement › Promotions.` };
  const el = eleves.find((e) => e.id === st.el) ?? eleves[0]!;
  st.el = el.id;
  const fs = fichesDePromo(E, p).filter((f) => vide(f.annulee));
  // Each sheet's students, read once.
  const listes = new Map(fs.map((f) => [f, new Set(studentsOf(E, f).map((e) => e.id))] as const));
  const fsDe = (id: string) => fs.filter((f) => listes.get(f)!.has(id));
  const miennes = fsDe(el.id);

  // A. The semester's evaluations.
  const duSem = parDate(miennes.filter((f) => f.semestre === sem), dateOf);
  const evals: LigneEval[] = duSem.map((f) => {
    const z = saisieZelmo(E, f);
    const e = etatEval(E, f, el.id, z);
    const dates = [f.distribPrev ? `distribuée le ${jourMois(texte(f.distribPrev))}` : '', f.renduPrev ? ` · rendu le ${jourMois(texte(f.renduPrev))}` : '']
      .join('')
      .replace(/^ · /, '');
    return {
      id: f.id, titre: titreDe(f), dates, ...e,
      detail: e.etat === 'nr' || e.etat === 'disp' ? '—' : `${e.faits} / ${e.lignes} ligne${s(e.lignes)}`,
      promo: `Promo : ${z.full}/${z.tot} évalués`,
    };
  });
  const n = (k: EtatEval) => evals.filter((x) => x.etat === k).length;
  const complete = n('ok');
  const count = evals.length;
  const resume = `${complete} / ${count} évaluation${s(count)} du ${sem} complète${s(count)} pour cet élève`;
  const retards: { texte: string; gras: boolean }[] = [];
  if (n('part')) retards.push({ texte: `${n('part')} partielle${s(n('part'))}`, gras: false });
  if (n('nr')) retards.push({ texte: `${n('nr')} non rendu${s(n('nr'))}`, gras: true });
  if (n('disp')) retards.push({ texte: `${n('disp')} dispensé${n('disp') > 1 ? 'es' : 'e'}`, gras: false });
  if (n('miss')) retards.push({ texte: `${n('miss')} non évaluée${s(n('miss'))} alors que d'autres élèves l'ont été`, gras: true });
  if (n('wait')) retards.push({ texte: `${n('wait')} pas encore évaluée${s(n('wait'))} (pour personne)`, gras: false });
  const retardVide = count ? 'Rien en retard.' : `Aucune évaluation au ${sem} pour cet élève.`;

  // Hand-in indicators against the class average.
  const indicateurs: Indicateur[] = [];
  if (count) {
    const comptes = (id: string) => {
      const c = { rendu: 0, nr: 0, disp: 0, total: 0 };
      for (const f of fsDe(id)) {
        if (f.semestre !== sem) continue;
        c.total++;
        const est = estOf(resDe(f, id));
        if (est) c[est]++;
      }
      return c;
    };
    const tous = eleves.map((e) => comptes(e.id));
    const moi = comptes(el.id);
    const moyenne = (k: 'nr' | 'disp') => tous.reduce((a, c) => a + c[k], 0) / tous.length;
    const signe = (v: number, m: number) => (v >= m + 0.5 ? 'alerte' : v <= m - 0.5 ? 'bien' : null);
    indicateurs.push({ label: 'Rendus', valeur: `${moi.rendu} / ${moi.total}`, classe: null, signe: null });
    const mnr = moyenne('nr');
    indicateurs.push({ label: 'Non rendus', valeur: String(moi.nr), classe: `classe : ${uneDecimale(mnr)} en moyenne`, signe: signe(moi.nr, mnr) });
    const md = moyenne('disp');
    indicateurs.push({ label: `Dispensé${s(moi.disp)}`, valeur: String(moi.disp), classe: `classe : ${uneDecimale(md)} en moyenne`, signe: signe(moi.disp, md) });
  }

  // B. Acquisition up to the semester.
  const jusqua = rangSem(sem);
  const avant = (f: Fiche) => {
    const r = rangSem(texte(f.semestre));
    return r >= 0 && r <= jusqua;
  };
  const triees = parDate(fs.filter(avant), dateOf);
  // What a record takes from its sheet, read once per sheet.
  const lues = triees.map((f) => {
    const semF = texte(f.semestre);
    return { f, eleves: listes.get(f)!, lignes: [...codesParCle(f)], sem: semF, annee: anneeOf(semF), date: dateOf(f) };
  });
  // Each level a student has, in dateOf order: the code(s) of its line, and its sheet's reading.
  const parcourir = (id: string, sauterAbsents: boolean, voir: (codes: string[], v: number, x: (typeof lues)[number]) => void) => {
    for (const x of lues) {
      if (!x.eleves.has(id)) continue;
      const r = resDe(x.f, id);
      if (r === undefined) continue;
      if (sauterAbsents && ['nr', 'disp'].includes(estOf(r))) continue;
      for (const [cle, codes] of x.lignes) {
        const v = niveauRef(x.f, r, cle, ref);
        if (v !== undefined) voir(codes, v, x);
      }
    }
  };
  const miens = new Map<string, Enregistrement[]>();
  parcourir(el.id, false, (codes, v, x) => {
    const rec: Enregistrement = { sem: x.sem, niv: v, annee: x.annee, date: x.date, fiche: x.f.id };
    for (const code of codes) {
      const liste = miens.get(code);
      if (liste) liste.push(rec);
      else miens.set(code, [rec]);
    }
  });
  // The class: each student's latest level per competency, his "nr" and "disp" sheets left out.
  const classe = new Map<string, number[]>();
  for (const e of eleves) {
    const dernier = new Map<string, number>();
    parcourir(e.id, true, (codes, v) => {
      for (const code of codes) dernier.set(code, v);
    });
    for (const [code, niv] of dernier) {
      const liste = classe.get(code);
      if (liste) liste.push(niv);
      else classe.set(code, [niv]);
    }
  }
  const parCode = new Map<string, RefComp>();
  for (const c of E.REF.competences) if (!parCode.has(c.code)) parCode.set(c.code, c);
  const anneeSem = anneeOf(sem);
  const lignes: LigneAcq[] = [...miens].map(([code, traj]) => {
    const actuel = traj[traj.length - 1]!.niv;
    const atteints = traj.filter((r) => r.niv >= ref.thr).map((r) => r.annee);
    const palier = atteints.length ? Math.max(...atteints) : 0;
    const premier = traj[0]!.niv;
    const tendance = traj.length === 1
      ? '1 évaluation'
      : `${actuel > premier ? 'en progrès' : actuel < premier ? 'en recul' : 'stable'} sur ${traj.length} évaluations`;
    const niveauxClasse = classe.get(code) ?? [];
    let pos: LigneAcq['classe'] = null;
    // On a one-level scale every student stands at the same level: no position to give.
    if (ref.acquisition && niveauxClasse.length >= 2) {
      const moy = arrondi(niveauxClasse.reduce((a, b) => a + b, 0) / niveauxClasse.length);
      pos = {
        texte: `Classe : en moyenne « ${ref.LV[moy] ?? ''} » (${niveauxClasse.length} élèves)`,
        position: actuel > moy ? '▲ au-dessus' : actuel < moy ? '▼ en dessous' : '= dans la moyenne',
      };
    }
    const paliers = [1, 2, 3].map((annee) => {
      const deLAnnee = traj.filter((r) => r.annee === annee);
      const etat = deLAnnee.some((r) => r.niv >= ref.thr) ? 'atteint' : deLAnnee.length ? 'vu' : annee > anneeSem ? 'futur' : 'non';
      const mot = { atteint: 'atteint', vu: ref.acquisition ? 'évalué, maîtrise pas encore suffisante' : SANS_ACQUISITION_PALIER, futur: 'année à venir', non: 'pas encore évalué cette année' }[etat];
      const label = dnPalier(E.REF, annee);
      return { annee, etat, label, titre: `${label} (année ${annee}) : ${mot}` } as const;
    });
    const c = parCode.get(code);
    return {
      code, libelle: texte(c?.libelle).trim() || code, bloc: texte(c?.bloc), actuel, acquise: actuel >= ref.thr, palier,
      trajectoire: traj, fleches: traj.slice(1).map((r, i) => FLECHE(traj[i]!.niv, r.niv)), tendance, classe: pos, paliers,
    };
  });
  const blocs = trierBlocs(lignes.map((l) => l.bloc)).map((num) => ({
    num, titre: enteteBloc(E.REF, num), lignes: lignes.filter((l) => l.bloc === num).sort((a, b) => NATUREL.compare(a.code, b.code)),
  }));
  const acquises = lignes.filter((l) => l.acquise).length;
  let entete: string;
  if (ref.acquisition) {
    entete = `${acquises} / ${lignes.length} acquises (dernier niveau ≥ « ${ref.LV[ref.thr]} »), jusqu'au ${sem}`;
    if (E.MOD.dn) {
      entete += ` · niveaux DN MADE : ${[1, 2, 3].map((a) => `${lignes.filter((l) => l.palier === a).length} ${dnPalier(E.REF, a)}`).join(', ')}`;
    }
  } else {
    // A single level cannot tell acquired from not: saying "n / n acquises" would be untrue.
    const n = lignes.length;
    entete = `${n} compétence${s(n)} évaluée${s(n)} jusqu'au ${sem} · ${sansAcquisition(ref)}`;
  }
  return {
    ...base, el, position: eleves.indexOf(el) + 1, evals, resume, complete, pct: count ? arrondi((complete / count) * 100) : 0,
    retards: retards.length ? retards : null, retardVide, indicateurs, acquises, entete, blocs,
  };
}

export const PAS_DE_NIVEAU = 'Pas encore de niveau saisi pour cet élève.';

export function aideEleve(dn: boolean): string {
  const debut = 'Pour un élève : les évaluations du semestre et ce qu\'il y a obtenu, comparé au reste de la promotion — « Non évalué » signale une évaluation où les autres élèves ont déjà été saisis mais pas lui. « Non rendu » et « Dispensé » se renseignent dans l\'évaluation elle-même (étape Élèves) et comptent comme traités. En dessous, toutes les compétences sur lesquelles il a été évalué jusqu\'à ce semestre, avec l\'évolution de son niveau de maîtrise d\'une évaluation à l\'autre';
  return dn
    ? `${debut} et sa progression dans les niveaux DN MADE : Initié (année 1) → Guidé (année 2) → Autonome (année 3), chaque niveau étant atteint dès qu'il est évalué avec une maîtrise suffisante dans l'année correspondante.`
    : `${debut}.`;
}

