// Editing promotions and their students from "Mon établissement": the order they are listed in,
// adding, re-attaching to another diploma, changing the start year, deleting; renaming, moving,
// removing and adding students. A student keeps his id through a rename or a move, so that the
// results already entered stay his.
import { asStart } from './calendrier';
import { asCourante, diplomeDe, dipLabel, promoNomAuto } from './etablissement';
import { save, savePromos } from './espace';
import { newId, uid } from './identifiants';
import { migPromoCohorte, promotionsMigrees } from './promotions';
import type { Donnees, Eleve, Espace, Promotion } from './types';
import { lignes, objets, texte } from './valeurs';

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

/** Deletes a promotion; a draft attached to it is detached. */
export function supprimerPromotion(E: Espace, id: string): Promotion | undefined {
  const i = E.promos.findIndex((p) => p.id === id);
  if (i < 0) return undefined;
  const [p] = E.promos.splice(i, 1);
  savePromos(E);
  if (E.F.promoId === id) {
    E.F.promoId = '';
    save(E);
  }
  return p;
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
