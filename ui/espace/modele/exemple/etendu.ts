// The extended example (`demoMass`): for the active mention and three others, every promotion from
// the one that has left to this year's, with drawn students, service assignments and two or three
// sheets per open semester (follow-up, results, hand-backs), all drawn from the second generator.
// The sequence of draws is the example's data: each step below draws in the order it always has.
import { anneeScolaire, asStart, isoToday, SEMS } from '../calendrier';
import { DEF_PRESET_GET, niveauxEchelle } from '../echelles';
import { diplomeActif, diplomeDe, dipDuree } from '../etablissement';
import { itemEcs, vierge } from '../fiche';
import { addMention, compsFor } from '../referentiel';
import { affectDe, promoEcs, type EcDePromo } from '../repartition';
import { pctLvl, pctSnap, type Resultat } from '../resultats';
import { rangSemestre } from '../semestre-fiche';
import type { Diplome, Donnees, Enseignant, Espace, Fiche, Promotion, RefComp, Referentiel } from '../types';
import { estObjet, normaliser, objets, texte, type Brut } from '../valeurs';
import { projectRef } from '../vue';
import { activer, assurerEnseignant, mentionDeTravail } from './etablissement';
import { resultatVide } from './fiches-travaillees';
import { genEtendu, type Generateur } from './generateurs';
import { ajouterJours, ecartJours } from './jours';
import { eleveExemple, ENSEIGNANTS_ETENDU } from './personnes';
import { promoExemple, tirerEleves } from './promotions';

export const KINDS_TRAVAUX: readonly (readonly [label: string, livrable: string])[] = [
  ['Rendu de projet', 'Carnet de projet'],
  ['Workshop', 'Planches de projet'],
  ['Fiche de lecture', 'Fiche de lecture'],
  ['Oral de présentation', 'Oral de présentation de projet'],
  ["Carnet d'expérimentation", "Catalogue d'expérimentation"],
  ['Revue de projet', 'Maquettes de recherches'],
  ['Dossier de recherche', 'Devoir réflexif'],
  ['Exposition de fin de semestre', "Carnet d'exposition"],
];

const APPRECIATIONS_ETENDU: readonly string[] = [
  'Bon engagement, à poursuivre.',
  'Travail sérieux, manque encore d\'audace.',
  'Progrès nets depuis le dernier rendu.',
  'Attention à la régularité du carnet.',
  'Oral clair et argumenté.',
];

const MENTIONS_ETENDU: readonly { mention: string; code: string; theme: string }[] = [
  { mention: 'Espace', code: 'DNE', theme: 'l\'aménagement d\'espace' },
  { mention: 'Graphisme', code: 'DNG', theme: 'l\'identité visuelle' },
  { mention: 'Matériaux', code: 'DNM', theme: 'la matière textile' },
];

/** The months a sheet falls in, by its rank in the semester (first and second semester of a year). */
const MOIS_S1 = [10, 11, 12, 1, 1];
const MOIS_S2 = [2, 3, 4, 5, 6];

export interface BilanEtendu { mentions: number; promotions: number; eleves: number; fiches: Fiche[] }

/** What every part of the extended example draws with and writes into. */
interface Tirage {
  E: Espace;
  g: Generateur;
  aujourdhui: string;
  hier: string;
  /** The deliverables a sheet may name. */
  livrables: string[];
  /** The scale every sheet takes (the default one), its levels and their count. */
  preset: string;
  niveaux: string[];
  N: number;
  /** The six teachers, one of whom signs each sheet. */
  six: Enseignant[];
  /** The ECs of a mention's year of training, by "mention id|year − 1": they depend on nothing else. */
  ecsParAnnee: Map<string, EcDePromo[]>;
  fiches: Fiche[];
}

/** A promotion as its sheets need it: the mention's theme and framework, the students the example made. */
interface PromoEtendue { p: Promotion; theme: string; ref: Referentiel; sesEleves: { id: string; nom: string }[] }

/** A semester open to a promotion: its name, its rank (0 for S1), its school year's start, the competencies its framework evaluates then. */
interface SemestreOuvert { sem: string; si: number; annee: number; comps: RefComp[] }

