// Received students and results against the local ones: students matched by id, then by name
// (accents and case aside), results added where the local sheet has none and replacing different
// ones only on request; the preview the receive screen shows, and the application to the entries.
import { fichesDe, memeDiplome } from '../coffre/catalogue';
import { normaliserComparaison } from '../socle/noms';
import type { ElementEvaluation, ElementPromotion, FichierEchange } from './fichier-echange';
import { jsonCanonique } from '../socle/json-canonique';
import { copie, estIdentifiant, estObjet, lireJson, membre, possede, poser, type Objet } from '../socle/json-sur';
import type { Entrees } from '../socle/magasin';
import { CLES } from '../socle/cles';
import type { DiplomeConnu, Generateur, ReferentielsArrivants } from './fusion-referentiels';

export interface Bilan {
  nouveaux: number;
  differents: number;
  identiques: number;
}

export interface LigneDonneesEleves {
  identifiant: string;
  possible: boolean;
  bilan: Bilan;
  /** Students added to a local promotion or a hand-typed list. */
  elevesAjoutes: number;
  promotionCreee: boolean;
}

/** Received student id → local student id. */
export type Correspondances = Map<string, string>;

/** The hand-typed list with the received names not already there appended; "libreN" ids mapped. */
export function fusionnerListeSaisie(local: string, recu: string): { texte: string; correspondances: Correspondances; ajoutes: number } {
  const nettoyer = (t: string) => t.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== '');
  const lignes = nettoyer(local);
  const correspondances: Correspondances = new Map();
  let ajoutes = 0;
  nettoyer(recu).forEach((ligne, t) => {
    const cle = normaliserComparaison(ligne);
    let position = lignes.findIndex((l) => normaliserComparaison(l) === cle);
    if (position < 0) {
      position = lignes.push(ligne) - 1;
      ajoutes++;
    }
    correspondances.set('libre' + t, 'libre' + position);
  });
  return { texte: lignes.join('\n'), correspondances, ajoutes };
}

/** Local results with the received ones merged in, through the correspondences. */
export function fusionnerResultats(
  local: unknown,
  recu: unknown,
  correspondances: Correspondances,
  remplacer: boolean,
): { res: Objet; bilan: Bilan } {
  const res: Objet = estObjet(local) ? copie(local) : {};
  const bilan: Bilan = { nouveaux: 0, differents: 0, identiques: 0 };
  if (!estObjet(recu)) return { res, bilan };
  for (const [idRecu, resultat] of Object.entries(recu)) {
    const id = correspondances.get(idRecu);
    // A student's result is an object: anything else cannot be one, and is not received.
    if (id === undefined || !estObjet(resultat)) continue;
    if (!possede(res, id)) {
      poser(res, id, copie(resultat));
      bilan.nouveaux++;
    } else if (jsonCanonique(res[id]) === jsonCanonique(resultat)) bilan.identiques++;
    else {
      bilan.differents++;
      if (remplacer) poser(res, id, copie(resultat));
    }
  }
  return { res, bilan };
}

function elevesValides(liste: unknown): { id: string; nom: string }[] {
  return Array.isArray(liste)
    ? liste.filter((e): e is { id: string; nom: string } => estObjet(e) && estIdentifiant(e.id) && typeof e.nom === 'string')
    : [];
}

export interface Rapprochement {
  promotions: Objet[];
  promotionId: string;
  correspondances: Correspondances;
  elevesAjoutes: number;
  promotionCreee: boolean;
}

/**
 * The local promotion of a received one (same id, else same name within the local diploma), its
 * students matched or added; created when there is none and the diploma is known; else null.
 */
