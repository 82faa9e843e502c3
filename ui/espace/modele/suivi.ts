// The life of a saved sheet in "Mes évaluations": the follow-up frieze and its texts, the step
// editor's fields, the list's filters and visibility, the row actions (finish, hand back, cancel,
// delete) and the two-click confirmation that lapses after six seconds (`armList`).
import { save, saveFiches } from './espace';
import { asCourante, diplomeDe, etatPromoAt, promoShort } from './etablissement';
import { anneeScolaire, isoToday } from './calendrier';
import { DATE_INVALIDE, RENDU_AVANT } from './semestre-fiche';
import { estDateIso } from '../../socle/dates';
import { promosNommees } from './eleves-fiche';
import { mesPromoIds } from './repartition';
import { nbIndiv, rendusManquants } from './resultats';
import { promosNomsOf, restEleves, saisieZelmo, ST_LBL, statutOf, type Statut } from './statuts';
import type { Espace, Fiche, Promotion } from './types';
import { estObjet, texte, textes, vide } from './valeurs';

type Contexte = Pick<Espace, 'DATA' | 'promos' | 'MOD'>;

const s = (n: number) => (n > 1 ? 's' : '');

/** The follow-up record, created when missing, its entry date filled when missing. */
export function suiviOf(f: Fiche, aujourdhui: string = isoToday()): Record<string, unknown> {
  if (!estObjet(f.suivi)) f.suivi = {};
  if (!texte(f.suivi.saisie)) f.suivi.saisie = texte(f.date) || aujourdhui;
  return f.suivi;
}

/** The five steps of the frieze. */
export const ST_STEPS = ['Préparée', 'Distribuée', 'Rendue', 'Évaluée', 'Restituée'] as const;

/** The step of each status and whether it is only half done; a cancelled sheet has none. */
export const ST_POS: Readonly<Record<Statut, { pas: number; demi: boolean } | null>> = {
  prep: { pas: 0, demi: false },
  distrib: { pas: 1, demi: false },
  rendu: { pas: 2, demi: false },
  evalcours: { pas: 3, demi: true },
  eval: { pas: 3, demi: false },
  restpart: { pas: 4, demi: true },
  restit: { pas: 4, demi: false },
  annulee: null,
};

export type Point = 'plein' | 'moitie' | 'vide' | 'inerte';

/** The five dots of a status: full before the current step, the current one full or half, empty after. */
export function pointsFrise(st: Statut): { etat: Point; actuel: boolean; relie: boolean }[] {
  const pos = ST_POS[st];
  return ST_STEPS.map((_, i) => {
    if (!pos) return { etat: 'inerte', actuel: false, relie: false };
    const etat: Point = i < pos.pas ? 'plein' : i === pos.pas ? (pos.demi ? 'moitie' : 'plein') : 'vide';
    return { etat, actuel: i === pos.pas, relie: i <= pos.pas };
  });
}

