// Exchange files between teachers: what one carries (sheets' models with their framework's
// fingerprint, frameworks, and on request promotions, students and results), composing it from a
// selection, writing it plain or sealed, and reading a received one back to validated shapes.
import {
  baseDeFiche,
  contenuLisible,
  fichesDe,
  KINDS,
  promotionDeFiche,
  promotionsDe,
  versionDeReference,
  versionsDe,
  diplomesDe,
  type BaseFiche,
  type Catalogue,
  type EntreeCatalogue,
} from '../coffre/catalogue';
import { CLE_JOURNAL, CLES } from '../socle/cles';
import { normaliserNom } from '../coffre/identite';
import { lireJournal, modeleEvaluation } from '../coffre/journal';
import { copie, estIdentifiant, estObjet, lireJson, membre, poser, type Objet } from '../socle/json-sur';
import type { Entrees } from '../socle/magasin';

export const FORMAT_ECHANGE = 'zelmo-echange';
export const VERSION_ECHANGE = 1;
export const NOM_FICHIER_ECHANGE = 'evaluations.zelmo';
export const FILTRE_FICHIER_ECHANGE = { libelle: "Fichier d'échange ZELMO", extension: 'zelmo' };
/** The open command refuses larger files; a text read from one is never longer than this. */
export const TAILLE_MAX_ECHANGE = 20_971_520;
/** Deeper nesting than any sheet or framework has: a hostile file, refused before it is walked. */
export const PROFONDEUR_MAX_ECHANGE = 64;

/** Members of a sheet that carry its students, sent only in a protected file. */
const CHAMPS_ELEVES = ['res', 'eleves', 'eleveIds', 'eleveId', 'restit'] as const;

export interface DonneesEleves {
  /** The sent promotion the sheet's students belong to; empty for a hand-typed list. */
  promotionId: string;
  champs: Objet;
}

export interface ElementEvaluation {
  donneesEleves: DonneesEleves | null;
  modele: Objet;
  modifieLe: string;
  modifiePar: string;
  base: BaseFiche | null;
}

export interface Structure {
  ues: Objet[];
  ecs: Objet[];
  blocs: Objet[];
  competences: Objet[];
}

export interface ElementReferentiel extends BaseFiche {
  structure: Structure;
  dictionnaire: Structure;
  contenuLisible: Objet;
}

export interface ElevePromotion {
  id: string;
  nom: string;
}

export interface ElementPromotion {
  id: string;
  nom: string;
  diplome: string;
  mention: string;
  debut: number | null;
  eleves: ElevePromotion[];
}

export interface FichierEchange {
  format: typeof FORMAT_ECHANGE;
  version: number;
  creeLe: string;
  expediteur: string;
  evaluations: ElementEvaluation[];
  referentiels: ElementReferentiel[];
  promotions: ElementPromotion[];
}

export type CodeLecture = 'illisible' | 'format-inconnu' | 'version-trop-recente';

export const MESSAGES_LECTURE: Record<CodeLecture, string> = {
  illisible: "Ce fichier n'est pas un fichier d'échange ZELMO, ou il est endommagé.",
  'format-inconnu': "Ce fichier n'est pas un fichier d'échange ZELMO.",
  'version-trop-recente':
    "Ce fichier a été créé par une version plus récente de ZELMO. Mettez l'application à jour pour l'ouvrir.",
};

/** The four kinds as arrays of objects with non-empty string ids, reduced to them; else null. */
export function quatreTableaux(v: unknown): Structure | null {
  if (!estObjet(v)) return null;
  const resultat: Partial<Structure> = {};
  for (const k of KINDS) {
    const liste = membre(v, k);
    if (!Array.isArray(liste) || !liste.every((e) => estObjet(e) && estIdentifiant(membre(e, 'id')))) return null;
    resultat[k] = liste as Objet[];
  }
  return resultat as Structure;
}

function elevesDeListe(liste: unknown): ElevePromotion[] {
  if (!Array.isArray(liste)) return [];
  return liste
    .filter((e) => estObjet(e) && estIdentifiant(membre(e, 'id')) && typeof membre(e, 'nom') === 'string')
    .map((e) => ({ id: (e as Objet).id as string, nom: (e as Objet).nom as string }));
}

function champsEleves(fiche: Objet): Objet {
  const champs: Objet = {};
  for (const m of CHAMPS_ELEVES) if (Object.prototype.hasOwnProperty.call(fiche, m)) poser(champs, m, copie(fiche[m]));
  return champs;
}

/**
 * The exchange file for a selection: the ticked sheets in stored order, the ticked diplomas'
 * reference versions in ticking order, and, with students, the sheets' promotions and results.
 */
