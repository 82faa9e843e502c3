// The service assignment ("répartition de service"): which teachers teach which EC to which
// promotion, kept per school year in `affectH`; the ECs of a promotion's year, who teaches whom,
// and the visibility rule that narrows sheets and promotions to the user's own.
import { asStart, isoToday, anneeScolaire, semsOfAnnee } from './calendrier';
import { ecNum } from './codes-ec';
import { nettoyer } from './construction';
import { persistData } from './espace';
import { anneeReferentiel, diplomeDe, etatPromoAt, promoAnneeAt } from './etablissement';
import type { Donnees, Enseignant, Espace, Promotion } from './types';
import { estObjet, objets, texte, textes, vide, type Brut } from './valeurs';
import { COULEUR_EC, KINDS, lireRef } from './vue';

/** EC id → teacher ids. */
export type Affectation = Record<string, string[]>;

/**
 * Moves an older undated assignment `affect` into the given school year (today's by default):
 * its entries replace those of the same promotions; `affect` is then deleted. True when it moved.
 */
export function migrerAffect(d: Donnees, as: string = anneeScolaire(isoToday())): boolean {
  if (!('affect' in d)) return false;
  const ancien = d.affect;
  delete d.affect;
  if (!estObjet(ancien)) return true;
  if (!estObjet(d.affectH)) d.affectH = {};
  const annee = estObjet(d.affectH[as]) ? d.affectH[as]! : (d.affectH[as] = {});
  for (const [promoId, parEc] of Object.entries(ancien)) {
    if (estObjet(parEc)) annee[promoId] = structuredClone(parEc) as Affectation;
  }
  return true;
}

/** The assignment of a promotion in a school year, read only: an absent entry is an empty one. */
export function affectDe(d: Donnees, as: string, promoId: string): Affectation {
  migrerAffect(d);
  const parPromo = estObjet(d.affectH) && estObjet(d.affectH[as]) ? d.affectH[as]![promoId] : undefined;
  return estObjet(parPromo) ? (parPromo as Affectation) : {};
}

/** The known teachers assigned to an EC, in assignment order; unknown ids are left out. */
export function enseignantsDe(d: Donnees, affectation: Affectation, ecId: string): Enseignant[] {
  const parId = new Map(objets<Enseignant>(d.enseignants).map((t) => [t.id, t] as const));
  return [...new Set(textes(affectation[ecId]))].flatMap((id) => parId.get(id) ?? []);
}

/** Adds a teacher to an EC of a promotion in a school year (the entry is created then). False when already there. */
export function affecter(d: Donnees, as: string, promoId: string, ecId: string, enseignantId: string): boolean {
  migrerAffect(d);
  if (!estObjet(d.affectH)) d.affectH = {};
  const annee = estObjet(d.affectH[as]) ? d.affectH[as]! : (d.affectH[as] = {});
  const promo = estObjet(annee[promoId]) ? annee[promoId]! : (annee[promoId] = {});
  const liste = Array.isArray(promo[ecId]) ? promo[ecId]! : (promo[ecId] = []);
  if (liste.includes(enseignantId)) return false;
  liste.push(enseignantId);
  return true;
}

/** Removes a teacher from an EC; entries left empty are dropped. False when he was not there. */
export function desaffecter(d: Donnees, as: string, promoId: string, ecId: string, enseignantId: string): boolean {
  migrerAffect(d);
  const annee = estObjet(d.affectH) ? d.affectH[as] : undefined;
  const promo = estObjet(annee) ? annee[promoId] : undefined;
  const liste = estObjet(promo) ? promo[ecId] : undefined;
  if (!Array.isArray(liste) || !liste.includes(enseignantId)) return false;
  promo![ecId] = liste.filter((id) => id !== enseignantId);
  if (!promo![ecId]!.length) delete promo![ecId];
  if (!Object.keys(promo!).length) delete annee![promoId];
  if (!Object.keys(annee!).length) delete d.affectH![as];
  return true;
}

/** "+ enseignant" on an EC of "Répartition de service": the record is stored when he joined it. */
export function ajouterEnseignantEc(E: Espace, as: string, promoId: string, ecId: string, enseignantId: string): boolean {
  const fait = affecter(E.DATA, as, promoId, ecId, enseignantId);
  if (fait) persistData(E);
  return fait;
}

/** "Retirer" a teacher's chip: the record is stored when he left it. */
export function retirerEnseignantEc(E: Espace, as: string, promoId: string, ecId: string, enseignantId: string): boolean {
  const fait = desaffecter(E.DATA, as, promoId, ecId, enseignantId);
  if (fait) persistData(E);
  return fait;
}

export interface EcDePromo {
  id: string;
  /** Its code in the promotion's year ("EC 9.1"). */
  code: string;
  nom: string;
  couleur: string;
  /** Its UE's name, or empty. */
  ue: string;
  ueId: string;
}

/** A mention's associations: the view while it is the materialised mention, else the stored framework. */
function associations(d: Donnees, diplomeId: string): Brut | undefined {
  if (d._viewOf === diplomeId && KINDS.every((k) => Array.isArray(d[k]))) return d;
  return lireRef(d, diplomeId);
}

/**
 * The ECs of a promotion in a school year: in its mention's framework, every EC having a code for
 * the promotion's year of training, with that code, its name (or the code), its colour (else its
 * UE's, else grey) and its UE; sorted by code. None before the first year.
 */