/**
 * The extended example: for the active mention and three others, every promotion from the one that
 * has left to this year's, fictitious students, service assignments, and two or three sheets per
 * open semester with their follow-up, results and hand-backs, drawn from the second generator.
 * Levels are computed on the scale the sheets take (the default one), so that every stored level
 * names one of its levels.
 */
export function demoMass(E: Espace, aujourdhui: string = isoToday()): BilanEtendu {
  const d = E.DATA;
  const Y = asStart(anneeScolaire(aujourdhui))!;
  const avantActive = d.activeDiplome;
  const mentions = mentionsEtendues(d, E.promos, Y);
  const six = enseignantsEtendus(d);
  const preset = DEF_PRESET_GET(E.ECH);
  const niveaux = niveauxEchelle(E.ECH, preset);
  const t: Tirage = {
    E, g: genEtendu(), aujourdhui, hier: ajouterJours(aujourdhui, -1), livrables: livrablesEtendus(d),
    preset, niveaux, N: Math.max(1, niveaux.length), six, ecsParAnnee: new Map(), fiches: [],
  };
  let promotions = 0;
  let eleves = 0;

  // Each mention, made active while it is processed; nothing edits the view meanwhile, so it is
  // rebuilt only at the end (REF and the ECs of a promotion are read from the stored framework of a
  // mention not in view).
  for (const { dip, theme } of mentions) {
    d.activeDiplome = dip.id;
    const ref = projectRef(d);
    const duree = dipDuree(dip);
    const T = enseignantsDeMention(dip, six);
    for (let k = 0; k <= duree; k++) {
      const p = promoExemple(E, dip.id, Y - k);
      promotions++;
      affecterServices(t, p, dip.id, duree, Y, T);
      tirerEleves(p, t.g);
      eleves += objets(p.liste).length;
      const sesEleves = objets<{ id: string; nom: string }>(p.liste).filter((e) => eleveExemple(e.nom));
      fichesDesSemestres(t, { p, theme, ref, sesEleves }, k, duree);
    }
  }

  // The mention active before is active again; sheets newest first.
  activer(d, diplomeDe(d, avantActive) ? avantActive : d.diplomes[0]!.id);
  t.fiches.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  return { mentions: mentions.length, promotions, eleves, fiches: t.fiches };
}

/** The mention the example works in for the active one, then for Espace, Graphisme and Matériaux, created when missing. */
function mentionsEtendues(d: Donnees, promos: readonly Promotion[], Y: number): { dip: Diplome; theme: string }[] {
  const active = diplomeActif(d)!;
  const mentions: { dip: Diplome; theme: string }[] = [{ dip: mentionDeTravail(d, promos, active, Y), theme: 'le mobilier' }];
  for (const m of MENTIONS_ETENDU) {
    let dip = d.diplomes.find((x) => normaliser(x.nom) === normaliser(active.nom) && normaliser(x.mention) === normaliser(m.mention));
    if (!dip) {
      dip = addMention(d, active.id, texte(active.nom));
      dip.mention = m.mention;
      dip.code = m.code;
      dip.duree = dipDuree(active);
      dip.demo = true;
    }
    const travail = mentionDeTravail(d, promos, dip, Y);
    if (!mentions.some((x) => x.dip.id === travail.id)) mentions.push({ dip: travail, theme: m.theme });
  }
  return mentions;
}

/** The six teachers; the first becomes "C'est moi" when nobody is and the teachers are all the example's. */
function enseignantsEtendus(d: Donnees): Enseignant[] {
  const toutExemple = objets<Enseignant>(d.enseignants).every((t) => t.demo === true);
  const six = ENSEIGNANTS_ETENDU.map((t) => assurerEnseignant(d, t.nom, t.discipline));
  if (!d.moi && toutExemple) d.moi = six[0]!.id;
  return six;
}

/** The deliverables sheets name: the establishment's, else three usual ones. */
function livrablesEtendus(d: Donnees): string[] {
  const noms = objets(d.livrables).map((l) => texte(l.nom).trim()).filter(Boolean);
  return noms.length ? noms : ['Carnet de projet', 'Planches de projet', 'Oral de présentation de projet'];
}

