// The rules of the framework editor ("Définir", "Constituer"): the dictionary's filter and new
// elements, erasing (refused while a saved version or a saved sheet still uses the element),
// unique competency codes within a mention, the planning matrix (columns, block groups, toggles),
// the per-year EC codes, and the summaries of the steps and of the validation panel.
import { SEMS, trierSems } from './calendrier';
import { ecCodeAt, ecNum, ecOrd } from './codes-ec';
import { dateLongue } from './calendrier';
import { dipLabel } from './etablissement';
import { newId } from './identifiants';
import { assocFor, refRemove } from './referentiel';
import type { Dico, Donnees, Espace, Kind, Lien, RefMention, Vue, VueComp, VueEc, VueUe } from './types';
import { estObjet, normaliser, objets, texte, textes } from './valeurs';
import { COULEUR_EC, INITIALE, KINDS, lireRef } from './vue';

export type EtapeConstituer = 'ues' | 'ecs' | 'tableau' | 'valider';
export const ETAPES_CONSTITUER: readonly { id: EtapeConstituer; label: string }[] = [
  { id: 'ues', label: "Unités d'enseignement" },
  { id: 'ecs', label: 'Enseignements constitutifs' },
  { id: 'tableau', label: 'Planification par semestre' },
  { id: 'valider', label: 'Validation' },
];

// ——— "Définir": the dictionary ———

/** The text a dictionary element is filtered on: its code, number, name and wording. */
function texteFiltre(e: Record<string, unknown>): string {
  return normaliser([e.code, e.num, e.nom, e.libelle].map(texte).join(' '));
}

/** The dictionary elements of a kind whose code, number, name or wording contain the filter (lower case, accents removed). */
export function filtrerDico<T extends Record<string, unknown>>(elements: readonly T[], q: string): T[] {
  const n = normaliser(q);
  return n ? elements.filter((e) => texteFiltre(e).includes(n)) : [...elements];
}

/** A competency code no competency of the dictionary has: "C", else "C1", "C2"… */
export function codeLibre(dico: Dico): string {
  const pris = new Set(objets(dico.competences).map((c) => normaliser(c.code)));
  if (!pris.has('c')) return 'C';
  for (let n = 1; ; n++) if (!pris.has(`c${n}`)) return `C${n}`;
}

/** "+ Nouveau" in "Définir": a new dictionary element of the kind, with empty fields (a name for a UE or an EC, a free code for a competency). */
export function nouvelElementDico(d: Donnees, kind: Kind): Record<string, unknown> {
  const liste = objets(d.dico[kind]);
  const id = newId(INITIALE[kind]);
  const e =
    kind === 'ues' ? { id, nom: 'Nouvelle UE', code: '', couleur: COULEUR_EC }
    : kind === 'ecs' ? { id, nom: 'Nouvel enseignement', couleur: COULEUR_EC }
    : kind === 'blocs' ? { id, num: String(liste.length + 1), nom: '' }
    : { id, code: codeLibre(d.dico), libelle: '' };
  if (!Array.isArray(d.dico[kind])) d.dico[kind] = [];
  (d.dico[kind] as unknown[]).push(e);
  return e;
}

/** The frameworks of every mention, the active one read from its view while it is materialised. */
function cadres(d: Donnees): { diplomeId: string; ref: Partial<RefMention> }[] {
  return d.diplomes.map((dip) => ({
    diplomeId: dip.id,
    ref: (d._viewOf === dip.id && KINDS.every((k) => Array.isArray(d[k])) ? d : lireRef(d, dip.id)) as Partial<RefMention>,
  }));
}

/**
 * Why a competency code cannot be given to a competency: another competency retained by a mention
 * that retains this one already has it (a lookup by code would merge the two). Null when the code is free.
 */
export function refusCode(d: Donnees, compId: string, code: string): string | null {
  const cle = normaliser(code);
  if (!cle) return 'Le code de la compétence ne peut pas être vide.';
  const parId = new Map(objets(d.dico.competences).map((c) => [texte(c.id), normaliser(c.code)] as const));
  for (const { diplomeId, ref } of cadres(d)) {
    const ids = objets(ref?.competences).map((c) => texte(c.id));
    if (!ids.includes(compId)) continue;
    if (ids.some((id) => id !== compId && parId.get(id) === cle)) {
      return `Le code « ${code.trim()} » est déjà celui d'une autre compétence de ${dipLabel(d.diplomes.find((x) => x.id === diplomeId))} : choisis-en un autre.`;
    }
  }
  return null;
}

