// Step 4 "Élèves" on the draft: the state of a student's row, whether a hand-in status must be
// confirmed first, and the entries (status, level, hand-back, observation, appreciation), each
// storing the draft as it changes.
import { save } from './espace';
import { estOf, resOf, saisieAEffacer, setEst, setPct, setRest, type Est } from './resultats';
import { niveauSaisi } from './statuts';
import type { Espace } from './types';
import { estObjet } from './valeurs';

/** A row of the grid: not handed in or exempted, every line entered, some, or none. */
export type EtatLigneEleve = 'absent' | 'complet' | 'partiel' | '';

/** The state of a student's row over the sheet's line keys, and how many lines have a level. */
export function etatLigneEleve(r: unknown, cles: readonly string[]): { etat: EtatLigneEleve; faits: number } {
  const est = estOf(r);
  const faits = cles.filter((k) => niveauSaisi(r, k)).length;
  const etat = est === 'nr' || est === 'disp' ? 'absent' : cles.length && faits === cles.length ? 'complet' : faits ? 'partiel' : '';
  return { etat, faits };
}

/** "Non rendu" and "Dispensé" erase levels, observations and the appreciation: with any, they wait for a confirmation. */
export function rendreAConfirmer(E: Pick<Espace, 'F'>, id: string, est: Est): boolean {
  const r = estObjet(E.F.res) ? E.F.res[id] : undefined;
  return (est === 'nr' || est === 'disp') && saisieAEffacer(r);
}

/** Sets a student's hand-in status (`setEst`) and stores the draft; returns the report to give, or ''. */
export function changerRendu(E: Espace, id: string, est: Est): string {
  const rapport = setEst(E.F, id, est);
  save(E);
  return rapport;
}

/** Sets or clears (null) a line's level from the gauge's percentage, and stores the draft. */
export function saisirNiveau(E: Espace, id: string, cle: string, p: number | null): void {
  setPct(E.F, id, cle, p);
  save(E);
}

/** Ticks or unticks "Restitué" for a student, and stores the draft. */
export function cocherRestitue(E: Espace, id: string, restitue: boolean): void {
  setRest(E.F, id, restitue);
  save(E);
}

/** A line's observation as typed, stored at each keystroke. */
export function saisirObservation(E: Espace, id: string, cle: string, texte: string): void {
  resOf(E.F, id).obs[cle] = texte;
  save(E);
}

/** The general appreciation as typed, stored at each keystroke. */
export function saisirAppreciation(E: Espace, id: string, texte: string): void {
  resOf(E.F, id).appr = texte;
  save(E);
}