/** The teachers assigned in a mention: Graphisme and Matériaux leave the first one out. */
function enseignantsDeMention(dip: Diplome, six: Enseignant[]): Enseignant[] {
  return normaliser(dip.mention) === 'graphisme' || normaliser(dip.mention) === 'materiaux' ? six.slice(1) : six;
}

/** The service assignment, for every school year the promotion has lived, of each EC nobody teaches yet: one teacher, or two one time in five. */
function affecterServices(t: Tirage, p: Promotion, diplomeId: string, duree: number, Y: number, T: Enseignant[]): void {
  const d = t.E.DATA;
  const { g } = t;
  for (let s = p.debut; s <= Y && s < p.debut + duree; s++) {
    const as = `${s}-${s + 1}`;
    const deja = affectDe(d, as, p.id);
    const cle = `${diplomeId}|${s - p.debut}`;
    let ecs = t.ecsParAnnee.get(cle);
    if (!ecs) t.ecsParAnnee.set(cle, (ecs = promoEcs(d, p, as)));
    ecs.forEach((ec, j) => {
      if (Array.isArray(deja[ec.id]) && deja[ec.id]!.length) return;
      const n = T.length;
      const ids = g.draw() < 0.2 ? [T[j % n]!.id, T[(j + 2) % n]!.id] : [T[(j + Math.floor(g.draw() * 3)) % n]!.id];
      if (!estObjet(d.affectH)) d.affectH = {};
      const annee = (d.affectH[as] ??= {});
      const parPromo = (annee[p.id] ??= {});
      parPromo[ec.id] = ids;
    });
  }
}

/** Two or three sheets in each semester the promotion has opened by today (k: its start is k years before this year's). */
function fichesDesSemestres(t: Tirage, pe: PromoEtendue, k: number, duree: number): void {
  const ouverts = Math.min(6, k < duree ? 2 * k + rangSemestre(t.aujourdhui) : 2 * duree);
  for (let si = 0; si < ouverts; si++) {
    const sem = SEMS[si]!;
    const comps = compsFor(pe.ref, sem);
    if (!comps.length) continue;
    const nev = 2 + Math.floor(t.g.draw() * 2);
    const s: SemestreOuvert = { sem, si, annee: pe.p.debut + Math.floor(si / 2), comps };
    for (let e = 0; e < nev; e++) {
      const f = ficheEtendue(t, pe, s, e, nev);
      if (f) t.fiches.push(f);
    }
  }
}

/**
 * The e-th of a semester's nev sheets: its work drawn, then, unless its date is more than 40 days
 * ahead (no sheet then), its follow-up, results and hand-backs as they stand today.
 */
function ficheEtendue(t: Tirage, pe: PromoEtendue, s: SemestreOuvert, e: number, nev: number): Fiche | null {
  const { g } = t;
  const { label, livrable, choisies, date } = tirerTravail(t, s, e, nev);
  const ecart = ecartJours(t.aujourdhui, date);
  if (ecart > 40) return null;
  const moment: Moment = { futur: ecart > 0, passe: ecart < 0, recent: -ecart < 20 };
  // Evaluated by hand ("main"): no result entered in ZELMO.
  const main = !moment.futur && g.draw() < 0.28;
  const suivi = suiviEtendu(t, date, moment, main);
  const res = moment.passe && !main ? resultatsEtendus(t, pe.sesEleves, choisies, s.si, moment.recent) : {};
  const prof = g.pick(t.six).nom;
  const f = vierge(t.E.ECH, { semestre: s.sem });
  Object.assign(f, {
    demo: true,
    promoId: pe.p.id,
    classes: [pe.p.nom],
    classe: pe.p.nom,
    titre: `${label} — ${pe.theme} (${s.sem})`,
    livrables: [livrable],
    date,
    profs: [prof],
    prof,
    consignes: `${label} portant sur ${pe.theme}.`,
    items: choisies.map((c) => ({ code: c.code, ecs: itemEcs(c, s.sem, []), libelle: '', livrables: [livrable], op: '', coef: 1, critere: '' })),
    preset: t.preset,
    niveaux: [...t.niveaux],
    res,
    suivi,
  } satisfies Partial<Fiche>);
  restituer(t, f, pe, res, date, moment, main && !suivi.evalue);
  return f;
}