export function rapprocherPromotion(
  promotions: readonly Objet[],
  recue: ElementPromotion,
  diplomeId: string | null,
  generer: Generateur,
): Rapprochement | null {
  const cleNom = normaliserComparaison(recue.nom);
  let index = promotions.findIndex((p) => membre(p, 'id') === recue.id);
  if (index < 0 && diplomeId !== null && cleNom !== '')
    index = promotions.findIndex((p) => membre(p, 'diplomeId') === diplomeId && typeof p.nom === 'string' && normaliserComparaison(p.nom) === cleNom);
  const correspondances: Correspondances = new Map();
  if (index < 0) {
    if (diplomeId === null) return null;
    const creee: Objet = { id: recue.id, nom: recue.nom, diplomeId };
    if (typeof recue.debut === 'number') creee.debut = recue.debut;
    creee.liste = recue.eleves.map((e) => ({ id: e.id, nom: e.nom }));
    creee.eleves = recue.eleves.map((e) => e.nom).join('\n');
    for (const e of recue.eleves) correspondances.set(e.id, e.id);
    return { promotions: [...promotions, creee], promotionId: recue.id, correspondances, elevesAjoutes: recue.eleves.length, promotionCreee: true };
  }
  const locale = promotions[index]!;
  const eleves = elevesValides(locale.liste);
  const ajoutes: { id: string; nom: string }[] = [];
  for (const e of recue.eleves) {
    const cle = normaliserComparaison(e.nom);
    // Matched against the local students only: two received namesakes stay two students.
    const trouve = eleves.find((x) => x.id === e.id) ?? (cle === '' ? undefined : eleves.find((x) => normaliserComparaison(x.nom) === cle));
    if (trouve) correspondances.set(e.id, trouve.id);
    else {
      const nouveau = { id: generer('s'), nom: e.nom };
      ajoutes.push(nouveau);
      correspondances.set(e.id, nouveau.id);
    }
  }
  const promotionId = locale.id as string;
  if (ajoutes.length === 0) return { promotions: [...promotions], promotionId, correspondances, elevesAjoutes: 0, promotionCreee: false };
  const liste = Array.isArray(locale.liste) ? locale.liste : [];
  const modifiee: Objet = { ...copie(locale), liste: [...copie(liste), ...ajoutes] };
  modifiee.eleves = [...eleves, ...ajoutes].map((e) => e.nom).join('\n');
  const resultat = [...promotions];
  resultat[index] = modifiee;
  return { promotions: resultat, promotionId, correspondances, elevesAjoutes: ajoutes.length, promotionCreee: false };
}

export interface FusionEleves {
  ligne: LigneDonneesEleves | null;
  /** The sheet's members to set, when possible. */
  champs: Objet;
  promotions: Objet[];
}

/**
 * One received sheet's students and results merged into the local sheet (or into none, for a
 * preview). The diplomas are the catalogue's, followed by those the same reception creates.
 */
export function fusionnerDonneesEleves(
  fiche: Objet | null,
  recue: ElementEvaluation,
  promotions: readonly Objet[],
  fichier: Pick<FichierEchange, 'promotions'>,
  diplomes: readonly DiplomeConnu[],
  remplacer: boolean,
  generer: Generateur,
): FusionEleves {
  const identifiant = recue.modele.id as string;
  const impossible: FusionEleves = {
    ligne: recue.donneesEleves
      ? { identifiant, possible: false, bilan: { nouveaux: 0, differents: 0, identiques: 0 }, elevesAjoutes: 0, promotionCreee: false }
      : null,
    champs: {},
    promotions: [...promotions],
  };
  const donnees = recue.donneesEleves;
  if (!donnees) return impossible;
  const locale: Objet = fiche ?? {};
  const champs: Objet = {};
  let correspondances: Correspondances;
  let elevesAjoutes = 0;
  let promotionCreee = false;
  let nouvellesPromotions = [...promotions];
  if (donnees.promotionId === '') {
    const liste = fusionnerListeSaisie(typeof locale.eleves === 'string' ? locale.eleves : '', typeof donnees.champs.eleves === 'string' ? donnees.champs.eleves : '');
    champs.eleves = liste.texte;
    correspondances = liste.correspondances;
    elevesAjoutes = liste.ajoutes;
  } else {
    const promo = fichier.promotions.find((p) => p.id === donnees.promotionId);
    if (!promo) return impossible;
    const diplomeId = diplomes.find((e) => memeDiplome(e, promo))?.diplomeId ?? null;
    const r = rapprocherPromotion(promotions, promo, diplomeId, generer);
    if (!r) return impossible;
    correspondances = r.correspondances;
    elevesAjoutes = r.elevesAjoutes;
    promotionCreee = r.promotionCreee;
    nouvellesPromotions = r.promotions;
    if (!estIdentifiant(locale.promoId)) champs.promoId = r.promotionId;
    const idsRecus = donnees.champs.eleveIds;
    if (!possede(locale, 'eleveIds') && Array.isArray(idsRecus))
      champs.eleveIds = idsRecus.filter((id): id is string => typeof id === 'string' && correspondances.has(id)).map((id) => correspondances.get(id)!);
  }
  const { res, bilan } = fusionnerResultats(locale.res, donnees.champs.res, correspondances, remplacer);
  champs.res = res;
  // Hand-back dates (promotion name → date) are an object; anything else is not taken.
  const restit = donnees.champs.restit;
  if (!possede(locale, 'restit') && estObjet(restit) && [...correspondances].every(([a, b]) => a === b)) champs.restit = copie(restit);
  return { ligne: { identifiant, possible: true, bilan, elevesAjoutes, promotionCreee }, champs, promotions: nouvellesPromotions };
}