/** An ISO date as dd/mm. */
export function jourMois(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${m[3]}/${m[2]}` : iso;
}

/** An ISO date as dd/mm/yyyy, "—" when empty. */
export function dateCourte(iso: unknown): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(texte(iso));
  return m ? `${m[3]}/${m[2]}/${m[1]}` : vide(iso) ? '—' : texte(iso);
}

function d(v: unknown): string {
  return vide(v) ? '' : texte(v);
}

function suiviLu(f: Fiche): Record<string, unknown> {
  return estObjet(f.suivi) ? f.suivi : {};
}

/** The latest hand-back date: of the follow-up, of the promotions, and of the students with the module Élèves. */
export function derniereRestitution(E: Contexte, f: Fiche): string {
  const dates = [d(suiviLu(f).restitue)];
  if (estObjet(f.restit)) dates.push(...Object.values(f.restit).map(d));
  if (E.MOD.eleves && estObjet(f.res)) for (const r of Object.values(f.res)) if (estObjet(r)) dates.push(d(r.rest));
  return dates.filter(Boolean).sort().pop() ?? '';
}

/** The line under the dots: the next thing to do (`st`, when already known, spares reading the status again). */
export function friseTexte(E: Contexte, f: Fiche, t: string = isoToday(), st: Statut = statutOf(E, f, t)): string {
  const sv = suiviLu(f);
  switch (st) {
    case 'annulee':
      return `annulée le ${jourMois(d(f.annulee))}`;
    case 'prep': {
      const date = d(f.distribPrev) || d(sv.distrib);
      return date ? `→ distribution prévue le ${jourMois(date)}` : '→ à distribuer (date non fixée)';
    }
    case 'distrib': {
      const date = d(f.renduPrev) || d(sv.butoir) || d(sv.rendu);
      return date ? `→ rendu attendu le ${jourMois(date)}` : '→ rendu attendu (date non fixée)';
    }
    case 'rendu':
      return E.MOD.eleves ? '→ saisir les évaluations' : '→ exporter la grille et évaluer';
    case 'evalcours': {
      if (!E.MOD.eleves) return '→ marquer terminée une fois évaluée';
      const z = saisieZelmo(E, f);
      const n = z.tot - z.full;
      return `→ ${n} élève${s(n)} à saisir (${z.full}/${z.tot})`;
    }
    case 'eval':
      return '→ à restituer aux élèves';
    case 'restpart': {
      const re = restEleves(E, f);
      if (re.n > 0) {
        const n = re.tot - re.n;
        return `→ à restituer à ${n} élève${s(n)}`;
      }
      return '→ promotion restante à restituer';
    }
    case 'restit': {
      const der = derniereRestitution(E, f);
      return der ? `✓ terminée le ${jourMois(der)}` : '✓ terminée';
    }
  }
}

/** The frieze's tooltip. */
export function friseTitre(f: Fiche): string {
  const sv = suiviLu(f);
  const distrib = d(f.distribPrev);
  const rendu = d(f.renduPrev) || d(sv.butoir);
  const parts = [
    `Saisie le ${dateCourte(d(sv.saisie) || d(f.date))}`,
    distrib ? `distribution prévue le ${dateCourte(distrib)}` : 'distribution non datée',
    rendu ? `rendu prévu le ${dateCourte(rendu)}` : 'rendu non daté',
  ];
  if (d(sv.evalue)) parts.push(`terminée le ${dateCourte(d(sv.evalue))}`);
  if (d(sv.restitue)) parts.push(`restituée le ${dateCourte(d(sv.restitue))}`);
  return parts.join(' · ');
}

/** The step editor's head: how far a step is. */
export function etatPas(st: Statut, pas: number): string {
  const pos = ST_POS[st];
  if (!pos || pas > pos.pas) return 'à venir';
  if (pas === pos.pas && pos.demi) return 'étape commencée';
  return 'étape franchie';
}

/** The date fields of the step editor: which record and field each edits. */
export type ChampSuivi = 'distribPrev' | 'distrib' | 'renduPrev' | 'rendu' | 'evalDebut' | 'evalue' | 'restitue';

/** A done date typed in the step editor that is no date. */
export const DATE_NON_RECONNUE = 'Date non reconnue : la date reste inchangée.';

/**
 * Sets (a date) or clears (blank) a field of the step editor; "Prévu le" replaces the older
 * deadline. As at step 1, a date that does not exist, or a planned deadline before the planned
 * hand-out, is refused with its message and the sheet is unchanged.
 */
export function setChampSuivi(E: Contexte, f: Fiche, champ: ChampSuivi, valeur: string): string | null {
  const v = valeur.trim();
  const prevue = champ === 'distribPrev' || champ === 'renduPrev';
  if (v && !estDateIso(v)) return prevue ? DATE_INVALIDE : DATE_NON_RECONNUE;
  const sv = suiviOf(f);
  if (prevue) {
    // The deadline as the editor shows it (the older one standing in for it).
    const distrib = champ === 'distribPrev' ? v : valeurChampSuivi(f, 'distribPrev');
    const rendu = champ === 'renduPrev' ? v : valeurChampSuivi(f, 'renduPrev');
    if (distrib && rendu && rendu < distrib) return RENDU_AVANT;
    if (v) f[champ] = v;
    else delete f[champ];
    if (champ === 'renduPrev') delete sv.butoir;
    return null;
  }
  if (v) sv[champ] = v;
  else delete sv[champ];
  if (champ === 'evalue') {
    if (v && vide(sv.mode)) sv.mode = E.MOD.eleves ? 'zelmo' : 'main';
    if (!v) delete sv.mode;
  }
  return null;
}

/** The value a step editor's date field shows. */
export function valeurChampSuivi(f: Fiche, champ: ChampSuivi): string {
  const sv = suiviLu(f);
  if (champ === 'distribPrev') return d(f.distribPrev);
  if (champ === 'renduPrev') return d(f.renduPrev) || d(sv.butoir);
  return d(sv[champ]);
}

/** With the module Élèves, "Terminée le" waits for every student's hand-in status: the text saying so, or null. */
export function blocageTerminer(E: Contexte, f: Fiche): string | null {
  const m = rendusManquants(E, f);
  if (!m || !vide(suiviLu(f).evalue)) return null;
  return `${m} élève${s(m)} sans « Rendu », « Non rendu » ou « Dispensé » : à renseigner dans l'évaluation avant de la terminer.`;
}

