// Received frameworks against the local ones: their state (same framework, different, diploma
// absent, unknown), the differences shown to the user, and how a received framework is added:
// as a new version of the local diploma, or as a new diploma, its dictionary merged into ours.
import {
  cleReferentiel,
  contenuLisible,
  KINDS,
  memeDiplome,
  versionDeReference,
  type BaseFiche,
  type Catalogue,
  type EntreeCatalogue,
  type Kind,
} from '../coffre/catalogue';
import type { ElementReferentiel, FichierEchange, Structure } from './fichier-echange';
import { quatreTableaux } from './fichier-echange';
import { jsonCanonique } from '../socle/json-canonique';
import { copie, estObjet, lireJson, membre, poser, type Objet } from '../socle/json-sur';
import type { Entrees } from '../socle/magasin';
import { CLES } from '../socle/cles';

export type Generateur = (nature: string) => string;

/** Kind's first letter and 8 hexadecimal digits of a fresh random UUID: "v1a2b3c4d". */
export function genererIdentifiant(nature: string): string {
  return nature.charAt(0) + crypto.randomUUID().slice(0, 8);
}

export type EtatReferentiel =
  | { etat: 'inconnue' }
  | { etat: 'diplome-absent' }
  | { etat: 'different' }
  | { etat: 'identique'; versionId: string };

/** How a sheet's (or a framework's) base compares with the local catalogue. */
export function etatReferentiel(base: BaseFiche | null, catalogue: Catalogue): EtatReferentiel {
  if (!base) return { etat: 'inconnue' };
  const memes = catalogue.filter((e) => memeDiplome(e, base));
  if (memes.length === 0) return { etat: 'diplome-absent' };
  const egales = memes.filter((e) => e.empreinte === base.empreinte);
  if (egales.length === 0) return { etat: 'different' };
  return { etat: 'identique', versionId: (egales.find((e) => e.versionId !== '') ?? egales[0]!).versionId };
}

export interface Ecarts {
  ajoutes: string[];
  retires: string[];
  modifies: string[];
}
export type EcartsReferentiel = Record<Kind, Ecarts>;

const CLE_NATURELLE: Record<Kind, string> = { blocs: 'num', ues: 'nom', ecs: 'nom', competences: 'code' };

function parCle(contenu: unknown, kind: Kind): Map<string, string> {
  const resultat = new Map<string, string>();
  const liste = membre(contenu, kind);
  if (!Array.isArray(liste)) return resultat;
  for (const e of liste) {
    if (!estObjet(e)) continue;
    const v = membre(e, CLE_NATURELLE[kind]);
    resultat.set(typeof v === 'string' ? v : jsonCanonique(v), jsonCanonique(e));
  }
  return resultat;
}

/** Per kind, the natural keys added, removed and changed from the local content to the received one. */
export function ecartsReferentiel(local: unknown, recu: unknown): EcartsReferentiel {
  const a = local === null || local === undefined ? null : contenuLisible(local);
  const b = contenuLisible(recu);
  const resultat = {} as EcartsReferentiel;
  for (const k of KINDS) {
    const locaux = parCle(a, k);
    const recus = parCle(b, k);
    resultat[k] = {
      ajoutes: [...recus.keys()].filter((c) => !locaux.has(c)),
      retires: [...locaux.keys()].filter((c) => !recus.has(c)),
      modifies: [...recus].filter(([c, t]) => locaux.has(c) && locaux.get(c) !== t).map(([c]) => c),
    };
  }
  return resultat;
}

export type ActionReferentiel = 'ajouter' | 'creer-diplome' | 'aucune';

export interface LigneReferentiel {
  identifiant: string;
  diplome: string;
  mention: string;
  dateVersion: string;
  action: ActionReferentiel;
  diplomeId: string;
  differences: EcartsReferentiel | null;
  recu: ElementReferentiel;
}

/** One line per received framework, in file order. */
export function comparerReferentiels(fichier: FichierEchange, catalogue: Catalogue): LigneReferentiel[] {
  return fichier.referentiels.map((recu) => {
    const etat = etatReferentiel(recu, catalogue);
    const local = catalogue.find((e) => memeDiplome(e, recu));
    const action: ActionReferentiel = etat.etat === 'identique' ? 'aucune' : local ? 'ajouter' : 'creer-diplome';
    const diplomeId = action === 'ajouter' ? local!.diplomeId : '';
    return {
      identifiant: cleReferentiel(recu),
      diplome: recu.diplome,
      mention: recu.mention,
      dateVersion: recu.dateVersion,
      action,
      diplomeId,
      differences: action === 'ajouter' ? ecartsReferentiel(versionDeReference(catalogue, diplomeId)?.contenu ?? null, recu.contenuLisible) : null,
      recu,
    };
  });
}

