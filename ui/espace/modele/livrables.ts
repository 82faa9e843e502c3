// The establishment's deliverables ("livrables"): the names offered at step 1 of an evaluation and
// their nature; the default list can be restored.
import { SUPPORTS_DEF } from './construction';
import { saveData } from './espace';
import type { Espace, Livrable } from './types';
import { texte, textes } from './valeurs';

/** Suggestions for the nature of a deliverable (any other text is accepted). */
export const NATURES = ['Écrit', 'Oral', 'Plastique', 'Numérique', 'Maquette', 'Dossier'] as const;

export function ajouterLivrable(E: Espace): void {
  E.DATA.livrables.push({ nom: '', type: '' });
  saveData(E);
}

/** Typing in "Nom" or "Nature": stored at once, nothing repainted. */
export function modifierLivrable(E: Espace, index: number, champ: 'nom' | 'type', valeur: string): void {
  const l = E.DATA.livrables[index];
  if (!l) return;
  l[champ] = valeur;
  saveData(E, false);
}

/** Removes a deliverable, and its name from the sheet under edition (its list, its lines and groupings). */
export function supprimerLivrable(E: Espace, index: number): Livrable | undefined {
  const [l] = E.DATA.livrables.splice(index, 1);
  if (!l) return undefined;
  const nom = texte(l.nom);
  const sans = (liste: unknown) => textes(liste).filter((x) => x !== nom);
  const f = E.F;
  if (nom) {
    f.livrables = sans(f.livrables);
    for (const i of f.items) i.livrables = sans(i.livrables);
    for (const o of f.ops) o.livrables = sans(o.livrables);
  }
  // Stores the record and the draft.
  saveData(E);
  return l;
}

/** "Liste d'origine": the ten default deliverables with empty natures. Returns the report. */
export function listeOrigine(E: Espace): string {
  E.DATA.livrables = SUPPORTS_DEF.map((nom) => ({ nom, type: '' }));
  saveData(E);
  return "Liste d'origine rétablie.";
}
