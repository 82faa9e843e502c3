// Adding and deleting diplomas and mentions: a new diploma starts with an empty framework, a new
// mention copies its source's framework; the active mention is kept valid throughout. Diplomas are
// shown grouped by name; a group's name and duration are set on all its mentions at once.
import { promosNommees } from './eleves-fiche';
import { autoDipCode, diplomeDe, dipCode, dipDuree, dipLabel, promoNomAuto } from './etablissement';
import { saveData, savePromos } from './espace';
import { newId } from './identifiants';
import { promotionsMigrees } from './promotions';
import { addMention } from './referentiel';
import { semsOfAnnee } from './calendrier';
import type { Diplome, Donnees, Espace, Niveau, Promotion } from './types';
import { normaliser, objets, texte } from './valeurs';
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

/**
 * The "Diplôme" and "Mention" selectors of the framework tab: another existing mention becomes the
 * active one, its view rebuilt and stored without repainting. False when nothing changes.
 */
export function activerMention(E: Espace, diplomeId: string): boolean {
  const d = E.DATA;
  if (!diplomeId || diplomeId === d.activeDiplome || !d.diplomes.some((x) => x.id === diplomeId)) return false;
  d.activeDiplome = diplomeId;
  saveData(E, false);
  return true;
}

/** Deletes a diploma and its framework, only while another exists; the first remaining one becomes active if needed. */
export function supprimerDiplome(E: Espace, diplomeId: string): boolean {
  const d = E.DATA;
  if (d.diplomes.length <= 1 || !diplomeDe(d, diplomeId)) return false;
  d.diplomes = d.diplomes.filter((x) => x.id !== diplomeId);
  delete d.refs[diplomeId];
  if (d.activeDiplome === diplomeId) d.activeDiplome = d.diplomes[0]!.id;
  // Its promotions join the active diploma, under that diploma's code.
  renommerPromos(E);
  saveData(E);
  return true;
}

/** What depends on a mention: its promotions, their students, the saved sheets of those promotions. */
export interface DependancesMention {
  promos: Promotion[];
  eleves: number;
  fiches: number;
  /** The mention its promotions would join: the active one, or the first remaining when it is the active one. */
  cible: Diplome | undefined;
}

export function dependancesMention(E: Espace, diplomeId: string): DependancesMention {
  const d = E.DATA;
  const promos = promotionsMigrees(E.promos, d).filter((p) => p.diplomeId === diplomeId);
  const ids = new Set(promos.map((p) => p.id));
  const fiches = E.fiches.filter((f) => promosNommees(E.promos, f).some((p) => ids.has(p.id))).length;
  const eleves = promos.reduce((n, p) => n + objets(p.liste).length, 0);
  const cible = d.activeDiplome === diplomeId ? d.diplomes.find((x) => x.id !== diplomeId) : diplomeDe(d, d.activeDiplome);
  return { promos, eleves, fiches, cible };
}

const pluriel = (n: number, mot: string) => `${n} ${mot}${n > 1 ? 's' : ''}`;

/**
 * What deleting a mention will do, said before the second click: the counts of what depends on
 * it and where its promotions go (they join the mention that stays active and take its code;
 * their sheets follow them, results included).
 */
export function avertissementSuppressionMention(E: Espace, diplomeId: string): string {
  const dep = dependancesMention(E, diplomeId);
  const n = dep.promos.length;
  if (!n) return 'Aucune promotion ne suit cette mention : seul son référentiel disparaît.';
  const comptes = `${pluriel(n, 'promotion')}, ${pluriel(dep.eleves, 'élève')} et ${pluriel(dep.fiches, 'évaluation')} en dépendent`;
  const p = dep.promos[0]!;
  const nouveau = promoNomAuto(p, dep.cible);
  const exemple = nouveau !== p.nom ? ` (${p.nom} devient ${nouveau}${n > 1 ? ', etc.' : ''})` : '';
  const cible = `« ${dipLabel(dep.cible) || 'sans nom'} »`;
  return `${comptes} : ${n > 1 ? 'ses promotions passent' : 'sa promotion passe'} à la mention ${cible} et ${n > 1 ? 'prennent' : 'prend'} son code${exemple} ; `
    + `leurs évaluations les suivent, avec leurs résultats.`;
}

/** The diplomas grouped by name (trimmed, lower case), in order of first appearance. */
export function groupesDiplomes(diplomes: readonly Diplome[]): Diplome[][] {
  const groupes = new Map<string, Diplome[]>();
  for (const dip of diplomes) {
    const cle = texte(dip.nom).trim().toLowerCase();
    groupes.set(cle, [...(groupes.get(cle) ?? []), dip]);
  }
  return [...groupes.values()];
}

/** The durations offered, in years. */
export const DUREES = [1, 2, 3, 4, 5] as const;

/** "1 an · 2 sem.", "3 ans · 6 sem." */
export function dureeLibelle(annees: number): string {
  return `${annees} an${annees > 1 ? 's' : ''} · ${2 * annees} sem.`;
}