const CHAMPS_NATURELS: Record<Kind, string[]> = {
  ues: ['nom', 'code'],
  ecs: ['nom'],
  blocs: ['num', 'nom'],
  competences: ['code', 'libelle'],
};

function cleDictionnaire(kind: Kind, e: Objet): string {
  return jsonCanonique(CHAMPS_NATURELS[kind].map((c) => membre(e, c) ?? ''));
}

/**
 * The local dictionary with the received elements merged in, and the received structure rewritten
 * to the merged ids. A received id unknown here is kept; a received id naming a different local
 * element is mapped to the local element with the received natural key, or to a new id.
 */
export function fusionnerDictionnaire(
  dicoLocal: Structure,
  recu: Pick<ElementReferentiel, 'structure' | 'dictionnaire'>,
  generer: Generateur,
): { dico: Structure; structure: Structure } {
  const dico = copie(dicoLocal);
  const correspondances = {} as Record<Kind, Map<string, string>>;
  for (const k of KINDS) {
    const table = new Map<string, string>();
    correspondances[k] = table;
    for (const e of recu.dictionnaire[k]) {
      const id = e.id as string;
      const cle = cleDictionnaire(k, e);
      const homonyme = dico[k].find((x) => x.id === id);
      if (!homonyme) dico[k].push(copie(e));
      else if (cleDictionnaire(k, homonyme) !== cle) {
        const meme = dico[k].find((x) => cleDictionnaire(k, x) === cle);
        if (meme) table.set(id, meme.id as string);
        else {
          const nouveau = generer(k);
          table.set(id, nouveau);
          dico[k].push({ ...copie(e), id: nouveau });
        }
      }
    }
  }
  const traduire = (k: Kind, id: unknown) => (typeof id === 'string' ? correspondances[k].get(id) ?? id : id);
  const structure = copie(recu.structure);
  for (const k of KINDS) for (const e of structure[k]) e.id = traduire(k, e.id);
  for (const ec of structure.ecs) if (typeof ec.ueId === 'string') ec.ueId = traduire('ues', ec.ueId);
  for (const c of structure.competences)
    if (Array.isArray(c.ecs)) for (const lien of c.ecs) if (estObjet(lien) && typeof lien.id === 'string') lien.id = traduire('ecs', lien.id);
  return { dico, structure };
}

export interface VersionRecue {
  id: string;
  date: string;
  note: string;
}

function objetMembre(record: Objet, cle: string): Objet {
  const v = membre(record, cle);
  if (estObjet(v)) return v;
  const nouveau: Objet = {};
  poser(record, cle, nouveau);
  return nouveau;
}

/** The record with the received framework appended as a version of the diploma; null when the record is malformed. */
export function ajouterVersion(record: unknown, diplomeId: string, recu: ElementReferentiel, version: VersionRecue, generer: Generateur): Objet | null {
  if (!estObjet(record)) return null;
  const dicoLocal = quatreTableaux(record.dico);
  if (!dicoLocal) return null;
  const resultat = copie(record);
  const { dico, structure } = fusionnerDictionnaire(dicoLocal, recu, generer);
  resultat.dico = dico;
  const versions = objetMembre(resultat, 'versions');
  const liste = membre(versions, diplomeId);
  const nouvelle = { id: version.id, date: version.date, note: version.note, snap: structure };
  poser(versions, diplomeId, Array.isArray(liste) ? [...liste, nouvelle] : [nouvelle]);
  return resultat;
}

function structureVide(v: unknown): boolean {
  const s = quatreTableaux(v);
  return !s || KINDS.every((k) => s[k].length === 0);
}

/** The lone diploma of a fresh installation, empty, unversioned and followed by no promotion; else null. */
export function diplomeReutilisable(record: unknown, diplomesDesPromotions: ReadonlySet<string>): string | null {
  const diplomes = membre(record, 'diplomes');
  if (!Array.isArray(diplomes) || diplomes.length !== 1) return null;
  const id = membre(diplomes[0], 'id');
  if (typeof id !== 'string' || diplomesDesPromotions.has(id)) return null;
  if (!structureVide(membre(membre(record, 'refs'), id))) return null;
  const versions = membre(membre(record, 'versions'), id);
  return Array.isArray(versions) && versions.length > 0 ? null : id;
}

