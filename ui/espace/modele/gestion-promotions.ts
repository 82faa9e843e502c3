// Editing promotions and their students from "Mon établissement": the order they are listed in,
// adding, re-attaching to another diploma, changing the start year, deleting; renaming, moving,
// removing and adding students. A student keeps his id through a rename or a move, so that the
// results already entered stay his.
import { asStart } from './calendrier';
import { asCourante, diplomeDe, dipLabel, promoNomAuto } from './etablissement';
import { save, savePromos } from './espace';
import { newId, uid } from './identifiants';
import { promosNommees } from './eleves-fiche';
import { migPromoCohorte, promotionsMigrees } from './promotions';
import { resultatIndividuel } from './resultats';
import type { Donnees, Eleve, Espace, Promotion } from './types';
import { estObjet, lignes, objets, texte } from './valeurs';

/** Start years accepted in "Début". */
export const DEBUT_MIN = 2000;
export const DEBUT_MAX = 2100;

/** All promotions (migrated), by diploma order then most recent start first. */
export function promosTriees(E: Espace): Promotion[] {
  const d = E.DATA;
  const rang = (p: Promotion) => {
    const i = d.diplomes.findIndex((x) => x.id === p.diplomeId);
    return i < 0 ? d.diplomes.length : i;
  };
  return [...promotionsMigrees(E.promos, d)].sort((a, b) => rang(a) - rang(b) || b.debut - a.debut);
}

function promo(E: Espace, id: string): Promotion | undefined {
  return E.promos.find((p) => p.id === id);
}

/** "+ Promotion": the active mention, starting this school year, no student. */
export function nouvellePromotion(E: Espace, as: string = asCourante()): Promotion {
  const d = E.DATA;
  const p: Promotion = { id: uid(), diplomeId: d.activeDiplome, debut: asStart(as)!, nom: '', liste: [], eleves: '' };
  p.nom = promoNomAuto(p, diplomeDe(d, p.diplomeId));
  E.promos.push(p);
  savePromos(E);
  return p;
}

/** "Diplôme · mention": the promotion changes diploma and is renamed. */
export function changerDiplomePromo(E: Espace, id: string, diplomeId: string): void {
  const p = promo(E, id);
  if (!p || !diplomeDe(E.DATA, diplomeId)) return;
  p.diplomeId = diplomeId;
  migPromoCohorte(p, E.DATA);
  savePromos(E);
}

/** "Début": a whole number from 2000 to 2100 renames the promotion; anything else is ignored (false). */
export function changerDebutPromo(E: Espace, id: string, saisie: string): boolean {
  const p = promo(E, id);
  const t = saisie.trim();
  if (!p || !/^\d+$/.test(t)) return false;
  const debut = Number(t);
  if (debut < DEBUT_MIN || debut > DEBUT_MAX) return false;
  p.debut = debut;
  migPromoCohorte(p, E.DATA);
  savePromos(E);
  return true;
}

/** What removing a promotion takes out of sight: the saved sheets naming it, and its students' individual results in them. */
export function dependancesPromotion(E: Espace, id: string): { fiches: number; resultats: number } {
  const p = promo(E, id);
  if (!p) return { fiches: 0, resultats: 0 };
  const eleves = objets<Eleve>(p.liste).map((e) => texte(e.id)).filter(Boolean);
  const fiches = E.fiches.filter((f) => promosNommees(E.promos, f).includes(p));
  const resultats = fiches.reduce((n, f) => n + eleves.filter((e) => estObjet(f.res) && resultatIndividuel(f.res[e])).length, 0);
  return { fiches: fiches.length, resultats };
}

const pluriel = (n: number, mot: string) => `${n} ${mot}${n > 1 ? 's' : ''}`;

