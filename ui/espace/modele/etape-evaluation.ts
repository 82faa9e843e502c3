// Step 1 "L'évaluation": what its groups offer and what each choice changes in the sheet — the
// deliverables, the promotions (visibility and year-of-training rules, `toggleClasse`), the
// teachers, the semester buttons and their hint, the UEs and ECs of the semester narrowed by the
// service assignment (`ecsAffectes`), and their hints. The operations on the draft that may leave
// it unchanged (the fit made when the step is shown, a typed deliverable or date, the scale) store
// it only when it changed.
import { SEMS } from './calendrier';
import { ecNum } from './codes-ec';
import { nettoyer } from './construction';
import { nettoyerEleveIds, promosDeFiche } from './eleves-fiche';
import { save, saveData, vueMention } from './espace';
import { echelleDeFiche } from './echelles';
import {
  classesDisp, diplomeActif, diplomeDe, dipDuree, dnLabel, promoAnneeAt, promoShort, dipLabel,
} from './etablissement';
import { recalculerEcs } from './fiche';
import { affectDe, promoEcs, promoVisible } from './repartition';
import { compsFor, ecsOfSem, uesOfSem, type EcDuSemestre } from './referentiel';
import { niveauxDejaSaisis } from './resultats';
import {
  anneeFiche, anneeScolaireFiche, filtrerRattachement, semestresAnnee, semSuggere, setDatePrevue, setSemestre,
} from './semestre-fiche';
import type { Espace, Fiche, Promotion, Referentiel } from './types';
import { normaliser, objets, texte, textes } from './valeurs';
import { computeREF } from './versions';

const s = (n: number) => (n > 1 ? 's' : '');

function joindre(f: Fiche): void {
  f.classe = f.classes.join(', ');
  f.prof = f.profs.join(', ');
}

/* ---------- Deliverables ---------- */

/** The chips: the establishment's deliverable names, then the sheet's own, each once. */
export function livrablesOfferts(E: Pick<Espace, 'DATA'>, f: Fiche): string[] {
  const noms = objets(E.DATA.livrables).map((l) => texte(l.nom).trim()).filter(Boolean);
  return [...new Set([...noms, ...textes(f.livrables)])];
}

/** A deliverable chip: turned off, the deliverable also leaves every line. */
export function toggleLivrable(f: Fiche, nom: string): boolean {
  const avant = textes(f.livrables);
  if (!avant.includes(nom)) {
    f.livrables = [...avant, nom];
    return true;
  }
  const sans = (l: unknown) => textes(l).filter((x) => x !== nom);
  f.livrables = sans(avant);
  for (const it of f.items) it.livrables = sans(it.livrables);
  for (const o of f.ops) o.livrables = sans(o.livrables);
  return false;
}

export type AjoutLivrable = 'vide' | 'deja' | 'ajoute' | 'hors-liste';

/**
 * "Autre livrable…": the trimmed name joins the sheet unless it is empty or already there;
 * 'hors-liste' when the establishment's list lacks it (the editor then offers to add it there).
 */
export function ajouterLivrableSaisi(E: Pick<Espace, 'DATA'>, f: Fiche, saisie: string): AjoutLivrable {
  const nom = saisie.trim();
  if (!nom) return 'vide';
  if (textes(f.livrables).includes(nom)) return 'deja';
  f.livrables = [...textes(f.livrables), nom];
  const etab = objets(E.DATA.livrables).some((l) => texte(l.nom).trim() === nom);
  return etab ? 'ajoute' : 'hors-liste';
}

/** "Autre livrable…" validated on the draft: the draft is stored when the name joined it. */
export function validerLivrableSaisi(E: Espace, saisie: string): AjoutLivrable {
  const r = ajouterLivrableSaisi(E, E.F, saisie);
  if (r === 'ajoute' || r === 'hors-liste') save(E);
  return r;
}

export function questionLivrable(nom: string): string {
  return `Ajouter « ${nom} » à la liste des livrables de Mon établissement, pour les prochaines évaluations ?`;
}

/** "Oui, l'ajouter": the name joins the establishment's deliverables (empty nature); returns the report. */
export function ajouterAuxLivrablesEtab(E: Espace, nom: string): string {
  if (!objets(E.DATA.livrables).some((l) => texte(l.nom).trim() === nom)) E.DATA.livrables.push({ nom, type: '' });
  saveData(E, false);
  return `« ${nom} » ajouté aux livrables.`;
}

/* ---------- Promotions ---------- */