/** The record with a diploma made of the received framework, in force; null when the record is malformed. */
export function creerDiplome(
  record: unknown,
  recu: ElementReferentiel,
  version: VersionRecue,
  reutilisable: string | null,
  generer: Generateur,
): { record: Objet; diplomeId: string } | null {
  if (!estObjet(record)) return null;
  const dicoLocal = quatreTableaux(record.dico);
  if (!dicoLocal) return null;
  const resultat = copie(record);
  const { dico, structure } = fusionnerDictionnaire(dicoLocal, recu, generer);
  resultat.dico = dico;
  const diplomeId = reutilisable ?? generer('diplome');
  const diplomes = Array.isArray(resultat.diplomes) ? resultat.diplomes : (resultat.diplomes = []);
  const reutilise = reutilisable === null ? undefined : diplomes.find((d) => membre(d, 'id') === reutilisable);
  if (estObjet(reutilise)) {
    reutilise.nom = recu.diplome;
    reutilise.mention = recu.mention;
  } else diplomes.push({ id: diplomeId, nom: recu.diplome, mention: recu.mention });
  poser(objetMembre(resultat, 'refs'), diplomeId, structure);
  poser(objetMembre(resultat, 'versions'), diplomeId, [{ id: version.id, date: version.date, note: version.note, snap: copie(structure) }]);
  poser(objetMembre(resultat, 'valide'), diplomeId, version.id);
  if (reutilisable !== null) resultat.activeDiplome = diplomeId;
  const niveaux = membre(resultat, 'niveaux');
  const niveauxRecus = membre(recu.contenuLisible.meta, 'niveaux');
  if ((!Array.isArray(niveaux) || niveaux.length === 0) && Array.isArray(niveauxRecus)) resultat.niveaux = copie(niveauxRecus);
  return { record: resultat, diplomeId };
}

/** A diploma the students' promotions can be attached to: a local one, or one a reception creates. */
export type DiplomeConnu = Pick<EntreeCatalogue, 'diplomeId' | 'diplome' | 'mention'>;

export interface OptionsReferentiels {
  dateDuJour: string;
  note: string;
  generer: Generateur;
}

export interface ReferentielsAppliques {
  entrees: Entrees;
  /** Line identifier → id of the version it created. */
  versionsCreees: Map<string, string>;
  /** The diplomas created (or the lone empty one reused) under the received names. */
  diplomesCrees: DiplomeConnu[];
}

/**
 * Adds the ticked framework lines to the workspace record: the new entries, per line identifier
 * the id of the version it created, and the diplomas it created.
 */
export function appliquerReferentiels(
  entrees: Entrees,
  lignes: readonly LigneReferentiel[],
  cochees: ReadonlySet<string>,
  options: OptionsReferentiels,
): ReferentielsAppliques {
  const versionsCreees = new Map<string, string>();
  let record: unknown = lireJson(entrees[CLES.data]);
  const promos = lireJson(entrees[CLES.promos]);
  const diplomesDesPromotions = new Set<string>(
    (Array.isArray(promos) ? promos : []).map((p) => membre(p, 'diplomeId')).filter((d): d is string => typeof d === 'string'),
  );
  // Diplomas created by this application, so that a second framework of the same diploma and
  // mention in one file becomes a version of it instead of a second diploma of the same name.
  const crees: DiplomeConnu[] = [];
  for (const ligne of lignes) {
    if (ligne.action === 'aucune' || !cochees.has(ligne.identifiant) || versionsCreees.has(ligne.identifiant)) continue;
    const version: VersionRecue = { id: options.generer('version'), date: ligne.recu.dateVersion || options.dateDuJour, note: options.note };
    let nouveau: Objet | null = null;
    const dejaCree = crees.find((c) => memeDiplome(c, ligne.recu));
    if (ligne.action === 'ajouter' || dejaCree) {
      nouveau = ajouterVersion(record, dejaCree ? dejaCree.diplomeId : ligne.diplomeId, ligne.recu, version, options.generer);
    } else {
      const cree = creerDiplome(record, ligne.recu, version, diplomeReutilisable(record, diplomesDesPromotions), options.generer);
      if (cree) {
        nouveau = cree.record;
        crees.push({ diplome: ligne.recu.diplome, mention: ligne.recu.mention, diplomeId: cree.diplomeId });
      }
    }
    if (!nouveau) continue;
    record = nouveau;
    versionsCreees.set(ligne.identifiant, version.id);
  }
  if (versionsCreees.size === 0) return { entrees, versionsCreees, diplomesCrees: crees };
  return { entrees: { ...entrees, [CLES.data]: JSON.stringify(record) }, versionsCreees, diplomesCrees: crees };
}

/** What the ticked framework lines would create, for a preview: versions and diplomas under stand-in ids. */
export type ReferentielsArrivants = Omit<ReferentielsAppliques, 'entrees'>;

/**
 * The versions and diplomas that applying the ticked framework lines would create, found by
 * applying them to a copy with stand-in ids, so that the preview and the application decide alike
 * (a diploma created, the lone empty one reused, a line skipped on a malformed record).
 */
export function referentielsArrivants(entrees: Entrees, lignes: readonly LigneReferentiel[], cochees: ReadonlySet<string>): ReferentielsArrivants {
  let compteur = 0;
  const { versionsCreees, diplomesCrees } = appliquerReferentiels(entrees, lignes, cochees, {
    dateDuJour: '',
    note: '',
    generer: (nature) => 'apercu-' + nature + '-' + ++compteur,
  });
  return { versionsCreees, diplomesCrees };
}

