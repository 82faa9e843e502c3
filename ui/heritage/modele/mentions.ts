// Adding and deleting diplomas and mentions: a new diploma starts with an empty framework, a new
// mention copies its source's framework; the active mention is kept valid throughout.
import { diplomeDe, dipDuree } from './etablissement';
import { saveData } from './espace';
import { newId } from './identifiants';
import { addMention } from './referentiel';
import type { Diplome, Espace } from './types';
import { texte } from './valeurs';
import { refVide } from './vue';

/** "+ Nouveau diplôme": a diploma with an empty framework, made active. */
export function nouveauDiplome(E: Espace): { diplome: Diplome; message: string } {
  const d = E.DATA;
  const diplome: Diplome = { id: newId('d'), nom: 'Nouveau diplôme', mention: '', code: '', duree: 3 };
  d.diplomes.push(diplome);
  d.refs[diplome.id] = refVide();
  d.activeDiplome = diplome.id;
  saveData(E);
  return { diplome, message: 'Diplôme ajouté — son référentiel est vide' };
}

/** "+ Mention": a mention of the source's diploma with a copy of its framework and its duration, made active. */
export function ajouterMention(E: Espace, sourceId: string): { diplome: Diplome; message: string } | null {
  const d = E.DATA;
  const source = diplomeDe(d, sourceId);
  if (!source) return null;
  const diplome = addMention(d, sourceId, source.nom);
  diplome.duree = dipDuree(source);
  d.activeDiplome = diplome.id;
  saveData(E);
  const nom = texte(source.nom).trim();
  return { diplome, message: `Mention ajoutée à ${nom || 'ce diplôme'} — référentiel recopié` };
}

/** Deletes a diploma and its framework, only while another exists; the first remaining one becomes active if needed. */
export function supprimerDiplome(E: Espace, diplomeId: string): boolean {
  const d = E.DATA;
  if (d.diplomes.length <= 1 || !diplomeDe(d, diplomeId)) return false;
  d.diplomes = d.diplomes.filter((x) => x.id !== diplomeId);
  delete d.refs[diplomeId];
  if (d.activeDiplome === diplomeId) d.activeDiplome = d.diplomes[0]!.id;
  saveData(E);
  return true;
}