export interface PuceClasse {
  nom: string;
  promo?: Promotion;
  /** Year of training in the sheet's school year (0 when the name is not a promotion). */
  annee: number;
  label: string;
  titre: string;
  choisie: boolean;
  desactivee: boolean;
}

/**
 * The promotion chips: the promotions of every mention of the active diploma's name, current in
 * the sheet's school year and visible to the user, by year of training then diploma order; then
 * the names already chosen. Once a promotion is chosen, those of another year are disabled.
 */
export function promosOffertes(E: Pick<Espace, 'DATA' | 'promos' | 'F'>, f: Fiche = E.F): PuceClasse[] {
  const d = E.DATA;
  const as = anneeScolaireFiche(f);
  const nomDip = normaliser(diplomeActif(d)?.nom);
  const rang = (p: Promotion) => d.diplomes.findIndex((x) => x.id === p.diplomeId);
  const enCours = E.promos
    .filter((p) => {
      const dip = diplomeDe(d, p.diplomeId);
      if (!dip || normaliser(dip.nom) !== nomDip) return false;
      const a = promoAnneeAt(p, as);
      return a >= 1 && a <= dipDuree(dip) && promoVisible(d, E.promos, p);
    })
    .sort((a, b) => promoAnneeAt(a, as) - promoAnneeAt(b, as) || rang(a) - rang(b));
  const choisies = textes(f.classes);
  const anneeChoisie = choisies.length ? anneeFiche(E, f) : 0;
  const puce = (nom: string, p: Promotion | undefined): PuceClasse => {
    const annee = p ? promoAnneeAt(p, as) : 0;
    const dip = p && diplomeDe(d, p.diplomeId);
    const enCoursP = !!p && annee >= 1 && annee <= dipDuree(dip);
    const label = p ? promoShort(d, p, as) || (enCoursP ? `${nom} Année ${annee}` : nom) : nom;
    const choisie = choisies.includes(nom);
    const desactivee = !choisie && anneeChoisie > 0 && enCoursP && annee !== anneeChoisie;
    const base = p ? `${p.nom} · ${dipLabel(dip)}` : nom;
    return {
      nom, promo: p, annee: enCoursP ? annee : 0, label, choisie, desactivee,
      titre: desactivee ? `${base} — autre année de formation que la promotion déjà choisie` : base,
    };
  };
  const puces = enCours.map((p) => puce(p.nom, p));
  for (const nom of choisies) {
    if (!puces.some((x) => x.nom === nom)) puces.push(puce(nom, E.promos.find((p) => p.nom === nom)));
  }
  return puces;
}

export function aucunePromoEnCours(as: string): string {
  return `Aucune promotion en cours en ${as} : crée-la dans Mon établissement › Promotions.`;
}

/**
 * A promotion chip. `promoId` follows the first chosen name that is a promotion; its mention
 * becomes the active one; REF is that of the version the sheet now follows; with a known year of
 * training, a semester chosen by hand is kept only when it belongs to that year.
 */
export function toggleClasse(E: Espace, nom: string): void {
  const f = E.F;
  const avant = textes(f.classes);
  f.classes = avant.includes(nom) ? avant.filter((c) => c !== nom) : [...avant, nom];
  joindre(f);
  const premiere = f.classes.map((c) => E.promos.find((p) => p.nom === c)).find(Boolean);
  f.promoId = premiere?.id ?? '';
  if (premiere && premiere.diplomeId !== E.DATA.activeDiplome && diplomeDe(E.DATA, premiere.diplomeId)) {
    vueMention(E, premiere.diplomeId);
  }
  E.REF = computeREF(E);
  nettoyerEleveIds(E, f);
  const annee = anneeFiche(E, f);
  if (annee && (!f.semManuel || !semestresAnnee(annee).includes(f.semestre))) {
    setSemestre(f, semSuggere(E, f) ?? semestresAnnee(annee)[0]!, E.REF);
  } else {
    filtrerRattachement(f, E.REF);
    recalculerEcs(f, E.REF);
  }
}

/* ---------- Teachers ---------- */

export function profsOfferts(E: Pick<Espace, 'DATA'>, f: Fiche): string[] {
  const noms = objets(E.DATA.enseignants).map((t) => texte(t.nom).trim()).filter(Boolean);
  return [...new Set([...noms, ...textes(f.profs)])];
}

export function toggleProf(f: Fiche, nom: string): void {
  const avant = textes(f.profs);
  f.profs = avant.includes(nom) ? avant.filter((p) => p !== nom) : [...avant, nom];
  joindre(f);
}

/* ---------- Semester ---------- */

