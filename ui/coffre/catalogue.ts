// The catalogue of frameworks that an exchange compares: one entry per diploma and per framework
// state (working framework, then each version), each with its projected framework and the
// fingerprint of its readable content; diplomas compared by name; a sheet's framework (`base`).
import { jsonCanonique } from '../socle/json-canonique';
import type { Entrees } from '../socle/magasin';
import { CLES } from '../socle/cles';
import { normaliserComparaison } from '../socle/noms';
import { estIdentifiant, estObjet, lireJson, membre, poser, type Objet } from '../socle/json-sur';

export interface EntreeCatalogue {
  diplomeId: string;
  diplome: string;
  mention: string;
  /** Empty for the working framework. */
  versionId: string;
  dateVersion: string;
  enVigueur: boolean;
  /** The projected framework (REF shape) of that diploma and version. */
  contenu: unknown;
  empreinte: string;
}
export type Catalogue = EntreeCatalogue[];

/** What a sheet was built on, as it travels in an exchange file. */
export interface BaseFiche {
  diplome: string;
  mention: string;
  empreinte: string;
  dateVersion: string;
}

export type ProjeterReferentiel = (diplomeId: string, versionId: string) => unknown;

export const KINDS = ['ues', 'ecs', 'blocs', 'competences'] as const;
export type Kind = (typeof KINDS)[number];

/** Same diploma and mention, through their comparison keys. */
export function memeDiplome(a: { diplome: string; mention: string }, b: { diplome: string; mention: string }): boolean {
  return normaliserComparaison(a.diplome) === normaliserComparaison(b.diplome) && normaliserComparaison(a.mention) === normaliserComparaison(b.mention);
}

/** Key of a framework across installations: diploma | mention | fingerprint. */
export function cleReferentiel(r: { diplome: string; mention: string; empreinte: string }): string {
  return normaliserComparaison(r.diplome) + '|' + normaliserComparaison(r.mention) + '|' + r.empreinte;
}

// Identifiers, colours and the diploma's own name never count in a comparison of frameworks.
const MEMBRES_NON_LISIBLES = new Set(['id', 'couleur', 'blocTint', 'diplome', 'diplomeNom', 'mention']);

/** The projected framework without ids, colours, diploma name and mention, at every depth. */
export function contenuLisible(valeur: unknown): unknown {
  if (Array.isArray(valeur)) return valeur.map(contenuLisible);
  if (!estObjet(valeur)) return valeur;
  const resultat: Objet = {};
  for (const [cle, v] of Object.entries(valeur)) if (!MEMBRES_NON_LISIBLES.has(cle)) poser(resultat, cle, contenuLisible(v));
  return resultat;
}

/** SHA-256 of the canonical text of the readable content, 64 lowercase hexadecimal digits. */
export async function empreinte(contenu: unknown): Promise<string> {
  const octets = new TextEncoder().encode(jsonCanonique(contenuLisible(contenu)));
  const condensat = new Uint8Array(await crypto.subtle.digest('SHA-256', octets));
  return Array.from(condensat, (o) => o.toString(16).padStart(2, '0')).join('');
}