/** Why a dictionary competency cannot join a mention: the mention already has a competency with its code. */
export function refusAjoutCompetence(d: Donnees, diplomeId: string, compId: string): string | null {
  const code = normaliser(objets(d.dico.competences).find((c) => c.id === compId)?.code);
  const ref = cadres(d).find((x) => x.diplomeId === diplomeId)?.ref;
  const codes = new Map(objets(d.dico.competences).map((c) => [texte(c.id), normaliser(c.code)] as const));
  const doublon = objets(ref?.competences).some((c) => c.id !== compId && codes.get(c.id) === code);
  return doublon ? `Ce référentiel a déjà une compétence de code « ${texte(objets(d.dico.competences).find((c) => c.id === compId)?.code)} ».` : null;
}

/** Writes a competency's code in the dictionary unless it is refused; the refusal's message otherwise. */
export function changerCodeCompetence(d: Donnees, compId: string, code: string): string | null {
  const refus = refusCode(d, compId, code);
  if (refus) return refus;
  const e = objets(d.dico.competences).find((c) => c.id === compId);
  if (e) e.code = code;
  for (const c of objets<VueComp>(d.competences)) if (c.id === compId) c.code = code;
  return null;
}

/** Where a dictionary element is still used: the saved versions (mention and date) and the saved sheets (titles). */
export function usagesElement(E: Espace, kind: Kind, id: string): { versions: string[]; fiches: string[] } {
  const d = E.DATA;
  const versions: string[] = [];
  const codesEc = new Set<string>();
  const avecCodes = (liste: unknown) => {
    for (const e of objets(liste)) if (e.id === id && estObjet(e.codes)) for (const c of Object.values(e.codes)) if (texte(c).trim()) codesEc.add(texte(c).trim());
  };
  for (const dip of d.diplomes) {
    const liste = estObjet(d.versions) ? d.versions[dip.id] : undefined;
    for (const v of objets(liste)) {
      if (!estObjet(v.snap)) continue;
      if (objets(v.snap[kind]).some((e) => e.id === id)) versions.push(`${dipLabel(dip)} (version du ${dateLongue(texte(v.date))})`);
      if (kind === 'ecs') avecCodes(v.snap.ecs);
    }
  }
  if (kind === 'ecs') for (const { ref } of cadres(d)) avecCodes(ref?.ecs);
  const entree = objets(d.dico[kind]).find((e) => e.id === id);
  const utilise = (f: (typeof E.fiches)[number]): boolean => {
    if (kind === 'competences') return objets(f.items).some((it) => it.code === texte(entree?.code)) || f.compCode === texte(entree?.code);
    if (kind === 'ecs') return textes(f.ecCodes).some((c) => codesEc.has(c)) || objets(f.items).some((it) => textes(it.ecs).some((c) => codesEc.has(c)));
    if (kind === 'ues') return textes(f.ues).includes(texte(entree?.nom));
    return false;
  };
  return { versions, fiches: E.fiches.filter(utilise).map((f) => texte(f.titre).trim() || 'Sans titre') };
}

/**
 * "Effacer" on a dictionary element: removed from the dictionary and from every mention's framework,
 * unless a saved version or a saved sheet still uses it (versions keep only the associations, so the
 * element's wording would vanish from them). Returns the refusal's message, or null once erased.
 */
export function effacerDuDico(E: Espace, kind: Kind, id: string): string | null {
  const d = E.DATA;
  const u = usagesElement(E, kind, id);
  if (u.versions.length || u.fiches.length) {
    const ou = [
      u.versions.length ? `les versions validées ${u.versions.join(', ')}` : '',
      u.fiches.length ? `les évaluations enregistrées ${u.fiches.map((t) => `« ${t} »`).join(', ')}` : '',
    ].filter(Boolean).join(' et ');
    return `Impossible d'effacer cet élément : il sert encore dans ${ou}. Retire-le du référentiel de la mention (« Retirer ») : les versions et les évaluations le gardent.`;
  }
  const liste = d.dico[kind];
  if (Array.isArray(liste)) d.dico[kind] = liste.filter((e: { id?: string }) => e?.id !== id) as never;
  for (const { ref } of cadres(d)) if (ref) refRemove(ref, kind, id);
  if (estObjet(d.refs)) for (const ref of Object.values(d.refs)) if (estObjet(ref)) refRemove(ref, kind, id);
  return null;
}

// ——— "Constituer": the active mention's framework ———

/** The summaries of the four steps. */
export function resumesConstituer(vue: Vue, etatValidation: string): Record<EtapeConstituer, string> {
  const sansUe = vue.ecs.filter((e) => !vue.ues.some((u) => u.id === e.ueId)).length;
  const planifiees = vue.competences.filter((c) => c.ecs.some((l) => l.sems.length > 0)).length;
  return {
    ues: `${vue.ues.length} UE`,
    ecs: `${vue.ecs.length} EC${sansUe ? ` · ${sansUe} sans UE` : ''}`,
    tableau: `${planifiees} / ${vue.competences.length} compétences planifiées`,
    valider: etatValidation,
  };
}