export interface BoutonSemestre { sem: string; desactive: boolean; titre: string | null }

/** The six buttons; those outside the sheet's year of training are disabled. */
export function boutonsSemestre(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): BoutonSemestre[] {
  const annee = anneeFiche(E, f);
  const permis = annee ? semestresAnnee(annee) : [...SEMS];
  const promos = classesDisp(E.DATA, E.promos as Promotion[], f, anneeScolaireFiche(f));
  return SEMS.map((sem) => {
    const desactive = !permis.includes(sem);
    return { sem, desactive, titre: desactive ? `Hors de l'année ${annee}${promos ? ` (${promos})` : ''}` : null };
  });
}

/** The hint under the semester buttons (without the link "suivre la date", shown while the semester is chosen by hand). */
export function aideSemestre(E: Pick<Espace, 'DATA' | 'promos' | 'MOD'>, f: Fiche, ref: Referentiel): string {
  const parts: string[] = [];
  const dn = dnLabel(f.semestre, E.DATA, E.MOD);
  if (dn) parts.push(dn);
  parts.push(`${compsFor(ref, f.semestre).length} compétences mobilisées`);
  const annee = anneeFiche(E, f);
  if (annee) parts.push(`semestres d'année ${annee}`);
  parts.push(`année scolaire ${anneeScolaireFiche(f)}`);
  return parts.join(' · ');
}

/* ---------- UEs and ECs ---------- */

/** Hue derived from a name: h = (h × 31 + code) mod 360 over its characters. */
export function hueOf(nom: string): number {
  let h = 0;
  for (const ch of nom) h = (h * 31 + ch.codePointAt(0)!) % 360;
  return h;
}

export function couleurDerivee(nom: string): string {
  return `hsl(${hueOf(nom)} 52% 60%)`;
}

/** A UE's colour: that of the framework UE of the same name (hyphens between capitals ignored), else derived from the name. */
export function couleurUe(ref: Pick<Referentiel, 'ues'>, nom: string): string {
  const u = ref.ues.find((x) => nettoyer(x.nom) === nettoyer(nom));
  return texte(u?.couleur).trim() || couleurDerivee(nom);
}

export function couleurEc(e: EcDuSemestre): string {
  return texte(e.couleur).trim() || couleurDerivee(e.ec);
}

/** "UE ATELIERS DE CREATION" → "ATELIERS DE CREATION". */
export function nomUeCourt(nom: string): string {
  return nom.replace(/^UE\s+/i, '');
}

/**
 * The service-assignment restriction: with teachers and promotions chosen, and an assignment this
 * school year for at least one of those promotions, the EC codes of their year assigned to one of
 * the chosen teachers. Null when it does not apply.
 */
export function ecsAffectes(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): { codes: Set<string>; enseignants: string } | null {
  const d = E.DATA;
  const profs = textes(f.profs);
  if (!profs.length) return null;
  const as = anneeScolaireFiche(f);
  const avecAffectation = promosDeFiche(E, f).filter((p) => Object.keys(affectDe(d, as, p.id)).length > 0);
  if (!avecAffectation.length) return null;
  const ids = new Set(objets(d.enseignants).filter((t) => profs.includes(texte(t.nom).trim())).map((t) => texte(t.id)));
  const codes = new Set<string>();
  for (const p of avecAffectation) {
    const affectation = affectDe(d, as, p.id);
    for (const ec of promoEcs(d, p, as)) if (textes(affectation[ec.id]).some((id) => ids.has(id))) codes.add(ec.code);
  }
  return { codes, enseignants: profs.join(', ') };
}

export interface PuceUe { ue: string; couleur: string; choisie: boolean; choisis: number; total: number; partielle: boolean }

export interface Rattachement {
  ues: PuceUe[];
  ecs: (EcDuSemestre & { couleur: string; choisi: boolean })[];
  restriction: { codes: Set<string>; enseignants: string } | null;
  /** All the ECs of the semester. */
  tous: number;
}

/** The UE and EC chips of the semester, narrowed by the service assignment (what is selected stays offered). */
export function rattachement(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche, ref: Referentiel): Rattachement {
  const tous = ecsOfSem(ref, f.semestre);
  const restriction = ecsAffectes(E, f);
  const choisis = new Set(textes(f.ecCodes));
  const ecs = tous
    .filter((e) => !restriction || restriction.codes.has(e.ec) || choisis.has(e.ec))
    .map((e) => ({ ...e, couleur: couleurEc(e), choisi: choisis.has(e.ec) }));
  const uesChoisies = new Set(textes(f.ues));
  const ues = uesOfSem(ref, f.semestre)
    .filter((ue) => !restriction || uesChoisies.has(ue) || ecs.some((e) => e.ue === ue))
    .map((ue) => {
      const duUe = ecs.filter((e) => e.ue === ue);
      const n = duUe.filter((e) => e.choisi).length;
      const choisie = uesChoisies.has(ue);
      return { ue, couleur: couleurUe(ref, ue), choisie, choisis: n, total: duUe.length, partielle: choisie && n < duUe.length };
    });
  return { ues, ecs, restriction, tous: tous.length };
}