// ——— Filters ———

export interface FiltreListe {
  per: string[];
  mine: boolean;
  sem: string[];
  st: Statut[];
  q: string;
}

export function sfDefaut(): FiltreListe {
  return { per: ['cur'], mine: true, sem: [], st: [], q: '' };
}

/** "Tout afficher": every criterion cleared. */
export function sfTout(): FiltreListe {
  return { per: [], mine: false, sem: [], st: [], q: '' };
}

export function sfActive(sf: FiltreListe): boolean {
  const def = sfDefaut();
  return JSON.stringify({ ...sf, per: [...sf.per].sort() }) !== JSON.stringify(def);
}

/** The promotions of a sheet: those it names, its own promotion (`promoId`) standing for its name (`promosNommees`). */
export function promosOfF(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): Promotion[] {
  return promosNommees(E.promos, f);
}

function enCours(E: Pick<Espace, 'DATA'>, p: Promotion, as: string): boolean {
  return etatPromoAt(p, diplomeDe(E.DATA, p.diplomeId), as).etat === 'en cours';
}

/**
 * Visibility: with "C'est moi" set and teaching some promotion, a sheet shows when one of its
 * promotions is among his, or when he is among its teachers. Without "C'est moi" everything shows.
 */
export function visibleMoi(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, mes: Set<string> | null = mesPromoIds(E.DATA, E.promos)): boolean {
  if (!mes) return true;
  if (promosOfF(E, f).some((p) => mes.has(p.id))) return true;
  const moi = texte(E.DATA.enseignants.find((t) => t?.id === E.DATA.moi)?.nom).trim();
  const profs = textes(f.profs).length ? textes(f.profs) : texte(f.prof).split(',');
  return !!moi && profs.map((p) => p.trim()).includes(moi);
}

export function sfMatch(E: Contexte, f: Fiche, sf: FiltreListe, t: string = isoToday(), mes?: Set<string> | null): boolean {
  if (!visibleMoi(E, f, mes === undefined ? mesPromoIds(E.DATA, E.promos) : mes)) return false;
  if (sf.per.length) {
    const promos = promosOfF(E, f);
    const as = anneeScolaire(t);
    const cur = sf.per.includes('cur') && (!promos.length || promos.some((p) => enCours(E, p, as)));
    if (!cur && !promos.some((p) => sf.per.includes(p.id))) return false;
  }
  if (sf.sem.length && !sf.sem.includes(f.semestre)) return false;
  if (sf.st.length && !sf.st.includes(statutOf(E, f, t))) return false;
  const q = sf.q.trim().toLowerCase();
  return !q || texte(f.titre).toLowerCase().includes(q);
}

