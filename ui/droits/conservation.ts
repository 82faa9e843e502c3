// Retention of promotions: when each promotion leaves and until when its students' data are kept,
// probable repeaters, results left without any student, and the two treatments (anonymise, erase)
// worked on the vault's entries. No DOM here.
import type { Entrees } from '../socle/magasin';
import { CLES } from '../socle/cles';
import { appliquerAuxJeuxExemple, effacerEleve, lireTableau } from './donnees-eleve';
import { estObjet, lireJson, type Objet } from '../socle/json-sur';
import { normaliserComparaison } from '../socle/noms';

export const CONSERVATION_ANS = 1;
export const DUREE_DEFAUT = 3;
export const JOUR_SORTIE = '07-01';
export const PREFIXE_ANONYME = 'Élève anonyme ';

export interface Redoublant {
  id: string;
  nom: string;
  autrePromotion: string;
}

export interface RecensementPromotion {
  id: string;
  nom: string;
  eleves: number;
  sortie: string;
  echeance: string;
  redoublants: Redoublant[];
  echue: boolean;
}

export type Traitement = 'anonymiser' | 'effacer';

export interface DemandeTraitement {
  promotions: readonly string[];
  gardes: readonly string[];
  orphelins: boolean;
  traitement: Traitement;
}

/** The entry year when `debut` converts to an integer, else null. */
export function anneeEntree(debut: unknown): number | null {
  if (debut === null || debut === undefined || debut === '') return null;
  if (typeof debut !== 'number' && typeof debut !== 'string') return null;
  const n = Number(debut);
  return Number.isInteger(n) ? n : null;
}

function nomDe(e: Objet): string {
  return typeof e.nom === 'string' ? e.nom : '';
}

/** Identifiable students: objects with a non-empty text id whose name is not already anonymous. */
function identifiables(liste: unknown): Objet[] {
  if (!Array.isArray(liste)) return [];
  return liste.filter(
    (e): e is Objet => estObjet(e) && typeof e.id === 'string' && e.id !== '' && !nomDe(e).startsWith(PREFIXE_ANONYME),
  );
}

function dureeDiplome(donnees: unknown, diplomeId: unknown): number {
  const diplomes = estObjet(donnees) && Array.isArray(donnees.diplomes) ? donnees.diplomes : [];
  const d = diplomes.find((x): x is Objet => estObjet(x) && x.id === diplomeId);
  return d && typeof d.duree === 'number' && d.duree > 0 ? d.duree : DUREE_DEFAUT;
}

function dateJuillet(annee: number): string {
  return `${String(annee).padStart(4, '0')}-${JOUR_SORTIE}`;
}

/** Each stored promotion with identifiable students: exit, end of retention, probable repeaters. */
export function recenserPromotions(entrees: Entrees, aujourdhui: string, conservation = CONSERVATION_ANS): RecensementPromotion[] {
  const promos = lireTableau(entrees, CLES.promos);
  const donnees = lireJson(entrees[CLES.data]);
  const records: RecensementPromotion[] = [];
  // Each promotion's compared names, computed once (not once per student of every earlier promotion).
  const nomsCompares = new Map<Objet, Set<string>>();
  for (const q of promos) {
    if (estObjet(q) && Array.isArray(q.liste)) nomsCompares.set(q, new Set(q.liste.filter(estObjet).map((x) => normaliserComparaison(nomDe(x)))));
  }
  for (const p of promos) {
    if (!estObjet(p) || typeof p.id !== 'string' || p.id === '') continue;
    const eleves = identifiables(p.liste);
    if (!eleves.length) continue;
    const an = anneeEntree(p.debut);
    const sortieAn = an === null ? null : an + dureeDiplome(donnees, p.diplomeId);
    const echeance = sortieAn === null ? '' : dateJuillet(sortieAn + conservation);
    const redoublants: Redoublant[] = [];
    if (an !== null) {
      const suivantes = promos.filter((q): q is Objet => estObjet(q) && q !== p && (anneeEntree(q.debut) ?? -Infinity) > an);
      for (const e of eleves) {
        const cle = normaliserComparaison(nomDe(e));
        if (!cle) continue;
        const autre = suivantes.find((q) => nomsCompares.get(q)?.has(cle));
        if (autre) redoublants.push({ id: e.id as string, nom: nomDe(e), autrePromotion: typeof autre.nom === 'string' ? autre.nom : '' });
      }
    }
    records.push({
      id: p.id,
      nom: typeof p.nom === 'string' ? p.nom : '',
      eleves: eleves.length,
      sortie: sortieAn === null ? '' : dateJuillet(sortieAn),
      echeance,
      redoublants,
      echue: echeance !== '' && aujourdhui >= echeance,
    });
  }
  return records;
}

