// Loading the example ("Charger un exemple", `loadDemo`): every record is computed on copies of the
// workspace, then all are written in one synchronous batch, with the snapshot that lets the example
// be removed.
//
// Loading never takes anything away from the teacher: existing records are kept, the default
// framework goes into an empty mention without touching the rest of the establishment, the example
// works in promotions of its own (marked `demo`), in a mention of its own when the teacher's
// promotions occupy the same years, and writes results only for the students it created.
//
// This folder holds the example's data and its loading, one job per module: generateurs (the seeded
// generators), personnes (the fictitious people), jours (day arithmetic), etablissement (teachers,
// framework, the mention worked in), promotions, fiches-travaillees (the three worked sheets and
// their results), etendu (the extended example over four mentions), instantane (the snapshot's
// recording), bilan (the report). The rest of the example lives elsewhere: the snapshot's format in
// socle/instantane-exemple.ts, the removal in exemple/ (retrait-exemple.ts and its screen), the pane
// "Exemple" and the loading it shares with the empty list in espace/vues/param-exemple.ts.
import { anneeScolaire, asStart, isoToday } from '../calendrier';
import { etatBrouillon } from '../editeur';
import { diplomeActif } from '../etablissement';
import { CLES } from '../stockage';
import type { Diplome, Espace, Fiche } from '../types';
import { copie } from '../valeurs';
import { computeREF } from '../versions';
import { absorb, materialize, projectRef, sansVue } from '../vue';
import type { BilanExemple } from './bilan';
import { demoMass } from './etendu';
import { activer, assurerEnseignant, assurerReferentiel, mentionDeTravail } from './etablissement';
import { ficheExemple, fillRes, FICHES_EXEMPLE, type FicheModele } from './fiches-travaillees';
import { enregistrerInstantane, entreesTouchees, fichesDuChargementPrecedent, gardee } from './instantane';
import { ELEVES_ANNEE1, ELEVES_ANNEE2, ENSEIGNANTS_EXEMPLE } from './personnes';
import { promoExemple, synchroniserExemple } from './promotions';

export interface Chargement extends BilanExemple {
  /** The draft became the first sheet (false: the draft held unsaved work, kept). */
  brouillonRemplace: boolean;
}

/**
 * Loads the example. Every record is computed on copies; the workspace and the store change only
 * once all is computed, and all keys are written in the same synchronous run, so that the deferred
 * saver puts them in the vault in one write. The snapshot "zelmo.exemple" records the entries
 * before the first loading and after this one.
 */
export function loadDemo(E: Espace, aujourdhui: string = isoToday()): Chargement {
  const avant = entreesTouchees(E);
  const ecritesAvant = fichesDuChargementPrecedent(E);
  const W = espaceDeTravail(E);
  const d = W.DATA;

  // 1. A framework.
  assurerReferentiel(d);
  const Y = asStart(anneeScolaire(aujourdhui))!;

  // 2. Three teachers.
  for (const t of ENSEIGNANTS_EXEMPLE) assurerEnseignant(d, t.nom, t.discipline);

  // 3–4. Two promotions and three sheets with results, in the mention the example works in.
  const { mention: A, fiches: [f1, f2, f3] } = exempleTravaille(W, Y, aujourdhui);

  // 5. The extended example.
  const etendu = demoMass(W, aujourdhui);

  // 6. Sheets: the three, the extended ones, then the teacher's own (earlier example sheets go).
  // The draft becomes the first sheet, unless it holds work not saved in the list; the mention
  // active is then the first sheet's, as when a saved sheet is opened.
  W.fiches = [f1, f3, f2, ...etendu.fiches, ...W.fiches.filter((f) => gardee(f, ecritesAvant))];
  const brouillonRemplace = etatBrouillon(E) === 'a-jour';
  if (brouillonRemplace) {
    W.F = copie(f1);
    if (A.id !== d.activeDiplome) activer(d, A.id);
  }

  // 7. The module Élèves.
  const elevesActive = !W.MOD.eleves;
  W.MOD.eleves = true;

  ecrire(E, W);
  enregistrerInstantane(E, avant);
  return {
    mentions: etendu.mentions,
    promotions: etendu.promotions,
    evaluations: etendu.fiches.length + 3,
    elevesActive,
    brouillonRemplace,
  };
}

/** The copies a loading works on, the active mention's view written back and rebuilt. */
function espaceDeTravail(E: Espace): Espace {
  const W: Espace = {
    ...E,
    DATA: copie(E.DATA),
    promos: copie(E.promos),
    fiches: copie(E.fiches),
    F: copie(E.F),
    MOD: { ...E.MOD },
  };
  absorb(W.DATA);
  materialize(W.DATA);
  return W;
}

/**
 * The worked example: its two promotions (year 2 and year 1) in the mention it works in, and its
 * three sheets with their results, on that mention's framework; the active mention is left as it was.
 */
function exempleTravaille(W: Espace, Y: number, aujourdhui: string): { mention: Diplome; fiches: [Fiche, Fiche, Fiche] } {
  const d = W.DATA;
  const base = diplomeActif(d)!;
  const A = mentionDeTravail(d, W.promos, base, Y);
  const promo2 = synchroniserExemple(promoExemple(W, A.id, Y - 1), ELEVES_ANNEE2);
  const promo1 = synchroniserExemple(promoExemple(W, A.id, Y), ELEVES_ANNEE1);

  d.activeDiplome = A.id;
  const ref = projectRef(d);
  const [m1, m2, m3] = FICHES_EXEMPLE as [FicheModele, FicheModele, FicheModele];
  const f1 = ficheExemple(W, m1, promo2, ref, aujourdhui);
  const f2 = ficheExemple(W, m2, promo1, ref, aujourdhui);
  const f3 = ficheExemple(W, m3, promo2, ref, aujourdhui);
  for (const [f, m] of [[f1, m1], [f2, m2], [f3, m3]] as const) fillRes(W, f, m.seed, m.inacheves);
  d.activeDiplome = base.id;
  return { mention: A, fiches: [f1, f2, f3] };
}

/** The commit: the workspace takes the copies, then every key is written in one run. */
function ecrire(E: Espace, W: Espace): void {
  E.DATA = W.DATA;
  E.promos = W.promos;
  E.fiches = W.fiches;
  E.F = W.F;
  E.MOD = W.MOD;
  E.REF = computeREF(E);
  W.LS.set(CLES.data, sansVue(E.DATA));
  W.LS.set(CLES.promos, E.promos);
  W.LS.set(CLES.fiches, E.fiches);
  W.LS.set(CLES.draft, E.F);
  W.LS.set(CLES.modules, E.MOD);
}