/** A semester toggle of an UE or EC: added (kept sorted) or removed. */
export function basculerSemestre(sems: readonly string[], sem: string): string[] {
  return sems.includes(sem) ? sems.filter((s) => s !== sem) : trierSems([...sems, sem]);
}

/** The semesters an EC cannot run in: those outside its UE's ("Hors des semestres de l'UE"). */
export function semsHorsUe(vue: Vue, ec: VueEc): string[] {
  const ue = vue.ues.find((u) => u.id === ec.ueId);
  return ue ? SEMS.filter((s) => !ue.sems.includes(s)) : [];
}

const cleCodeEc = (code: unknown) => normaliser(code).replace(/\s+/g, '');

/**
 * Why an EC cannot take that code: another EC of the mention has it, in any year (sheets and
 * service assignments name ECs by code, and could not tell the two apart). Null when it is free.
 */
export function refusCodeEc(vue: Pick<Vue, 'ecs'>, ecId: string, code: string): string | null {
  const cle = cleCodeEc(code);
  if (!cle) return null;
  const autre = vue.ecs.find((e) => e.id !== ecId && estObjet(e.codes) && Object.values(e.codes).some((c) => cleCodeEc(c) === cle));
  return autre ? `Le code « ${code.trim()} » est déjà celui de l'EC « ${texte(autre.nom).trim() || 'sans nom'} » dans ce référentiel : choisis-en un autre.` : null;
}

/** Writes an EC's code for a year unless another EC of the mention has it; the refusal's message otherwise. */
export function ecrireCodeEc(vue: Pick<Vue, 'ecs'>, ec: VueEc, annee: number, valeur: string): string | null {
  const refus = refusCodeEc(vue, ec.id, valeur);
  if (refus) return refus;
  changerCodeEc(ec, annee, valeur);
  return null;
}

/** Why a UE or an EC of the dictionary cannot take that name: an empty one (it would show as a blank choice). */
export function refusNomDico(kind: Kind, nom: string): string | null {
  if (nom.trim()) return null;
  if (kind === 'ues') return "Le nom de l'UE ne peut pas être vide : écris-en un.";
  if (kind === 'ecs') return "L'intitulé de l'EC ne peut pas être vide : écris-en un.";
  return null;
}

/** The per-year code field of an EC: the value trimmed, an empty value removing that year's code. */
export function changerCodeEc(ec: VueEc, annee: number, valeur: string): void {
  const v = valeur.trim();
  const codes = { ...(estObjet(ec.codes) ? ec.codes : {}) };
  if (v) codes[annee] = v;
  else delete codes[annee];
  ec.codes = codes;
}

/**
 * A matrix toggle (competency, EC, semester): creates the link if needed, adds or removes the
 * semester (kept sorted), and drops a link left without semester. True when the toggle is now on.
 */
export function basculerLien(comp: VueComp, ecId: string, sem: string): boolean {
  let lien = comp.ecs.find((l) => l.id === ecId);
  if (!lien) {
    lien = { id: ecId, sems: [] };
    comp.ecs.push(lien);
  }
  const on = !lien.sems.includes(sem);
  lien.sems = basculerSemestre(lien.sems, sem);
  if (!lien.sems.length) comp.ecs = comp.ecs.filter((l) => l !== lien);
  comp.ecIds = comp.ecs.map((l: Lien) => l.id);
  return on;
}

export interface ColonneMatrice { ec: VueEc; sem: string | null; code: string }
export interface GroupeColonnes { nom: string; couleur: string; colonnes: ColonneMatrice[] }

/**
 * The matrix columns: per UE of the mention in its order, its ECs in `ecOrd` order, then "Sans
 * unité" for ECs whose UE is not in the mention; one column per semester of the EC (one blank
 * column when it has none). A semester filter keeps the ECs running then, with that column only.
 */
export function colonnesMatrice(vue: Vue, msem = ''): GroupeColonnes[] {
  const parOrd = (a: VueEc, b: VueEc) => ecOrd(a) - ecOrd(b);
  const colonnes = (ecs: VueEc[]): ColonneMatrice[] =>
    ecs.sort(parOrd).flatMap((ec): ColonneMatrice[] => {
      const sems = trierSems(ec.sems);
      if (msem) return sems.includes(msem) ? [{ ec, sem: msem, code: ecCodeAt(ec, msem) || '—' }] : [];
      return sems.length ? sems.map((sem) => ({ ec, sem, code: ecCodeAt(ec, sem) || '—' })) : [{ ec, sem: null, code: '' }];
    });
  const groupes: GroupeColonnes[] = vue.ues.map((u: VueUe) => ({
    nom: u.nom, couleur: u.couleur || COULEUR_EC, colonnes: colonnes(vue.ecs.filter((e) => e.ueId === u.id)),
  }));
  groupes.push({ nom: 'Sans unité', couleur: COULEUR_EC, colonnes: colonnes(vue.ecs.filter((e) => !vue.ues.some((u) => u.id === e.ueId))) });
  return groupes.filter((g) => g.colonnes.length > 0);
}