export function promoEcs(d: Donnees, p: Promotion, as: string): EcDePromo[] {
  const annee = promoAnneeAt(p, as);
  if (annee < 1) return [];
  const cle = String(anneeReferentiel(annee));
  const ecsDico = new Map(objets(d.dico?.ecs).map((e) => [texte(e.id), e] as const));
  const uesDico = new Map(objets(d.dico?.ues).map((u) => [texte(u.id), u] as const));
  const vus = new Set<string>();
  const ecs: EcDePromo[] = [];
  for (const a of objets(associations(d, p.diplomeId)?.ecs)) {
    const id = texte(a.id);
    const code = estObjet(a.codes) ? texte(a.codes[cle]).trim() : '';
    const e = ecsDico.get(id);
    if (!code || !e || vus.has(id)) continue;
    vus.add(id);
    const ue = uesDico.get(texte(a.ueId));
    ecs.push({
      id,
      code,
      nom: texte(e.nom).trim() || code,
      couleur: !vide(e.couleur) ? texte(e.couleur) : !vide(ue?.couleur) ? texte(ue!.couleur) : COULEUR_EC,
      ue: texte(ue?.nom),
      ueId: ue ? texte(a.ueId) : '',
    });
  }
  return ecs.sort((x, y) => ecNum(x.code) - ecNum(y.code));
}

/** The ECs grouped by UE name (cleaned of hyphens between capitals; "Sans UE" when empty), in order of first appearance. */
export function groupesUe(ecs: readonly EcDePromo[]): { ue: string; ecs: EcDePromo[] }[] {
  const groupes = new Map<string, EcDePromo[]>();
  for (const ec of ecs) {
    const ue = nettoyer(ec.ue) || 'Sans UE';
    groupes.set(ue, [...(groupes.get(ue) ?? []), ec]);
  }
  return [...groupes].map(([ue, liste]) => ({ ue, ecs: liste }));
}

/** A teacher teaches a promotion when, in any school year, its assignment lists him for at least one EC. */
export function teachesPromo(d: Donnees, enseignantId: string, promoId: string): boolean {
  migrerAffect(d);
  if (!enseignantId || !estObjet(d.affectH)) return false;
  return Object.values(d.affectH).some((annee) => {
    const promo = estObjet(annee) ? annee[promoId] : undefined;
    return estObjet(promo) && Object.values(promo).some((ids) => textes(ids).includes(enseignantId));
  });
}

/**
 * The promotions the user sees: with "C'est moi" set and teaching at least one promotion, the ids
 * of those he teaches; otherwise null, and everything is visible.
 */
export function mesPromoIds(d: Donnees, promos: readonly Promotion[]): Set<string> | null {
  const moi = texte(d.moi);
  if (!moi) return null;
  const ids = new Set(promos.filter((p) => teachesPromo(d, moi, p.id)).map((p) => p.id));
  return ids.size ? ids : null;
}

export function promoVisible(d: Donnees, promos: readonly Promotion[], p: Promotion): boolean {
  const ids = mesPromoIds(d, promos);
  return !ids || ids.has(p.id);
}

/** The school years offered: the current one and the four before it, oldest first. */
export function anneesOffertes(aujourdhui: string = isoToday()): string[] {
  const debut = asStart(anneeScolaire(aujourdhui))!;
  return [4, 3, 2, 1, 0].map((k) => `${debut - k}-${debut - k + 1}`);
}

/** The promotions current in a school year, by diploma order then year of training. */
export function promosDeLAnnee(d: Donnees, promos: readonly Promotion[], as: string): Promotion[] {
  const rang = (p: Promotion) => {
    const i = d.diplomes.findIndex((x) => x.id === p.diplomeId);
    return i < 0 ? d.diplomes.length : i;
  };
  return promos
    .filter((p) => etatPromoAt(p, diplomeDe(d, p.diplomeId), as).etat === 'en cours')
    .sort((a, b) => rang(a) - rang(b) || promoAnneeAt(a, as) - promoAnneeAt(b, as));
}

export interface Resume {
  annee: number;
  semestres: string[];
  ecs: number;
  /** ECs without any known teacher. */
  sansEnseignant: number;
}

export function resumeAffectation(d: Donnees, p: Promotion, as: string): Resume {
  const ecs = promoEcs(d, p, as);
  const affectation = affectDe(d, as, p.id);
  const annee = promoAnneeAt(p, as);
  return {
    annee,
    semestres: semsOfAnnee(anneeReferentiel(annee)),
    ecs: ecs.length,
    sansEnseignant: ecs.filter((ec) => enseignantsDe(d, affectation, ec.id).length === 0).length,
  };
}

/** "Année 2 en 2025-2026 · S3 et S4 · 5 EC" (the part after it depends on who is assigned). */
export function ligneResume(r: Resume, as: string): string {
  return `Année ${r.annee} en ${as} · ${r.semestres.join(' et ')} · ${r.ecs} EC`;
}

/** Every teacher with ECs of this promotion in that school year, in the teachers' order, with those ECs. */
export function parEnseignant(d: Donnees, p: Promotion, as: string): { enseignant: Enseignant; ecs: EcDePromo[] }[] {
  const ecs = promoEcs(d, p, as);
  const affectation = affectDe(d, as, p.id);
  return objets<Enseignant>(d.enseignants)
    .map((enseignant) => ({ enseignant, ecs: ecs.filter((ec) => textes(affectation[ec.id]).includes(enseignant.id)) }))
    .filter((x) => x.ecs.length > 0);
}
