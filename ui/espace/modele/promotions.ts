// Promotions ("dnmade.promos"): the migrations applied lazily before every use (`migPromo`,
// `migPromoCohorte`), the re-synchronisation of a student list from its text (`syncListe`),
// and the promotions current in a school year.
import { anneeScolaire, asStart, isoToday } from './calendrier';
import { diplomeDe, dipDuree, promoAnneeAt, promoNomAuto } from './etablissement';
import { newId } from './identifiants';
import type { Donnees, Eleve, Promotion } from './types';
import { estObjet, lignes, texte, type Brut } from './valeurs';

function nomsEnTexte(liste: Eleve[]): string {
  return liste.map((e) => texte(e.nom)).join('\n');
}

/** Ensures the student records `liste` (built from the older text `eleves`), then rewrites `eleves` from it. */
export function migPromo(p: Brut): Promotion {
  if (!Array.isArray(p.liste)) {
    p.liste = lignes(p.eleves).map((nom) => ({ id: newId('s'), nom }));
  } else {
    // A bare name in the list is an older student entry: it becomes a record.
    p.liste = p.liste
      .map((e: unknown) => (typeof e === 'string' && e.trim() ? { id: newId('s'), nom: e.trim() } : e))
      .filter(estObjet);
  }
  p.eleves = nomsEnTexte(p.liste);
  return p as Promotion;
}

function estNombre(v: unknown): boolean {
  return (typeof v === 'number' || (typeof v === 'string' && v.trim() !== '')) && Number.isFinite(Number(v));
}

/**
 * Brings a promotion to the cohort shape: a start year `debut` (computed from the stored school
 * year and year of training when missing), a known diploma, its recomputed name, its student list.
 */
export function migPromoCohorte(p: Brut, d: Donnees, aujourdhui: string = isoToday()): Promotion {
  if (!estNombre(p.debut)) {
    const debutAs = asStart(p.as) ?? asStart(anneeScolaire(aujourdhui))!;
    const annee = estNombre(p.annee) ? Number(p.annee) : 1;
    p.debut = debutAs - annee + 1;
  }
  p.debut = Number(p.debut);
  delete p.duree;
  if (!diplomeDe(d, p.diplomeId)) p.diplomeId = d.activeDiplome;
  p.nom = promoNomAuto(p as Promotion, diplomeDe(d, p.diplomeId));
  return migPromo(p);
}

/**
 * Rebuilds the student list from a text, one name a line: a name already in the list keeps its
 * record and id (each record matched once, first match first); a new name is a new student.
 */
export function syncListe(p: Promotion, texteListe: string): Promotion {
  const restants: Eleve[] = Array.isArray(p.liste) ? p.liste.filter(estObjet) : [];
  p.liste = lignes(texteListe).map((nom) => {
    const i = restants.findIndex((e) => texte(e.nom).trim() === nom);
    return i >= 0 ? restants.splice(i, 1)[0]! : { id: newId('s'), nom };
  });
  p.eleves = nomsEnTexte(p.liste);
  return p;
}

/** Migrates every promotion in place (cheap, idempotent) and returns the list. */
export function promotionsMigrees(promos: Promotion[], d: Donnees): Promotion[] {
  const aujourdhui = isoToday();
  for (const p of promos) migPromoCohorte(p, d, aujourdhui);
  return promos;
}

/** The promotions of a mention whose year of training in that school year lies between 1 and the duration. */
export function promosEnCours(promos: Promotion[], d: Donnees, diplomeId: string, as: string = anneeScolaire()): Promotion[] {
  const duree = dipDuree(diplomeDe(d, diplomeId));
  return promos.filter((p) => {
    if (p.diplomeId !== diplomeId) return false;
    const a = promoAnneeAt(p, as);
    return a >= 1 && a <= duree;
  });
}