/** Promotion names follow their diploma's code: after an edit that may change it, the renamed ones are stored. */
function renommerPromos(E: Espace): void {
  const avant = E.promos.map((p) => p.nom);
  promotionsMigrees(E.promos, E.DATA);
  if (E.promos.some((p, i) => p.nom !== avant[i])) savePromos(E);
}

/** Why a diploma cannot take that name: an empty one (its code and its promotions' names are built from it). */
export function refusNomDiplome(nom: string): string | null {
  return nom.trim() ? null : 'Le nom du diplôme ne peut pas être vide : ses deux premières lettres composent le code de ses mentions.';
}

/**
 * Renames every mention of a group (the mentions given by id); an empty name is refused and
 * nothing changes. Returns the refusal's message, or null once renamed.
 */
export function renommerDiplome(E: Espace, ids: readonly string[], nom: string): string | null {
  const refus = refusNomDiplome(nom);
  if (refus) return refus;
  for (const dip of E.DATA.diplomes) if (ids.includes(dip.id)) dip.nom = nom;
  renommerPromos(E);
  saveData(E);
  return null;
}

/**
 * Why a mention cannot take that code: another mention already has it, typed or automatic
 * (their promotions would carry the same names, "DNO-2025-2028", and their years the same
 * identifiers). An empty code stands for the automatic one, which must be free as well.
 */
export function refusCodeMention(d: Pick<Donnees, 'diplomes'>, id: string, code: string): string | null {
  const dip = diplomeDe(d, id);
  if (!dip) return null;
  const effectif = code.trim() || autoDipCode(dip);
  const cle = normaliser(effectif);
  const autre = cle ? d.diplomes.find((x) => x.id !== id && normaliser(dipCode(x)) === cle) : undefined;
  if (!autre) return null;
  const de = `déjà celui de ${dipLabel(autre) || 'une autre mention'}`;
  return code.trim()
    ? `Le code « ${code.trim()} » est ${de} : choisis-en un autre, pour que leurs promotions ne portent pas les mêmes noms.`
    : `Sans code, cette mention prendrait le code automatique ${effectif}, ${de} : écris-en un qui lui soit propre.`;
}

/** The codes that several mentions share (typed, or automatic from their names), each with their labels. */
export function codesEnDouble(d: Pick<Donnees, 'diplomes'>): { code: string; mentions: string[] }[] {
  const parCle = new Map<string, { code: string; mentions: string[] }>();
  for (const dip of d.diplomes) {
    const code = dipCode(dip);
    const cle = normaliser(code);
    if (!cle) continue;
    const g = parCle.get(cle) ?? { code, mentions: [] };
    g.mentions.push(dipLabel(dip) || 'sans nom');
    parCle.set(cle, g);
  }
  return [...parCle.values()].filter((g) => g.mentions.length > 1);
}

/**
 * Sets the duration of every mention of a group; every promotion is then migrated, which renames
 * those of these mentions ("DNO-2025-2028" becomes "DNO-2025-2027" in two years), and stored.
 */
export function changerDuree(E: Espace, ids: readonly string[], annees: number): void {
  for (const dip of E.DATA.diplomes) if (ids.includes(dip.id)) dip.duree = annees;
  promotionsMigrees(E.promos, E.DATA);
  savePromos(E);
  saveData(E);
}

/** The year levels offered: years 1 to 3, or to the longest duration or level beyond. */
export function anneesNiveaux(d: Donnees): number[] {
  const max = Math.max(3, ...d.diplomes.map((x) => dipDuree(x)), ...objets(d.niveaux).map((n) => Math.trunc(Number(n.annee)) || 0));
  return Array.from({ length: max }, (_, i) => i + 1);
}

/** Edits a year level's identifier or label; a level is created the first time one of its fields is written. */
export function modifierNiveau(E: Espace, annee: number, champ: 'code' | 'label', valeur: string): void {
  const d = E.DATA;
  let niveau = objets<Niveau>(d.niveaux).find((n) => Number(n.annee) === annee);
  if (!niveau) {
    niveau = { annee, code: '', label: '', semestres: annee <= 3 ? semsOfAnnee(annee) : [] };
    d.niveaux = [...objets<Niveau>(d.niveaux), niveau].sort((a, b) => Number(a.annee) - Number(b.annee));
  }
  niveau[champ] = valeur;
  saveData(E);
}

/**
 * Edits a mention's own fields ("Mention", "Code"); a code another mention has is refused and
 * nothing changes. Returns the refusal's message, or null once written.
 */
export function modifierMention(E: Espace, id: string, champ: 'mention' | 'code', valeur: string): string | null {
  const dip = diplomeDe(E.DATA, id);
  if (!dip) return null;
  const refus = champ === 'code' ? refusCodeMention(E.DATA, id, valeur) : null;
  if (refus) return refus;
  dip[champ] = valeur;
  renommerPromos(E);
  saveData(E);
  return null;
}

/** Makes another mention the active one (its framework becomes the working view). */
export function choisirMentionActive(E: Espace, id: string): void {
  if (!diplomeDe(E.DATA, id) || E.DATA.activeDiplome === id) return;
  E.DATA.activeDiplome = id;
  saveData(E);
}