function promotionsStockees(entrees: Entrees): Objet[] {
  const liste = lireJson(entrees[CLES.promos]);
  return Array.isArray(liste) ? (liste as Objet[]) : [];
}

/**
 * What receiving each sheet's students would do, against the stored data and the diplomas that the
 * ticked frameworks of the same file would create (`arrivants`, from `referentielsArrivants`):
 * results whose diploma arrives with them can be taken in the same reception. Nothing is stored.
 */
export function apercuDonneesEleves(
  entrees: Entrees,
  fichier: FichierEchange,
  catalogue: readonly DiplomeConnu[],
  arrivants?: Pick<ReferentielsArrivants, 'diplomesCrees'>,
): Map<string, LigneDonneesEleves> {
  const diplomes = [...catalogue, ...(arrivants?.diplomesCrees ?? [])];
  const fiches = fichesDe(entrees);
  const promotions = promotionsStockees(entrees).filter(estObjet);
  let compteur = 0;
  const generer: Generateur = () => 'apercu-' + ++compteur;
  const apercu = new Map<string, LigneDonneesEleves>();
  for (const recue of fichier.evaluations) {
    const id = recue.modele.id as string;
    const { ligne } = fusionnerDonneesEleves(fiches.find((f) => f.id === id) ?? null, recue, promotions, fichier, diplomes, false, generer);
    if (ligne) apercu.set(id, ligne);
  }
  return apercu;
}

/**
 * The accepted sheets' students and results merged into the entries (after the frameworks and the
 * sheets were applied; `diplomes` holds the catalogue's and the diplomas just created).
 */
export function appliquerDonneesEleves(
  entrees: Entrees,
  fichier: FichierEchange,
  diplomes: readonly DiplomeConnu[],
  acceptes: ReadonlySet<string>,
  aRemplacer: ReadonlySet<string>,
  generer: Generateur,
): Entrees {
  const fiches = lireJson(entrees[CLES.fiches]);
  if (!Array.isArray(fiches)) return entrees;
  const stockees = promotionsStockees(entrees);
  // Malformed stored promotions are kept where they are, and never matched.
  let promotions = stockees.filter(estObjet);
  const autres = stockees.filter((p) => !estObjet(p));
  let change = false;
  const nouvelles = fiches.map((fiche: unknown) => {
    if (!estObjet(fiche) || !estIdentifiant(fiche.id) || !acceptes.has(fiche.id)) return fiche;
    const recue = fichier.evaluations.find((e) => e.modele.id === fiche.id);
    if (!recue) return fiche;
    const fusion = fusionnerDonneesEleves(fiche, recue, promotions, fichier, diplomes, aRemplacer.has(fiche.id), generer);
    if (!fusion.ligne?.possible) return fiche;
    promotions = fusion.promotions;
    change = true;
    const modifiee: Objet = { ...fiche };
    for (const [cle, valeur] of Object.entries(fusion.champs)) poser(modifiee, cle, valeur);
    return modifiee;
  });
  if (!change) return entrees;
  return { ...entrees, [CLES.fiches]: JSON.stringify(nouvelles), [CLES.promos]: JSON.stringify([...promotions, ...autres]) };
}