function trierCodes(f: Fiche): void {
  f.ecCodes = [...new Set(f.ecCodes)].sort((a, b) => ecNum(a) - ecNum(b));
}

/** A UE chip: selecting it selects its ECs offered; deselecting it deselects all of its ECs. */
export function toggleUe(f: Fiche, ue: string, r: Rattachement, ref: Referentiel): void {
  const ues = textes(f.ues);
  const duUe = ecsOfSem(ref, f.semestre).filter((e) => e.ue === ue).map((e) => e.ec);
  if (ues.includes(ue)) {
    f.ues = ues.filter((u) => u !== ue);
    f.ecCodes = textes(f.ecCodes).filter((c) => !duUe.includes(c));
  } else {
    f.ues = [...ues, ue];
    f.ecCodes = [...textes(f.ecCodes), ...r.ecs.filter((e) => e.ue === ue).map((e) => e.ec)];
  }
  trierCodes(f);
  recalculerEcs(f, ref);
}

/** An EC chip: selecting it selects its UE; deselecting the last selected EC of a UE deselects the UE. */
export function toggleEc(f: Fiche, code: string, ref: Referentiel): void {
  const entree = ecsOfSem(ref, f.semestre).find((e) => e.ec === code);
  if (!entree) return;
  const codes = textes(f.ecCodes);
  if (codes.includes(code)) {
    f.ecCodes = codes.filter((c) => c !== code);
    const reste = ecsOfSem(ref, f.semestre).some((e) => e.ue === entree.ue && f.ecCodes.includes(e.ec));
    if (!reste) f.ues = textes(f.ues).filter((u) => u !== entree.ue);
  } else {
    f.ecCodes = [...codes, code];
    if (!textes(f.ues).includes(entree.ue)) f.ues = [...textes(f.ues), entree.ue];
  }
  trierCodes(f);
  recalculerEcs(f, ref);
}

/** The hint of "Rattachement au référentiel". */
export function aideRattachement(f: Fiche, r: Rattachement): string {
  const nu = textes(f.ues).length;
  const ne = textes(f.ecCodes).length;
  let texteAide = !nu && !ne
    ? 'Aucune UE ni EC précisé — toutes les compétences du semestre sont proposées'
    : [`${nu} UE`, ne ? `${ne} EC sélectionné${s(ne)}` : 'aucun EC'].join(' · ');
  if (r.restriction) texteAide += ` · EC limités à ceux de ${r.restriction.enseignants} (${r.ecs.length} sur ${r.tous})`;
  return texteAide;
}

/** The step's summary in the stepper. */
export function resumeEvaluation(f: Fiche): string {
  const n = textes(f.livrables).length;
  return n ? `${n} livrable${s(n)} attendu${s(n)}` : 'aucun livrable attendu';
}

/* ---------- The draft as the step shows it ---------- */

/**
 * What step 1 shows is what the sheet holds: the UEs and ECs of its semester, the students still in
 * its promotions. The draft is stored when this changed it.
 */
export function ajusterEtapeEvaluation(E: Espace): void {
  if (filtrerRattachement(E.F, E.REF) || nettoyerEleveIds(E, E.F)) save(E);
}

/** The group "Échelle" shows the sheet's scale among the active ones (`echelleDeFiche`); the draft is stored when that changed it. */
export function ajusterEchelleFiche(E: Espace): void {
  const f = E.F;
  const avant = `${f.preset}|${JSON.stringify(f.niveaux)}`;
  echelleDeFiche(f, E.ECH, niveauxDejaSaisis(f));
  if (`${f.preset}|${JSON.stringify(f.niveaux)}` !== avant) save(E);
}

/** A planned date typed (`setDatePrevue`): the refusal's message, or null once set and the draft stored. */
export function changerDatePrevue(E: Espace, champ: 'distribPrev' | 'renduPrev', valeur: string): string | null {
  const erreur = setDatePrevue(E, E.F, champ, valeur, E.REF);
  if (!erreur) save(E);
  return erreur;
}