/** Drops from `per` the promotion ids that no longer exist. */
export function nettoyerFiltre(E: Pick<Espace, 'promos'>, sf: FiltreListe): void {
  sf.per = sf.per.filter((id) => id === 'cur' || E.promos.some((p) => p.id === id));
}

/** The "Promotions" menu: the current ones then the others, each by diploma order then latest start first. */
export function menuPromos(E: Pick<Espace, 'DATA' | 'promos'>, as: string = asCourante()): {
  enCours: { id: string; libelle: string }[];
  autres: { id: string; libelle: string }[];
} {
  const mes = mesPromoIds(E.DATA, E.promos);
  const rang = (p: Promotion) => {
    const i = E.DATA.diplomes.findIndex((x) => x.id === p.diplomeId);
    return i < 0 ? E.DATA.diplomes.length : i;
  };
  const triees = E.promos.filter((p) => !mes || mes.has(p.id)).sort((a, b) => rang(a) - rang(b) || b.debut - a.debut);
  return {
    enCours: triees.filter((p) => enCours(E, p, as)).map((p) => ({ id: p.id, libelle: `${promoShort(E.DATA, p, as)} — ${p.nom}` })),
    autres: triees.filter((p) => !enCours(E, p, as)).map((p) => ({ id: p.id, libelle: p.nom })),
  };
}

function resumeListe(noms: string[], tout: string, pluriel: string): string {
  if (!noms.length) return tout;
  if (noms.length <= 2) return noms.join(', ');
  return `${noms.length} ${pluriel}`;
}

export function resumePromos(E: Pick<Espace, 'promos'>, sf: FiltreListe): string {
  const noms = sf.per.map((id) => (id === 'cur' ? 'En cours' : E.promos.find((p) => p.id === id)?.nom ?? '')).filter(Boolean);
  return resumeListe(noms, 'Toutes les promotions', 'sélections');
}

export function resumeSems(sf: FiltreListe): string {
  return sf.sem.length ? sf.sem.join(', ') : 'Tous les semestres';
}

export function resumeSuivis(sf: FiltreListe): string {
  if (!sf.st.length) return 'Tous les suivis';
  if (sf.st.length === 1) return ST_LBL[sf.st[0]!];
  return `${sf.st.length} suivis`;
}

/** Adds a value to a criterion, or removes it. */
export function basculer<T>(liste: T[], v: T): T[] {
  return liste.includes(v) ? liste.filter((x) => x !== v) : [...liste, v];
}

// ——— Row actions ———

/** The finishing entry of the menu, or null when none is offered. */
export function actionTerminer(E: Contexte, f: Fiche): { action: 'terminer' | 'rouvrir'; libelle: string; bloque?: string; titre?: string } | null {
  const finie = !vide(suiviLu(f).evalue);
  if (finie) return { action: 'rouvrir', libelle: 'Rouvrir l\'évaluation' };
  if (!E.MOD.eleves) return { action: 'terminer', libelle: 'Marquer l\'évaluation terminée' };
  const z = saisieZelmo(E, f);
  if (z.any === 0 || z.full === z.tot) return null;
  const m = rendusManquants(E, f);
  const libelle = `Terminer l'évaluation (${z.full}/${z.tot})`;
  if (m) return { action: 'terminer', libelle, bloque: `${m} sans rendu`, titre: `${m} élève${s(m)} sans statut de rendu : à renseigner dans l'évaluation` };
  return { action: 'terminer', libelle };
}

/** Finishing: refused while some hand-in status is blank. Returns the report. */
export function terminer(E: Contexte, f: Fiche, t: string = isoToday()): string | null {
  if (rendusManquants(E, f) > 0) return 'Renseigne d\'abord le rendu de chaque élève.';
  const sv = suiviOf(f, t);
  sv.evalue = t;
  sv.mode = E.MOD.eleves ? 'zelmo' : 'main';
  return null;
}

export function rouvrir(f: Fiche): void {
  const sv = suiviOf(f);
  delete sv.evalue;
  delete sv.mode;
}

