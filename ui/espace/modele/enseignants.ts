// The establishment's teachers and "C'est moi", the user among them, whose service assignment
// decides what he sees. Deleting that teacher, or choosing "Personne", clears it: a user id left
// pointing to nobody would hide sheets and promotions with no way back.
import { persistData, saveData } from './espace';
import { idEnseignant } from './identifiants';
import type { Enseignant, Espace } from './types';
import { objets, texte } from './valeurs';

/** "+ Ajouter": a teacher with an empty name and discipline, appended. */
export function ajouterEnseignant(E: Espace): Enseignant {
  const existants = new Set(objets<Enseignant>(E.DATA.enseignants).map((t) => t.id));
  let id = idEnseignant();
  // Two additions within the same millisecond would share an id.
  while (existants.has(id)) id = `${id}0`;
  const t: Enseignant = { id, nom: '', discipline: '' };
  E.DATA.enseignants.push(t);
  saveData(E);
  return t;
}

export function renommerEnseignant(E: Espace, id: string, nom: string): void {
  const t = E.DATA.enseignants.find((x) => x?.id === id);
  if (!t) return;
  t.nom = nom;
  saveData(E, false);
}

/** Removes a teacher; when he was "C'est moi", nobody is any more. His ids stay in the assignment, unknown. */
export function supprimerEnseignant(E: Espace, id: string): boolean {
  const d = E.DATA;
  const avant = d.enseignants.length;
  d.enseignants = d.enseignants.filter((x) => x?.id !== id);
  if (d.enseignants.length === avant) return false;
  if (d.moi === id) delete d.moi;
  saveData(E);
  return true;
}

/** "C'est moi" (an empty id: "Personne"); returns the report. */
export function choisirMoi(E: Espace, id: string): string {
  const d = E.DATA;
  const t = id ? d.enseignants.find((x) => x?.id === id) : undefined;
  if (t) d.moi = t.id;
  else delete d.moi;
  persistData(E);
  if (!t) return "Personne n'est désigné par « C'est moi » : toutes les promotions sont visibles.";
  return `Répartition de service de ${texte(t.nom).trim() || 'cet enseignant'} prise en compte.`;
}