export interface GroupeBloc { num: string; blocId: string | null; bande: string; competences: VueComp[] }

/** The matrix rows: by block in numeric order, then the competencies without block; each group sorted by `ecNum`. */
export function groupesMatrice(vue: Vue): GroupeBloc[] {
  const blocs = [...vue.blocs].sort((a, b) => Number(a.num) - Number(b.num) || a.num.localeCompare(b.num));
  const nums = new Set(blocs.map((b) => b.num));
  const tri = (l: VueComp[]) => l.sort((a, b) => ecNum(a.code) - ecNum(b.code));
  const compte = (n: number) => `${n} compétence${n > 1 ? 's' : ''}`;
  const groupes: GroupeBloc[] = blocs.map((b) => {
    const cs = tri(vue.competences.filter((c) => c.bloc === b.num));
    return { num: b.num, blocId: b.id, bande: `Bloc ${b.num} · ${b.nom} (${compte(cs.length)})`, competences: cs };
  });
  const sans = tri(vue.competences.filter((c) => !nums.has(c.bloc)));
  groupes.push({ num: '', blocId: null, bande: `Bloc — · compétences sans bloc (${compte(sans.length)})`, competences: sans });
  return groupes;
}

/** The number of ECs a competency is linked to in at least one of the columns shown. */
export function ecsLieesVisibles(comp: VueComp, groupes: readonly GroupeColonnes[]): number {
  const ids = new Set<string>();
  for (const g of groupes) for (const col of g.colonnes) {
    if (col.sem && comp.ecs.some((l) => l.id === col.ec.id && l.sems.includes(col.sem!))) ids.add(col.ec.id);
  }
  return ids.size;
}

/** The validation panel's counts and, in warning colour, the competencies attached to no semester. */
export function bilanValidation(vue: Vue): { comptes: string; alerte: string } {
  const planifiees = vue.competences.filter((c) => c.ecs.some((l) => l.sems.length > 0)).length;
  const n = vue.competences.length - planifiees;
  return {
    comptes: `${vue.ues.length} UE · ${vue.ecs.length} EC · ${vue.blocs.length} blocs · ${vue.competences.length} compétences · ${planifiees} planifiées sur un semestre`,
    alerte: n ? `${n} compétence${n > 1 ? 's ne sont rattachées' : " n'est rattachée"} à aucun semestre (étape 3).` : '',
  };
}

/** The counts of a version's snapshot: "4 UE · 13 EC · 11 blocs · 37 compétences". */
export function comptesInstantane(snap: unknown): string {
  const n = (k: Kind) => (estObjet(snap) && Array.isArray(snap[k]) ? snap[k].length : 0);
  return `${n('ues')} UE · ${n('ecs')} EC · ${n('blocs')} blocs · ${n('competences')} compétences`;
}

/**
 * A dictionary competency added to the active mention from the matrix, under a block (its
 * association proposed by `assocFor`, its block set in this mention only). The refusal's message
 * when the mention already has its code.
 */
export function ajouterCompetenceAuBloc(d: Donnees, compId: string, bloc: string): string | null {
  const refus = refusAjoutCompetence(d, d.activeDiplome, compId);
  if (refus) return refus;
  const e = objets(d.dico.competences).find((x) => x.id === compId);
  if (!e || !Array.isArray(d.competences)) return null;
  const a = assocFor(d, d.activeDiplome, 'competences', compId);
  const liens = objets<Lien>(a.ecs);
  d.competences.push({
    id: compId, code: texte(e.code), libelle: texte(e.libelle), bloc, ecs: liens, diplomeId: d.activeDiplome, ecIds: liens.map((l) => l.id),
  });
  return null;
}

/** "Nouvel élément (créé dans le dictionnaire)" in "Constituer": a new UE or EC in the active mention's view. */
export function nouvelElementMention(d: Donnees, kind: 'ues' | 'ecs'): string {
  if (kind === 'ues') {
    const id = newId('u');
    d.ues?.push({ id, code: '', nom: 'Nouvelle UE', couleur: COULEUR_EC, sems: [...SEMS], diplomeId: d.activeDiplome });
    return id;
  }
  const id = newId('e');
  d.ecs?.push({ id, nom: 'Nouvel enseignement', couleur: COULEUR_EC, ects: '', ueId: d.ues?.[0]?.id ?? '', sems: [], codes: {} });
  return id;
}