/** Where a sheet's date stands from today: ahead, past, and within the last 20 days (or ahead). */
interface Moment { futur: boolean; passe: boolean; recent: boolean }

/** A sheet's work: its kind and deliverable, three to six of the semester's competencies, a date in the month its rank falls in. */
function tirerTravail(t: Tirage, s: SemestreOuvert, e: number, nev: number): { label: string; livrable: string; choisies: RefComp[]; date: string } {
  const { g } = t;
  const [label, livrableType] = g.pick(KINDS_TRAVAUX);
  const livrable = t.livrables.includes(livrableType) ? livrableType : g.pick(t.livrables);
  const melange = g.shuffle(s.comps);
  const choisies = melange.slice(0, 3 + Math.floor(g.draw() * 4));
  const rang = Math.min(4, Math.floor(((e + 0.5) * 5) / nev));
  const mois = s.si % 2 === 0 ? MOIS_S1[rang]! : MOIS_S2[rang]!;
  const an = s.si % 2 === 0 && mois >= 9 ? s.annee : s.annee + 1;
  const jour = 3 + Math.floor(g.draw() * 24);
  const date = `${an}-${String(mois).padStart(2, '0')}-${String(jour).padStart(2, '0')}`;
  return { label, livrable, choisies, date };
}

/**
 * The follow-up: entered two or three weeks before the date (yesterday at the latest); handed out
 * with its deadline nine to twelve days before it once that day is past; a sheet evaluated by hand
 * says so, with its evaluation a few days after the date unless the date is recent.
 */
function suiviEtendu(t: Tirage, date: string, moment: Moment, main: boolean): Brut {
  const { g } = t;
  const suivi: Brut = {};
  let saisie = ajouterJours(date, -(14 + Math.floor(g.draw() * 10)));
  if (saisie > t.hier) saisie = t.hier;
  suivi.saisie = saisie;
  const distrib = ajouterJours(date, -(9 + Math.floor(g.draw() * 4)));
  if (moment.passe || distrib < t.aujourdhui) {
    suivi.distrib = distrib;
    suivi.butoir = date;
  }
  if (main && !moment.recent) {
    suivi.evalue = ajouterJours(date, 2 + Math.floor(g.draw() * 5));
    suivi.mode = 'main';
  } else if (main) suivi.mode = 'main';
  return suivi;
}

/**
 * The results of a past sheet, for the students the example made: a base per student rising with
 * the semester, each line's level drawn around it on the sheets' scale (a recent sheet leaves about
 * a third of the lines empty), now and then an appreciation.
 */
function resultatsEtendus(t: Tirage, eleves: readonly { id: string }[], choisies: readonly RefComp[], si: number, recent: boolean): Record<string, Resultat> {
  const { g, N } = t;
  const res: Record<string, Resultat> = {};
  // The line keys are made once per sheet: property keys built anew for every student cost more than the results.
  const cles = choisies.map((c) => `one:${c.code}`);
  for (const el of eleves) {
    const r = resultatVide();
    const base = 18 + 11 * si + (g.draw() * 30 - 15);
    for (const cle of cles) {
      if (recent && g.draw() < 0.35) continue;
      const pct = pctSnap(Math.min(100, Math.max(0, base + g.draw() * 40 - 12)), N);
      r.n[cle] = pctLvl(pct, N);
      r.p[cle] = pct;
    }
    if (g.draw() < 0.25) r.appr = g.pick(APPRECIATIONS_ETENDU);
    res[el.id] = r;
  }
  return res;
}

/**
 * The hand-backs, a week or two after the date, to about nine students in ten, once that day is
 * past; none for a sheet ahead or recent, nor for one evaluated by hand that is not evaluated yet.
 */
function restituer(t: Tirage, f: Fiche, pe: PromoEtendue, res: Record<string, Resultat>, date: string, moment: Moment, enAttente: boolean): void {
  const restitution = ajouterJours(date, 7 + Math.floor(t.g.draw() * 10));
  if (moment.futur || moment.recent || restitution > t.aujourdhui || enAttente) return;
  for (const el of pe.sesEleves) {
    if (t.g.draw() < 0.92) (res[el.id] ??= resultatVide()).rest = restitution;
  }
  f.restit = { [pe.p.nom]: restitution };
}