/** Said before the second click on "Supprimer" of a promotion. */
export function avertissementSuppressionPromotion(E: Espace, id: string): string {
  const { fiches, resultats } = dependancesPromotion(E, id);
  if (!fiches) return 'Aucune évaluation ne l\'utilise.';
  const masques = resultats
    ? `, mais ${resultats > 1 ? `les ${resultats} évaluations individuelles de ses élèves n'y seront plus affichées` : 'l\'évaluation individuelle d\'un de ses élèves n\'y sera plus affichée'}`
    : ', sans les élèves de cette promotion';
  return `${pluriel(fiches, 'évaluation')} ${fiches > 1 ? 'l\'utilisent : elles restent' : 'l\'utilise : elle reste'} dans « Mes évaluations »${masques}. `
    + 'Rien n\'est effacé : tu peux rétablir la promotion tant que ZELMO reste ouvert.';
}

/** A promotion removed during this session, kept to be put back as it was (same id, same students). */
export interface PromotionRetiree {
  promo: Promotion;
  /** Its place in the list of promotions. */
  rang: number;
  /** The draft pointed to it and was detached. */
  brouillon: string | null;
}

/** Deletes a promotion; a draft attached to it is detached. The sheets keep its name and id: nothing of them is rewritten. */
export function supprimerPromotion(E: Espace, id: string): PromotionRetiree | undefined {
  const i = E.promos.findIndex((p) => p.id === id);
  if (i < 0) return undefined;
  const [p] = E.promos.splice(i, 1) as [Promotion];
  savePromos(E);
  let brouillon: string | null = null;
  if (E.F.promoId === id) {
    E.F.promoId = '';
    brouillon = E.F.id;
    save(E);
  }
  return { promo: p, rang: i, brouillon };
}

/**
 * "Rétablir la promotion": puts a promotion removed this session back at its place, with its id
 * and students, so that the sheets naming it find their students and results again; the draft it
 * was detached from is attached again when still the same sheet and still unattached. False when
 * a promotion of that id exists again.
 */
export function retablirPromotion(E: Espace, r: PromotionRetiree): boolean {
  if (E.promos.some((p) => p.id === r.promo.id)) return false;
  E.promos.splice(Math.min(r.rang, E.promos.length), 0, r.promo);
  migPromoCohorte(r.promo, E.DATA);
  savePromos(E);
  if (r.brouillon && E.F.id === r.brouillon && !E.F.promoId) {
    E.F.promoId = r.promo.id;
    save(E);
  }
  return true;
}

function reecrire(p: Promotion): void {
  p.eleves = p.liste.map((e) => texte(e.nom)).join('\n');
}

/** Renames a student: his record (and id) stays. */
export function renommerEleve(E: Espace, promoId: string, eleveId: string, nom: string): void {
  const p = promo(E, promoId);
  const e = p?.liste.find((x) => x.id === eleveId);
  if (!p || !e) return;
  e.nom = nom;
  reecrire(p);
  savePromos(E);
}

/**
 * Moves a student, with his id, to the end of another promotion's list; his results stay in the
 * sheets of his former promotion. Returns the report ("Ana → DNE-2025-2028 (DN MADE mention
 * Espace)", the mention only when it differs), or null when nothing moved.
 */
export function deplacerEleve(E: Espace, promoId: string, eleveId: string, cibleId: string): string | null {
  const source = promo(E, promoId);
  const cible = promo(E, cibleId);
  if (!source || !cible || source === cible) return null;
  const i = source.liste.findIndex((x) => x.id === eleveId);
  if (i < 0) return null;
  const [eleve] = source.liste.splice(i, 1) as [Eleve];
  cible.liste = objets<Eleve>(cible.liste);
  cible.liste.push(eleve);
  reecrire(source);
  reecrire(cible);
  savePromos(E);
  const d: Donnees = E.DATA;
  const mention = cible.diplomeId !== source.diplomeId ? ` (${dipLabel(diplomeDe(d, cible.diplomeId))})` : '';
  return `${texte(eleve.nom).trim()} → ${texte(cible.nom).trim() || 'promotion'}${mention}`;
}

/** "Retirer": the student leaves the list. */
export function retirerEleve(E: Espace, promoId: string, eleveId: string): Eleve | undefined {
  const p = promo(E, promoId);
  const i = p ? p.liste.findIndex((x) => x.id === eleveId) : -1;
  if (!p || i < 0) return undefined;
  const [eleve] = p.liste.splice(i, 1);
  reecrire(p);
  savePromos(E);
  return eleve;
}

/** "Ajouter": one new student per non-blank line, trimmed; returns how many. */
export function ajouterEleves(E: Espace, promoId: string, texteListe: string): number {
  const p = promo(E, promoId);
  const noms = lignes(texteListe);
  if (!p || !noms.length) return 0;
  p.liste = objets<Eleve>(p.liste);
  for (const nom of noms) p.liste.push({ id: newId('s'), nom });
  reecrire(p);
  savePromos(E);
  return noms.length;
}
