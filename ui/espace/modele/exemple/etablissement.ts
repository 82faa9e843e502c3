// The establishment's records the example makes sure of, without ever taking one away: its
// teachers, a framework for the active mention (the default one, in an empty mention or in a mention
// of its own), and the mention it works in beside the teacher's promotions.
import { buildData, SUPPORTS_DEF } from '../construction';
import { diplomeDe, dipCode, dipDuree } from '../etablissement';
import { newId, uid } from '../identifiants';
import { migrateData } from '../migrations';
import { addMention } from '../referentiel';
import { REF_DEFAULT } from '../referentiel-defaut';
import type { Diplome, Donnees, Enseignant, Promotion, RefMention } from '../types';
import { copie, normaliser, objets, texte, type Brut } from '../valeurs';
import { absorb, INITIALE, KINDS, materialize } from '../vue';

/** A teacher of that name, added (with a `uid()` id, marked as the example's) when missing. */
export function assurerEnseignant(d: Donnees, nom: string, discipline: string): Enseignant {
  const cle = normaliser(nom);
  const existant = objets<Enseignant>(d.enseignants).find((t) => normaliser(t.nom) === cle);
  if (existant) return existant;
  const ids = new Set(objets<Enseignant>(d.enseignants).map((t) => t.id));
  let id = uid();
  while (ids.has(id)) id = uid();
  const t: Enseignant = { id, nom, discipline, demo: true };
  d.enseignants.push(t);
  return t;
}

/** A mention without any competency (the active one, when the example must install a framework). */
function sansCompetence(d: Donnees, diplomeId: string): boolean {
  return objets(d.refs[diplomeId]?.competences).length === 0;
}

function mentionVide(d: Donnees, diplomeId: string): boolean {
  return KINDS.every((k) => objets(d.refs[diplomeId]?.[k]).length === 0);
}

/**
 * Installs the default framework into a mention: its dictionary entries join the dictionary (ids
 * already taken are renumbered), its associations become the mention's. The teacher's other
 * mentions, teachers, establishment, assignments and versions stay as they are.
 */
function installerReferentielDefaut(d: Donnees, diplomeId: string): void {
  const def = migrateData(buildData(REF_DEFAULT, [...SUPPORTS_DEF]));
  const pris = new Set<string>();
  for (const k of KINDS) for (const e of objets(d.dico[k])) pris.add(texte(e.id));
  const nouveaux = new Map<string, string>();
  for (const k of KINDS) {
    for (const e of objets(def.dico[k])) {
      let id = texte(e.id);
      if (pris.has(id)) {
        id = newId(INITIALE[k]);
        while (pris.has(id)) id = newId(INITIALE[k]);
        nouveaux.set(texte(e.id), id);
      }
      pris.add(id);
      (d.dico[k] as Brut[]).push({ ...e, id });
    }
  }
  const r = (id: unknown) => nouveaux.get(texte(id)) ?? texte(id);
  const src = def.refs[def.activeDiplome]!;
  const ref: RefMention = {
    ues: src.ues.map((a) => ({ ...a, id: r(a.id) })),
    ecs: src.ecs.map((a) => ({ ...a, id: r(a.id), ueId: a.ueId ? r(a.ueId) : '' })),
    blocs: src.blocs.map((a) => ({ ...a, id: r(a.id) })),
    competences: src.competences.map((a) => ({ ...a, id: r(a.id), ecs: objets(a.ecs).map((l) => ({ id: r(l.id), sems: [...l.sems] })) })),
  };
  d.refs[diplomeId] = ref;
  if (!objets(d.niveaux).length) d.niveaux = copie(def.niveaux);
  if (!objets(d.livrables).length) d.livrables = copie(def.livrables);
  const dip = diplomeDe(d, diplomeId)!;
  // The untouched diploma of a fresh installation takes the framework's name, as the framework says.
  if (texte(dip.nom) === 'Diplôme' && !texte(dip.mention) && !texte(dip.code)) {
    const modele = def.diplomes[0]!;
    dip.nom = modele.nom;
    dip.mention = modele.mention;
  }
}

/**
 * Step 1: when the active mention has no competency, the default framework. An empty mention
 * receives it; a mention holding the teacher's own UEs or ECs keeps them, and the framework goes
 * into a new mention of the example, made active.
 */
export function assurerReferentiel(d: Donnees): void {
  const a = d.activeDiplome;
  if (!sansCompetence(d, a)) return;
  if (mentionVide(d, a)) {
    installerReferentielDefaut(d, a);
  } else {
    const nom = 'DN MADE';
    const libre = !d.diplomes.some((x) => normaliser(x.nom) === normaliser(nom) && normaliser(x.mention) === 'objet');
    const dip: Diplome = { id: newId('d'), nom, mention: libre ? 'Objet' : 'Objet (exemple)', code: '', duree: 3, demo: true };
    d.diplomes.push(dip);
    installerReferentielDefaut(d, dip.id);
    d.activeDiplome = dip.id;
  }
  materialize(d);
}

/** A code no other mention uses, from a base ("DNOX", then "DNOX2"…). */
function codeLibre(d: Donnees, base: string): string {
  const pris = new Set(d.diplomes.map((x) => dipCode(x)));
  let code = base;
  for (let i = 2; pris.has(code); i++) code = base + i;
  return code;
}

/**
 * The mention the example works in for a mention of the establishment: that mention itself,
 * unless the teacher's own promotions occupy one of the start years the example fills (from
 * Y − duration to Y); then a mention of the example beside it, same framework, its own code, so
 * that no promotion of the example ever shares a name with one of the teacher's.
 */
export function mentionDeTravail(d: Donnees, promos: readonly Promotion[], dip: Diplome, Y: number): Diplome {
  const duree = dipDuree(dip);
  const occupee = promos.some((p) => p.diplomeId === dip.id && p.demo !== true && Number(p.debut) >= Y - duree && Number(p.debut) <= Y);
  if (!occupee) return dip;
  const mention = `${texte(dip.mention).trim() || texte(dip.nom).trim()} (exemple)`;
  const existante = d.diplomes.find((x) => x.demo === true && normaliser(x.nom) === normaliser(dip.nom) && normaliser(x.mention) === normaliser(mention));
  if (existante) return existante;
  const copieDip = addMention(d, dip.id, texte(dip.nom));
  copieDip.mention = mention;
  copieDip.code = codeLibre(d, `${dipCode(dip) || 'DN'}X`);
  copieDip.duree = duree;
  copieDip.demo = true;
  return copieDip;
}

/** Makes a mention the active one, its view rebuilt (the former view written back first). */
export function activer(d: Donnees, id: string): void {
  absorb(d);
  d.activeDiplome = id;
  materialize(d);
}