export function promotionsEchues(entrees: Entrees, aujourdhui: string, conservation = CONSERVATION_ANS): RecensementPromotion[] {
  return recenserPromotions(entrees, aujourdhui, conservation).filter((r) => r.echue);
}

/** Promotions shown in the start-up reminder: expired, with students other than probable repeaters. */
export function promotionsARappeler(entrees: Entrees, aujourdhui: string, conservation = CONSERVATION_ANS): RecensementPromotion[] {
  return promotionsEchues(entrees, aujourdhui, conservation).filter((r) => r.eleves > r.redoublants.length);
}

function fichesEtBrouillon(jeu: Entrees): Objet[] {
  const fiches = lireTableau(jeu, CLES.fiches).filter(estObjet);
  const brouillon = lireJson(jeu[CLES.draft]);
  return estObjet(brouillon) ? [...fiches, brouillon] : fiches;
}

/** Ids of promotion students ("s…") still in results or choices but in no promotion's list. */
export function elevesOrphelins(entrees: Entrees): string[] {
  const connus = new Set<string>();
  for (const p of lireTableau(entrees, CLES.promos)) {
    if (!estObjet(p) || !Array.isArray(p.liste)) continue;
    for (const e of p.liste) if (estObjet(e) && typeof e.id === 'string') connus.add(e.id);
  }
  const orphelins = new Set<string>();
  const noter = (id: unknown) => {
    if (typeof id === 'string' && id.startsWith('s') && !connus.has(id)) orphelins.add(id);
  };
  for (const f of fichesEtBrouillon(entrees)) {
    if (estObjet(f.res)) Object.keys(f.res).forEach(noter);
    if (Array.isArray(f.eleveIds)) f.eleveIds.forEach(noter);
    noter(f.eleveId);
  }
  return [...orphelins].sort();
}

/** Rewrites the sheets (saved, being edited) of one entry set through `changer`; true when any changed. */
function changerFiches(jeu: Entrees, changer: (f: Objet) => boolean): void {
  const fiches = lireJson(jeu[CLES.fiches]);
  if (Array.isArray(fiches)) {
    let change = false;
    for (const f of fiches) if (estObjet(f) && changer(f)) change = true;
    if (change) jeu[CLES.fiches] = JSON.stringify(fiches);
  }
  const brouillon = lireJson(jeu[CLES.draft]);
  if (estObjet(brouillon) && changer(brouillon)) jeu[CLES.draft] = JSON.stringify(brouillon);
}

/** A sheet of a treated promotion loses its hand-typed list and the results kept under it. */
function retirerListeSaisie(f: Objet): boolean {
  let change = false;
  if (typeof f.eleves === 'string' && f.eleves !== '') {
    f.eleves = '';
    change = true;
  }
  if (estObjet(f.res)) {
    for (const cle of Object.keys(f.res)) {
      if (cle.startsWith('libre')) {
        delete f.res[cle];
        change = true;
      }
    }
  }
  // Choices among those lines mean nothing once the lines are gone.
  if (Array.isArray(f.eleveIds) && f.eleveIds.some((id) => typeof id === 'string' && id.startsWith('libre'))) {
    f.eleveIds = f.eleveIds.filter((id) => !(typeof id === 'string' && id.startsWith('libre')));
    change = true;
  }
  if (typeof f.eleveId === 'string' && f.eleveId.startsWith('libre')) {
    delete f.eleveId;
    change = true;
  }
  return change;
}