/** "Marquer restituée" / "Annuler la restitution" for one promotion name. */
export function restituerPromo(f: Fiche, nom: string, restitue: boolean, t: string = isoToday()): void {
  const r = estObjet(f.restit) ? f.restit : {};
  if (restitue) r[nom] = t;
  else delete r[nom];
  f.restit = r;
}

export function annulerFiche(f: Fiche, t: string = isoToday()): string {
  f.annulee = t;
  return 'Évaluation annulée. Elle peut être rétablie depuis le menu Actions.';
}

export function retablirFiche(f: Fiche): void {
  delete f.annulee;
}

/** Empties the individual results; the report names how many were deleted. */
export function supprimerIndividuelles(f: Fiche): string {
  const n = nbIndiv(f);
  f.res = {};
  return `${n} évaluation${s(n)} individuelle${s(n)} supprimée${s(n)}.`;
}

/** Deleting a sheet: only a cancelled one without individual results, the list then stored. Returns the report, and whether it went. */
export function supprimerFiche(E: Espace, id: string): { ok: boolean; rapport: string } {
  const f = E.fiches.find((x) => x.id === id);
  if (!f || vide(f.annulee)) return { ok: false, rapport: '' };
  const n = nbIndiv(f);
  if (n) return { ok: false, rapport: `Suppression impossible : supprimez d'abord les ${n} évaluation${s(n)} individuelle${s(n)} (menu Actions).` };
  E.fiches.splice(E.fiches.indexOf(f), 1);
  saveFiches(E);
  return { ok: true, rapport: 'Évaluation supprimée.' };
}

/** The promotions named on a sheet, with the display name of each. */
export function promosARestituer(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): { nom: string; affiche: string; fait: boolean }[] {
  const r = estObjet(f.restit) ? f.restit : {};
  return promosNomsOf(f).map((nom) => {
    const p = E.promos.find((x) => x.nom === nom);
    return { nom, affiche: (p && promoShort(E.DATA, p)) || nom, fait: !vide(r[nom]) };
  });
}

/** A row action reaches the draft when the draft is the same sheet. */
export function copierVersBrouillon(F: Fiche, f: Fiche): boolean {
  if (F.id !== f.id) return false;
  for (const k of ['annulee', 'suivi', 'restit', 'distribPrev', 'renduPrev', 'res'] as const) {
    if (f[k] === undefined) delete F[k];
    else F[k] = structuredClone(f[k]) as never;
  }
  return true;
}

/** After a row action on a saved sheet: the draft follows when it is the same sheet (then stored), and the list is stored. */
export function stockerActionLigne(E: Espace, f: Fiche): void {
  if (copierVersBrouillon(E.F, f)) save(E);
  saveFiches(E);
}

// ——— Two-click confirmation with a lapse ———

export const DELAI_ARMEMENT = 6000;

/** The button armed (its key) and since when; the interface state `ui` has the same two members. */
export interface Armement { arme: string | null; armeDepuis: number }

export function creerArmement(): Armement {
  return { arme: null, armeDepuis: 0 };
}

/**
 * A click on a button that acts in two clicks: true when it acts (second click on the same
 * button within six seconds); otherwise the button is (again) armed.
 */
export function armList(a: Armement, cle: string, maintenant: number = Date.now()): boolean {
  if (estArme(a, cle, maintenant)) {
    a.arme = null;
    return true;
  }
  a.arme = cle;
  a.armeDepuis = maintenant;
  return false;
}

export function estArme(a: Armement, cle: string, maintenant: number = Date.now()): boolean {
  return a.arme === cle && maintenant - a.armeDepuis < DELAI_ARMEMENT;
}

export const TEXTES_ARMEMENT = {
  r: { confirmer: 'Confirmer : supprimer définitivement', rapport: 'Action irréversible : cliquez à nouveau pour confirmer.' },
  f: { confirmer: 'Confirmer la suppression', rapport: 'Suppression définitive : cliquez sur « Confirmer la suppression ».' },
} as const;

