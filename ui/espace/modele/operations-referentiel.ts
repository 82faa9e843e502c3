// The framework editor's edits as its panes make them, each one applied (with the rules of
// edition-referentiel) and stored: a dictionary edit rebuilds the active mention's view, an edit
// of that view is written back. Text fields and matrix toggles store without repainting, so that
// typing keeps its field; the other edits repaint the views.
import {
  ajouterCompetenceAuBloc, basculerLien, basculerSemestre, changerCodeCompetence, ecrireCodeEc, effacerDuDico, nouvelElementDico,
  nouvelElementMention, refusNomDico,
} from './edition-referentiel';
import { saveData } from './espace';
import { assocFor, refRemove } from './referentiel';
import type { Espace, Kind, Vue, VueComp, VueEc } from './types';

const vueDe = (E: Espace) => E.DATA as unknown as Vue;

// ——— "Définir": the dictionary ———

/** A field of a dictionary element as typed: stored unless refused (an empty UE or EC name); the refusal's message, else null. */
export function ecrireChampDico(E: Espace, kind: Kind, e: Record<string, unknown>, champ: string, valeur: string): string | null {
  const refus = champ === 'nom' ? refusNomDico(kind, valeur) : null;
  if (refus) return refus;
  e[champ] = valeur;
  saveData(E, false, true);
  return null;
}

/** A competency's code as typed: stored unless another competency has it; the refusal's message, else null. */
export function ecrireCodeCompetence(E: Espace, compId: string, code: string): string | null {
  const refus = changerCodeCompetence(E.DATA, compId, code);
  if (!refus) saveData(E, false, true);
  return refus;
}

/** "+ Nouveau": the new element, stored (the pane repaints itself to focus its field). */
export function creerElementDico(E: Espace, kind: Kind): Record<string, unknown> {
  const e = nouvelElementDico(E.DATA, kind);
  saveData(E, false, true);
  return e;
}

/** "Effacer" (`effacerDuDico`): stored and repainted once erased; the refusal's message, else null. */
export function effacerElementDico(E: Espace, kind: Kind, id: string): string | null {
  const refus = effacerDuDico(E, kind, id);
  if (!refus) saveData(E, true, true);
  return refus;
}

// ——— "Constituer": the active mention's framework ———

/** "Nouvel élément (créé dans le dictionnaire)": a new UE or EC in the mention, stored without repainting. */
export function creerElementMention(E: Espace, kind: 'ues' | 'ecs'): string {
  const id = nouvelElementMention(E.DATA, kind);
  saveData(E, false);
  return id;
}

/** A dictionary UE or EC retained by the active mention, with the association another mention gives it. */
export function ajouterAuReferentiel(E: Espace, kind: 'ues' | 'ecs', dicoId: string): void {
  const d = E.DATA;
  const a = assocFor(d, d.activeDiplome, kind, dicoId);
  const e = d.dico[kind].find((x) => x.id === dicoId)!;
  (d[kind] as unknown[]).push({ ...e, ...a, diplomeId: d.activeDiplome });
  saveData(E);
}

/** A dictionary block retained by the active mention. */
export function ajouterBloc(E: Espace, blocId: string): void {
  const d = E.DATA;
  const b = d.dico.blocs.find((x) => x.id === blocId)!;
  d.blocs!.push({ ...b, diplomeId: d.activeDiplome });
  saveData(E);
}

/** A dictionary competency added under a block (`ajouterCompetenceAuBloc`): stored, or the refusal's message. */
export function ajouterCompetence(E: Espace, compId: string, bloc: string): string | null {
  const refus = ajouterCompetenceAuBloc(E.DATA, compId, bloc);
  if (!refus) saveData(E);
  return refus;
}

/** "Retirer" (or "×"): the element leaves the active mention's framework, the dictionary keeps it. */
export function retirerDuReferentiel(E: Espace, kind: Kind, id: string): void {
  refRemove(E.DATA, kind, id);
  saveData(E);
}

/** A semester toggle of a UE or an EC. */
export function basculerSemestreDe(E: Espace, x: { sems: string[] }, sem: string): void {
  x.sems = basculerSemestre(x.sems, sem);
  saveData(E);
}

/** An EC's code for a year as typed: stored without repainting unless another EC has it; the refusal's message, else null. */
export function ecrireCodeEcMention(E: Espace, ec: VueEc, annee: number, valeur: string): string | null {
  const refus = ecrireCodeEc(vueDe(E), ec, annee, valeur);
  if (!refus) saveData(E, false);
  return refus;
}

/** An EC's ECTS as typed, stored without repainting. */
export function ecrireEcts(E: Espace, ec: VueEc, valeur: string): void {
  ec.ects = valeur;
  saveData(E, false);
}

/** An EC's UE chosen. */
export function changerUeDeEc(E: Espace, ec: VueEc, ueId: string): void {
  ec.ueId = ueId;
  saveData(E);
}

/** A competency's block chosen in the matrix. */
export function changerBlocDe(E: Espace, comp: VueComp, num: string): void {
  comp.bloc = num;
  saveData(E);
}

/** A matrix toggle (`basculerLien`), stored without repainting (the pane updates its cell); true when now on. */
export function basculerLienMatrice(E: Espace, comp: VueComp, ecId: string, sem: string): boolean {
  const on = basculerLien(comp, ecId, sem);
  saveData(E, false);
  return on;
}