function numeroAnonyme(nom: string): number {
  if (!nom.startsWith(PREFIXE_ANONYME)) return 0;
  const reste = nom.slice(PREFIXE_ANONYME.length).trim();
  return /^\d+$/.test(reste) ? Number(reste) : 0;
}

function anonymiserPromotions(jeu: Entrees, choisies: ReadonlySet<string>, traites: ReadonlySet<string>): void {
  const promos = lireJson(jeu[CLES.promos]);
  if (!Array.isArray(promos)) return;
  let change = false;
  for (const p of promos) {
    if (!estObjet(p) || typeof p.id !== 'string' || !choisies.has(p.id) || !Array.isArray(p.liste)) continue;
    let n = 0;
    for (const e of p.liste) if (estObjet(e)) n = Math.max(n, numeroAnonyme(nomDe(e)));
    for (const e of p.liste) {
      if (!estObjet(e) || typeof e.id !== 'string' || !traites.has(e.id) || nomDe(e).startsWith(PREFIXE_ANONYME)) continue;
      n += 1;
      e.nom = `${PREFIXE_ANONYME}${n}`;
    }
    p.eleves = p.liste.filter(estObjet).map((e) => nomDe(e)).join('\n');
    change = true;
  }
  if (change) jeu[CLES.promos] = JSON.stringify(promos);
}

/** Anonymises or erases the students of the chosen promotions (and the orphan results when asked). */
export function traiterPromotions(entrees: Entrees, demande: DemandeTraitement): { entrees: Entrees; eleves: number } {
  const voulues = new Set(demande.promotions);
  const gardes = new Set(demande.gardes);
  const choisies = lireTableau(entrees, CLES.promos).filter((p): p is Objet => estObjet(p) && typeof p.id === 'string' && voulues.has(p.id));
  const traites = new Set<string>();
  for (const p of choisies) {
    if (!Array.isArray(p.liste)) continue;
    for (const e of p.liste) if (estObjet(e) && typeof e.id === 'string' && e.id !== '' && !gardes.has(e.id)) traites.add(e.id);
  }
  if (demande.orphelins) for (const id of elevesOrphelins(entrees)) if (!gardes.has(id)) traites.add(id);
  if (!traites.size && !choisies.length) return { entrees: { ...entrees }, eleves: 0 };

  const idsChoisis = new Set(choisies.map((p) => p.id as string));
  const nomsChoisis = new Set(choisies.map((p) => p.nom).filter((n): n is string => typeof n === 'string'));
  const concerne = (f: Objet) =>
    (typeof f.promoId === 'string' && idsChoisis.has(f.promoId)) ||
    (Array.isArray(f.classes) && f.classes.some((c) => typeof c === 'string' && nomsChoisis.has(c)));

  let nouvelles: Entrees;
  if (demande.traitement === 'effacer') {
    nouvelles = traites.size ? effacerEleve(entrees, { identifiants: [...traites], nom: '' }, { parNom: false }).entrees : { ...entrees };
    const saisies = (jeu: Entrees) => changerFiches(jeu, (f) => concerne(f) && retirerListeSaisie(f));
    saisies(nouvelles);
    appliquerAuxJeuxExemple(nouvelles, saisies);
  } else {
    nouvelles = { ...entrees };
    const anonymiser = (jeu: Entrees) => {
      anonymiserPromotions(jeu, idsChoisis, traites);
      changerFiches(jeu, (f) => {
        let change = concerne(f) && retirerListeSaisie(f);
        if (estObjet(f.res)) {
          for (const id of traites) {
            const r = Object.prototype.hasOwnProperty.call(f.res, id) ? f.res[id] : undefined;
            if (!estObjet(r) || !('appr' in r || 'obs' in r)) continue;
            delete r.appr;
            delete r.obs;
            change = true;
          }
        }
        return change;
      });
    };
    anonymiser(nouvelles);
    appliquerAuxJeuxExemple(nouvelles, anonymiser);
  }
  return { entrees: nouvelles, eleves: traites.size };
}

/** "dd/mm/yyyy" from "yyyy-mm-dd". */
export function dateFrancaise(iso: string): string {
  const m = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(iso);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : iso;
}
