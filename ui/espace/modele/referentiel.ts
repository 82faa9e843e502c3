// The framework of a mention as the editors and the evaluation code use it: the queries on REF
// (competencies and ECs of a semester, labels), a competency's link to an EC, and the operations
// that change which dictionary elements a mention retains (`assocFor`, `refRemove`, `addMention`).
import { SEMS } from './calendrier';
import { ecNum } from './codes-ec';
import { newId } from './identifiants';
import type { Diplome, Donnees, Kind, Lien, RefComp, RefEntree, RefMention, Referentiel } from './types';
import { copie, estObjet, objets, texte, type Brut } from './valeurs';
import { absorb, KINDS, lireRef, REF_F, refVide } from './vue';

/** A competency's link to an EC, or none. */
export function lienEc(comp: { ecs?: Lien[] }, ecId: string): Lien | undefined {
  return objets<Lien>(comp.ecs).find((l) => l.id === ecId);
}

/** The competency's entries of that semester. */
export function ecsOf(comp: RefComp, sem: string): RefEntree[] {
  return comp.ecs.filter((e) => e.sem === sem);
}

/** The competencies mobilised in a semester: at least one entry in it. */
export function compsFor(ref: Referentiel, sem: string): RefComp[] {
  return ref.competences.filter((c) => c.ecs.some((e) => e.sem === sem));
}

export interface EcDuSemestre { ec: string; nom: string; ue: string; couleur: string }

/** The distinct EC codes of a semester (details from their first occurrence), sorted by `ecNum`. */
export function ecsOfSem(ref: Referentiel, sem: string): EcDuSemestre[] {
  const vus = new Map<string, EcDuSemestre>();
  for (const c of ref.competences) {
    for (const e of c.ecs) {
      if (e.sem === sem && !vus.has(e.ec)) vus.set(e.ec, { ec: e.ec, nom: e.nom, ue: e.ue, couleur: e.couleur });
    }
  }
  return [...vus.values()].sort((a, b) => ecNum(a.ec) - ecNum(b.ec));
}

/** The distinct UE names of the semester's ECs, in their order. */
export function uesOfSem(ref: Referentiel, sem: string): string[] {
  return [...new Set(ecsOfSem(ref, sem).map((e) => e.ue))];
}

export function ecEntry(ref: Referentiel, code: string, sem: string): EcDuSemestre | undefined {
  return ecsOfSem(ref, sem).find((e) => e.ec === code);
}

export function ecLabel(entree: Pick<EcDuSemestre, 'ec' | 'nom'>): string {
  return `${entree.ec} · ${entree.nom}`;
}

export function compLabel(ref: Referentiel, code: string): string {
  const c = ref.competences.find((x) => x.code === code);
  return c ? `${code} · ${c.libelle}` : code;
}

/** The block's name, else "Bloc " and the number. */
export function blocName(ref: Referentiel, num: unknown): string {
  const b = ref.blocs.find((x) => x.num === texte(num));
  return b ? b.nom : `Bloc ${texte(num)}`;
}

/** A mention's current framework: the view while it is the materialised mention, else the stored associations. */
function cadreDe(d: Donnees, diplomeId: string): Partial<RefMention> | undefined {
  if (d._viewOf === diplomeId && KINDS.every((k) => Array.isArray(d[k]))) return d as Partial<RefMention>;
  return lireRef(d, diplomeId);
}

/**
 * The association proposed when a dictionary element is added to a mention: its association in
 * another mention (the first found, deep-copied), else its id alone, fitted to the target framework.
 */
export function assocFor(d: Donnees, diplomeId: string, kind: Kind, dicoId: string): Brut {
  let a: Brut | undefined;
  for (const dip of d.diplomes) {
    if (dip.id === diplomeId) continue;
    const trouvee = objets(cadreDe(d, dip.id)?.[kind]).find((x) => x.id === dicoId);
    if (trouvee) {
      // Only the association's own fields: a view item also carries the dictionary's.
      a = { id: dicoId };
      for (const f of REF_F[kind]) if (trouvee[f] !== undefined) a[f] = copie(trouvee[f]);
      break;
    }
  }
  a ??= { id: dicoId };
  const cible = cadreDe(d, diplomeId) ?? refVide();
  if (kind === 'ues') {
    if (!Array.isArray(a.sems) || a.sems.length === 0) a.sems = [...SEMS];
    delete a.ects;
  } else if (kind === 'ecs') {
    const ues = objets(cible.ues).map((u) => u.id);
    if (!ues.includes(a.ueId)) a.ueId = ues[0] ?? '';
    if (!Array.isArray(a.sems)) a.sems = [];
    if (a.ects == null) a.ects = '';
    if (!estObjet(a.codes)) a.codes = {};
  } else if (kind === 'competences') {
    const ecs = new Set(objets(cible.ecs).map((e) => e.id));
    a.ecs = objets(a.ecs).filter((l) => ecs.has(l.id));
    if (a.bloc == null) a.bloc = '';
  }
  return a;
}

/**
 * Removes an element from a mention's framework (or from the view): a removed UE leaves its ECs
 * without UE; a removed EC loses every competency's link to it. The dictionary entry stays.
 */
export function refRemove(ref: Partial<RefMention>, kind: Kind, id: string): void {
  const liste = ref[kind];
  if (Array.isArray(liste)) {
    for (let i = liste.length - 1; i >= 0; i--) if (liste[i]?.id === id) liste.splice(i, 1);
  }
  if (kind === 'ues') {
    for (const e of objets(ref.ecs)) if (e.ueId === id) e.ueId = '';
  } else if (kind === 'ecs') {
    for (const c of objets(ref.competences)) {
      if (Array.isArray(c.ecs)) c.ecs = c.ecs.filter((l: Lien) => l?.id !== id);
      if (Array.isArray(c.ecIds)) c.ecIds = c.ecIds.filter((x: string) => x !== id);
    }
  }
}

/**
 * A new mention of a diploma: same name, empty mention and code, and a copy of the source
 * mention's framework (the same dictionary elements and associations). The caller sets its
 * duration and makes it active.
 */
export function addMention(d: Donnees, sourceId: string, nom: string): Diplome {
  absorb(d);
  const dip: Diplome = { id: newId('d'), nom, mention: '', code: '' };
  const source = lireRef(d, sourceId);
  const ref = refVide();
  for (const k of KINDS) ref[k] = copie(objets(source?.[k])) as never;
  d.diplomes.push(dip);
  d.refs[dip.id] = ref;
  return dip;
}