function texteOuVide(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

export interface DiplomeLu {
  id: string;
  nom: string;
  mention: string;
}

/** The workspace record's diplomas (objects only; missing fields read as empty strings). */
export function diplomesDe(donnees: unknown): DiplomeLu[] {
  const liste = membre(donnees, 'diplomes');
  if (!Array.isArray(liste)) return [];
  return liste.filter(estObjet).map((d) => ({ id: texteOuVide(membre(d, 'id')), nom: texteOuVide(membre(d, 'nom')), mention: texteOuVide(membre(d, 'mention')) }));
}

/** A diploma's stored versions (objects with a non-empty string id), in stored order. */
export function versionsDe(donnees: unknown, diplomeId: string): Objet[] {
  const liste = membre(membre(donnees, 'versions'), diplomeId);
  return Array.isArray(liste) ? liste.filter((v): v is Objet => estObjet(v) && estIdentifiant(v.id)) : [];
}

/** The version in force of a diploma, as stored (possibly naming no version). */
export function valideDe(donnees: unknown, diplomeId: string): string {
  return texteOuVide(membre(membre(donnees, 'valide'), diplomeId));
}

/**
 * The catalogue, given the entries and the workspace layer's projection (absent while that layer is
 * not loaded: the catalogue is then empty). Fingerprints are computed together; it resolves when all are.
 */
export async function dresserCatalogue(entrees: Entrees, projeter: ProjeterReferentiel | undefined): Promise<Catalogue> {
  if (!projeter) return [];
  const donnees = lireJson(entrees[CLES.data]);
  const entreesSansEmpreinte: Omit<EntreeCatalogue, 'empreinte'>[] = [];
  for (const d of diplomesDe(donnees)) {
    const valide = valideDe(donnees, d.id);
    // A version without an id would stand for the working framework: it is not listed.
    const etats = [{ id: '', date: '' }, ...versionsDe(donnees, d.id).map((v) => ({ id: v.id as string, date: texteOuVide(v.date) }))];
    for (const etat of etats) {
      const contenu = projeter(d.id, etat.id);
      if (contenu === null || contenu === undefined) continue;
      entreesSansEmpreinte.push({
        diplomeId: d.id,
        diplome: d.nom,
        mention: d.mention,
        versionId: etat.id,
        dateVersion: etat.date,
        enVigueur: etat.id !== '' && etat.id === valide,
        contenu,
      });
    }
  }
  const empreintes = await Promise.all(entreesSansEmpreinte.map((e) => empreinte(e.contenu)));
  return entreesSansEmpreinte.map((e, i) => ({ ...e, empreinte: empreintes[i]! }));
}

/** The diploma's version in force in the catalogue, else its working framework, else none. */
export function versionDeReference(catalogue: Catalogue, diplomeId: string): EntreeCatalogue | undefined {
  const du = catalogue.filter((e) => e.diplomeId === diplomeId);
  return du.find((e) => e.enVigueur) ?? du.find((e) => e.versionId === '');
}

/** The saved sheets of the entries: objects with a non-empty string `id`, in stored order. */
export function fichesDe(entrees: Entrees): Objet[] {
  const liste = lireJson(entrees[CLES.fiches]);
  return Array.isArray(liste) ? liste.filter((f): f is Objet => estObjet(f) && estIdentifiant(f.id)) : [];
}

/** The stored promotions that are objects, in stored order. */
export function promotionsDe(entrees: Entrees): Objet[] {
  const liste = lireJson(entrees[CLES.promos]);
  return Array.isArray(liste) ? liste.filter(estObjet) : [];
}

/** A sheet's promotion: by its `promoId`, else the first non-empty name among its `classes`, in their order. */
export function promotionDeFiche(fiche: Objet, promos: Objet[]): Objet | undefined {
  const promoId = membre(fiche, 'promoId');
  if (estIdentifiant(promoId)) {
    const p = promos.find((x) => membre(x, 'id') === promoId);
    if (p) return p;
  }
  const classes = membre(fiche, 'classes');
  if (!Array.isArray(classes)) return undefined;
  for (const nom of classes) {
    if (!estIdentifiant(nom)) continue;
    const p = promos.find((x) => membre(x, 'nom') === nom);
    if (p) return p;
  }
  return undefined;
}

/** The framework a sheet was built on, from the catalogue; null when it cannot be determined. */
export function baseDeFiche(fiche: Objet, donnees: unknown, promos: Objet[], catalogue: Catalogue): BaseFiche | null {
  const promo = promotionDeFiche(fiche, promos);
  if (!promo) return null;
  const diplomeId = membre(promo, 'diplomeId');
  if (typeof diplomeId !== 'string' || !diplomesDe(donnees).some((d) => d.id === diplomeId)) return null;
  const versions = versionsDe(donnees, diplomeId);
  const candidats = [membre(fiche, 'refV'), membre(promo, 'refV'), valideDe(donnees, diplomeId)];
  const versionId = (candidats.find((v) => estIdentifiant(v) && versions.some((x) => x.id === v)) as string | undefined) ?? '';
  const entree = catalogue.find((e) => e.diplomeId === diplomeId && e.versionId === versionId);
  return entree ? { diplome: entree.diplome, mention: entree.mention, empreinte: entree.empreinte, dateVersion: entree.dateVersion } : null;
}