export function composerFichierEchange(
  entrees: Entrees,
  fichesChoisies: ReadonlySet<string>,
  creeLe: string,
  expediteur: string,
  catalogue: Catalogue,
  diplomesChoisis: Iterable<string>,
  avecEleves: boolean,
): FichierEchange {
  const donnees = lireJson(entrees[CLES.data]);
  const promos = promotionsDe(entrees);
  const journal = lireJournal(entrees[CLE_JOURNAL]);
  const diplomes = diplomesDe(donnees);
  const evaluations: ElementEvaluation[] = [];
  const promotions: ElementPromotion[] = [];
  for (const fiche of fichesDe(entrees)) {
    const id = fiche.id as string;
    if (!fichesChoisies.has(id)) continue;
    let donneesEleves: DonneesEleves | null = null;
    if (avecEleves) {
      const promo = promotionDeFiche(fiche, promos);
      const diplome = promo ? diplomes.find((d) => d.id === membre(promo, 'diplomeId')) : undefined;
      let promotionId = '';
      if (promo && diplome && estIdentifiant(promo.id)) {
        promotionId = promo.id;
        if (!promotions.some((p) => p.id === promotionId)) {
          const debut = membre(promo, 'debut');
          const nom = membre(promo, 'nom');
          promotions.push({
            id: promotionId,
            nom: typeof nom === 'string' ? nom : '',
            diplome: diplome.nom,
            mention: diplome.mention,
            debut: typeof debut === 'number' && Number.isFinite(debut) ? debut : null,
            eleves: elevesDeListe(membre(promo, 'liste')),
          });
        }
      }
      donneesEleves = { promotionId, champs: champsEleves(fiche) };
    }
    const e = journal.get(id);
    evaluations.push({
      donneesEleves,
      modele: copie(modeleEvaluation(fiche)),
      modifieLe: e?.le ?? '',
      modifiePar: e?.par ?? '',
      base: baseDeFiche(fiche, donnees, promos, catalogue),
    });
  }

  const referentiels: ElementReferentiel[] = [];
  for (const diplomeId of diplomesChoisis) {
    const entree = versionDeReference(catalogue, diplomeId);
    if (!entree) continue;
    const brute =
      entree.versionId === ''
        ? membre(membre(donnees, 'refs'), diplomeId)
        : membre(versionsDe(donnees, diplomeId).find((v) => v.id === entree.versionId), 'snap');
    const structure = quatreTableaux(brute);
    const dico = quatreTableaux(membre(donnees, 'dico'));
    if (!structure || !dico) continue;
    const dictionnaire = {} as Structure;
    for (const k of KINDS) {
      const utilises = new Set(structure[k].map((x) => x.id));
      dictionnaire[k] = copie(dico[k].filter((x) => utilises.has(x.id)));
    }
    referentiels.push({
      diplome: entree.diplome,
      mention: entree.mention,
      empreinte: entree.empreinte,
      dateVersion: entree.dateVersion,
      structure: copie(structure),
      dictionnaire,
      contenuLisible: contenuLisible(entree.contenu) as Objet,
    });
  }
  return { format: FORMAT_ECHANGE, version: VERSION_ECHANGE, creeLe, expediteur, evaluations, referentiels, promotions };
}

/**
 * What can be sent: every saved sheet with an id, in stored order, and per diploma of the catalogue
 * (in its order) its reference version: the version in force, else the working framework.
 */
export function offreEnvoi(entrees: Entrees, catalogue: Catalogue): { fiches: Objet[]; referentiels: EntreeCatalogue[] } {
  const referentiels: EntreeCatalogue[] = [];
  for (const e of catalogue) {
    if (referentiels.some((r) => r.diplomeId === e.diplomeId)) continue;
    const reference = versionDeReference(catalogue, e.diplomeId);
    if (reference) referentiels.push(reference);
  }
  return { fiches: fichesDe(entrees), referentiels };
}

/** The file's text: compact JSON, members in the order the format lists them. */
export function texteFichierEchange(fichier: FichierEchange): string {
  return JSON.stringify(fichier);
}

/** True for a JSON object whose `format` is the sealed container's. */
export function estFichierProtege(texte: string): boolean {
  if (texte.length > TAILLE_MAX_ECHANGE) return false;
  return membre(lireJson(texte), 'format') === 'zelmo-coffre';
}

/** Nesting depth of a JSON text, counted without parsing it (brackets inside strings do not count). */
export function profondeurJson(texte: string, limite = Infinity): number {
  let profondeur = 0;
  let max = 0;
  let dansChaine = false;
  for (let i = 0; i < texte.length; i++) {
    const c = texte.charCodeAt(i);
    if (dansChaine) {
      if (c === 0x5c) i++; // backslash: the next character is escaped
      else if (c === 0x22) dansChaine = false;
    } else if (c === 0x22) dansChaine = true;
    else if (c === 0x5b || c === 0x7b) {
      if (++profondeur > max && (max = profondeur) > limite) return max;
    } else if (c === 0x5d || c === 0x7d) profondeur--;
  }
  return max;
}

function lireEvaluation(brut: unknown, protege: boolean): ElementEvaluation | null {
  const modele = membre(brut, 'modele');
  if (!estObjet(modele) || !estIdentifiant(membre(modele, 'id'))) return null;
  const le = membre(brut, 'modifieLe');
  const par = membre(brut, 'modifiePar');
  const base = membre(brut, 'base');
  const baseLue =
    estObjet(base) && (['diplome', 'mention', 'empreinte', 'dateVersion'] as const).every((m) => typeof membre(base, m) === 'string')
      ? { diplome: base.diplome as string, mention: base.mention as string, empreinte: base.empreinte as string, dateVersion: base.dateVersion as string }
      : null;
  let donneesEleves: DonneesEleves | null = null;
  const d = membre(brut, 'donneesEleves');
  if (protege && estObjet(d) && typeof membre(d, 'promotionId') === 'string' && estObjet(membre(d, 'champs'))) {
    donneesEleves = { promotionId: d.promotionId as string, champs: champsEleves(d.champs as Objet) };
  }
  return {
    donneesEleves,
    modele: modeleEvaluation(modele),
    modifieLe: typeof le === 'string' ? le : '',
    modifiePar: typeof par === 'string' ? normaliserNom(par) : '',
    base: baseLue,
  };
}

function lireReferentiel(brut: unknown): ElementReferentiel | null {
  if (!estObjet(brut)) return null;
  const { diplome, mention, empreinte, dateVersion } = { diplome: membre(brut, 'diplome'), mention: membre(brut, 'mention'), empreinte: membre(brut, 'empreinte'), dateVersion: membre(brut, 'dateVersion') };
  if (typeof diplome !== 'string' || typeof mention !== 'string' || typeof empreinte !== 'string' || typeof dateVersion !== 'string') return null;
  const structure = quatreTableaux(membre(brut, 'structure'));
  const dictionnaire = quatreTableaux(membre(brut, 'dictionnaire'));
  if (!structure || !dictionnaire) return null;
  const lisible = contenuLisible(membre(brut, 'contenuLisible'));
  return { diplome, mention, empreinte, dateVersion, structure, dictionnaire, contenuLisible: estObjet(lisible) ? lisible : {} };
}

function lirePromotion(brut: unknown): ElementPromotion | null {
  if (!estObjet(brut) || !estIdentifiant(membre(brut, 'id'))) return null;
  const { nom, diplome, mention } = { nom: membre(brut, 'nom'), diplome: membre(brut, 'diplome'), mention: membre(brut, 'mention') };
  if (typeof nom !== 'string' || typeof diplome !== 'string' || typeof mention !== 'string') return null;
  const debut = membre(brut, 'debut');
  return { id: brut.id as string, nom, diplome, mention, debut: typeof debut === 'number' ? debut : null, eleves: elevesDeListe(membre(brut, 'eleves')) };
}

/**
 * A received text read back to the file's shapes, or the code that refuses it. Malformed elements
 * are dropped one by one; students and results are read only from a protected (sealed) file.
 */
export function lireFichierEchange(texte: string, protege: boolean): FichierEchange | CodeLecture {
  if (typeof texte !== 'string' || texte.length > TAILLE_MAX_ECHANGE || profondeurJson(texte, PROFONDEUR_MAX_ECHANGE) > PROFONDEUR_MAX_ECHANGE)
    return 'illisible';
  const brut = lireJson(texte);
  if (!estObjet(brut)) return 'illisible';
  const version = membre(brut, 'version');
  if (membre(brut, 'format') !== FORMAT_ECHANGE || typeof version !== 'number') return 'format-inconnu';
  if (version > VERSION_ECHANGE) return 'version-trop-recente';
  const evaluationsBrutes = membre(brut, 'evaluations');
  const referentielsBruts = membre(brut, 'referentiels');
  if (!Array.isArray(evaluationsBrutes) && !Array.isArray(referentielsBruts)) return 'illisible';

  const evaluations: ElementEvaluation[] = [];
  const vus = new Set<string>();
  for (const e of Array.isArray(evaluationsBrutes) ? evaluationsBrutes : []) {
    const lue = lireEvaluation(e, protege);
    if (!lue || vus.has(lue.modele.id as string)) continue;
    vus.add(lue.modele.id as string);
    evaluations.push(lue);
  }
  const referentiels: ElementReferentiel[] = [];
  for (const r of Array.isArray(referentielsBruts) ? referentielsBruts : []) {
    const lu = lireReferentiel(r);
    if (lu) referentiels.push(lu);
  }
  const promotions: ElementPromotion[] = [];
  const promotionsBrutes = membre(brut, 'promotions');
  if (protege && Array.isArray(promotionsBrutes))
    for (const p of promotionsBrutes) {
      const lue = lirePromotion(p);
      if (lue) promotions.push(lue);
    }
  const creeLe = membre(brut, 'creeLe');
  const expediteur = membre(brut, 'expediteur');
  return {
    format: FORMAT_ECHANGE,
    version,
    creeLe: typeof creeLe === 'string' ? creeLe : '',
    expediteur: typeof expediteur === 'string' ? normaliserNom(expediteur) : '',
    evaluations,
    referentiels,
    promotions,
  };
}

export function estCodeLecture(v: FichierEchange | CodeLecture): v is CodeLecture {
  return typeof v === 'string';
}
