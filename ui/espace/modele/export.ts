// What every exported document shares, whatever its format: the grid's columns (`columns`), lines
// (`rows`), EC names (`ecNoms`) and information pairs (`infoPairs`), the students of a document
// (`eleveList`), the proposed file name (`fname`), the two cards shown before an export (planned
// dates, unfinished evaluation), and the export flow (`exportFiche`, `offer`).
//
// The flow makes a copy of the saved sheet current, switches to its diploma's framework, reads the
// whole content of the document into one plain snapshot (`ContenuDocument`), and restores the
// workspace before anything asynchronous runs: format builders only ever see the snapshot, so no
// repaint or keystroke can meet the workspace in its borrowed state.
import { anneeScolaire, isoToday } from './calendrier';
import { ecNum } from './codes-ec';
import { save, saveFiches, vueMention } from './espace';
import { classesDisp, diplomeDe, dipDuree, dnLabel, promoAnneeAt } from './etablissement';
import { migF } from './fiche';
import { critLabel, lignesOf } from './formulation';
import { ecEntry } from './referentiel';
import { nbIndiv, nbNiveaux, pctOf, pctTxt } from './resultats';
import { studentsOf } from './eleves-fiche';
import { dateFiche } from './semestre-fiche';
import { lireIso } from '../../socle/dates';
import { copierVersBrouillon, suiviOf } from './suivi';
import type { Espace, Fiche, Item, Referentiel } from './types';
import { copie, estObjet, objets, texte, textes, vide } from './valeurs';
import { computeREF, mentionDeFiche } from './versions';

// ——— Formats and the menu ———

export type FormatExport = 'docx' | 'xlsx' | 'odt' | 'ods';
export type ModeExport = 'eval' | 'rest';

export const FORMATS: readonly { xk: FormatExport; nom: string; ext: string }[] = [
  { xk: 'docx', nom: 'Word', ext: '.docx' },
  { xk: 'xlsx', nom: 'Excel', ext: '.xlsx' },
  { xk: 'odt', nom: 'OpenDocument texte', ext: '.odt' },
  { xk: 'ods', nom: 'OpenDocument tableur', ext: '.ods' },
];

/** The format's name in reports ("Excel" for xlsx). */
export function nomFormat(xk: FormatExport): string {
  return FORMATS.find((f) => f.xk === xk)!.nom;
}

export type EntreeMenu = { type: 'titre'; texte: string } | { type: 'separateur' } | { type: 'format'; xk: FormatExport; xmode: ModeExport; nom: string; ext: string };

/** The export part of a row's menu: one heading and four entries per kind of document. */
export function exportItems(E: Pick<Espace, 'MOD'>): EntreeMenu[] {
  const quatre = (xmode: ModeExport): EntreeMenu[] => FORMATS.map((f) => ({ type: 'format', xk: f.xk, xmode, nom: f.nom, ext: f.ext }));
  if (!E.MOD.eleves) return [{ type: 'titre', texte: 'Grille à remplir à la main' }, ...quatre('eval')];
  return [
    { type: 'titre', texte: "L'évaluation · grille vierge" },
    ...quatre('eval'),
    { type: 'separateur' },
    { type: 'titre', texte: 'Les restitutions · résultats par élève' },
    ...quatre('rest'),
  ];
}

// ——— Dates ———

export const DATE_A_REMPLIR = '…… / …… / …………';

/** An ISO date as dd/mm/yyyy, or empty when it is not a date. */
export function dateFr(iso: unknown): string {
  const d = lireIso(iso);
  if (!d) return '';
  const deux = (n: number) => String(n).padStart(2, '0');
  return `${deux(d.jour)}/${deux(d.mois)}/${String(d.annee).padStart(4, '0')}`;
}

export interface StatutDate { texte: string; alerte: boolean }

/** The status shown beside a planned date in the reminder; `distrib` is given for the hand-in date. */
export function statutDate(iso: string, aujourdhui: string, distrib?: string): StatutDate {
  const v = texte(iso).trim();
  if (!lireIso(v)) return { texte: '⚠ non renseignée', alerte: true };
  if (distrib !== undefined && lireIso(distrib) && v < distrib) return { texte: '⚠ avant la distribution', alerte: true };
  if (v < aujourdhui) return { texte: `⚠ passée (${dateFr(v)})`, alerte: true };
  if (v === aujourdhui) return { texte: "✓ aujourd'hui", alerte: false };
  return { texte: `✓ le ${dateFr(v)}`, alerte: false };
}

/** Both statuses and the hint under them. */
export function rappelDates(distrib: string, rendu: string, aujourdhui: string = isoToday()): { distrib: StatutDate; rendu: StatutDate; aide: string } {
  const d = statutDate(distrib, aujourdhui);
  const r = statutDate(rendu, aujourdhui, texte(distrib).trim());
  const aide = d.alerte || r.alerte
    ? 'Vous pouvez corriger les dates ici avant d\'exporter. Elles figurent sur le document exporté et servent au suivi.'
    : 'Ces dates figureront sur le document exporté.';
  return { distrib: d, rendu: r, aide };
}

/**
 * "Exporter" in the reminder: both dates stored in the saved sheet (an emptied field is removed),
 * copied to the draft when it is the same sheet, and the list stored. The export mark waits for
 * the document to be saved (`marquerExporte`).
 */
export function enregistrerDates(E: Espace, f: Fiche, distrib: string, rendu: string): void {
  for (const [champ, v] of [['distribPrev', distrib], ['renduPrev', rendu]] as const) {
    const t = texte(v).trim();
    if (t) f[champ] = t;
    else delete f[champ];
  }
  if (copierVersBrouillon(E.F, f)) save(E);
  saveFiches(E);
}

/**
 * A blank grid saved on disk: the follow-up of the saved sheet (found by its id: the list may have
 * been stored again while the save dialog was open) and of the draft when it is the same sheet gets
 * today's date as its first export, unless it has one. A sheet no longer in the list is left alone.
 */
export function marquerExporte(E: Espace, f: Fiche, aujourdhui: string = isoToday()): void {
  const enregistree = E.fiches.includes(f) ? f : E.fiches.find((x) => x.id === f.id);
  if (!enregistree) return;
  const suivi = suiviOf(enregistree, aujourdhui);
  if (!vide(suivi.exporte)) return;
  suivi.exporte = aujourdhui;
  if (E.F.id === enregistree.id) {
    const brouillon = suiviOf(E.F, aujourdhui);
    if (vide(brouillon.exporte)) brouillon.exporte = aujourdhui;
    save(E);
  }
  saveFiches(E);
}

// ——— Unfinished evaluation ———

/** The warning's text for the unfinished students' names (at least one). */
export function texteNonFinis(noms: readonly string[]): string {
  const k = noms.length;
  const debut = k === 1 ? ' élève n\'est pas entièrement évalué :' : ' élèves ne sont pas entièrement évalués :';
  return `${k}${debut} ${noms.slice(0, 8).join(', ')}${k > 8 ? '…' : ''}.`;
}

/**
 * Restitutions that would hold no student although the sheet carries individual results (its
 * promotion removed or renamed, its list emptied): their number, else 0.
 */
export function resultatsSansEleve(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): number {
  return studentsOf(E, f).length ? 0 : nbIndiv(f);
}

export function texteSansEleve(n: number): string {
  return `Cette évaluation porte ${n} évaluation${n > 1 ? 's' : ''} individuelle${n > 1 ? 's' : ''}, mais aucun de ses élèves n'est retrouvé dans ses promotions : les restitutions ne contiendraient aucun élève.`;
}

export const AIDE_SANS_ELEVE = 'Vérifie la promotion de l\'évaluation (étape 1) ou rétablis-la dans Mon établissement › Promotions.';

export const AIDE_NON_FINIS = 'Les non rendus et les dispensés comptent comme terminés. Les restitutions de ces élèves seront incomplètes.';

// ——— Columns, lines, pairs ———

export type CleColonne = 'ecn' | 'comp' | 'livr' | 'lib' | 'coef' | 'niv' | 'obs';

export interface Colonne { key: CleColonne; h: string; w: number; niv: boolean }

export interface LigneDoc {
  op: boolean;
  bloc: string;
  code: string;
  lib: string;
  comp: string;
  ec: string;
  ecn: string;
  livr: string;
  key: string;
  coef: number;
}

type Lecture = Pick<Espace, 'F' | 'REF' | 'DATA'>;

/** A coefficient: the stored number, else 1. */
function coefDe(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN;
  return Number.isFinite(n) ? n : 1;
}

const blocNum = (b: string) => {
  const n = Number(b);
  return b.trim() !== '' && Number.isFinite(n) ? n : 99;
};

/** The name of each EC code (framework first, then the EC dictionary, else the code), distinct, joined by ", ". */
export function ecNoms(E: Pick<Espace, 'REF' | 'DATA'>, codes: readonly string[]): string {
  const noms: string[] = [];
  for (const code of codes) {
    let nom: string | undefined;
    for (const c of E.REF.competences) {
      const lien = c.ecs.find((e) => e.ec === code);
      if (lien) {
        nom = lien.nom;
        break;
      }
    }
    if (nom === undefined) {
      const ec = objets(E.DATA.ecs).find((e) => texte(e.code) === code || (estObjet(e.codes) && Object.values(e.codes).some((x) => texte(x) === code)));
      if (ec) nom = texte(ec.nom) || code;
    }
    nom ??= code;
    if (!noms.includes(nom)) noms.push(nom);
  }
  return noms.join(', ');
}

function distincts(l: Iterable<string>): string[] {
  return [...new Set(l)];
}

/** One line record per line of the grid: groupings first in their order, then single competences by bloc and number. */
export function rows(E: Lecture): LigneDoc[] {
  const ref = E.REF;
  const comp = (code: string) => ref.competences.find((c) => c.code === code);
  const operationnelles: LigneDoc[] = [];
  const seules: LigneDoc[] = [];
  for (const l of lignesOf(E.F)) {
    if (l.kind === 'op') {
      const comps = l.items.map((it) => comp(it.code)).filter((c) => c !== undefined);
      const ecs = distincts(l.items.flatMap((it: Item) => textes(it.ecs)));
      operationnelles.push({
        op: true,
        bloc: distincts(comps.map((c) => texte(c.bloc)).filter((b) => b !== '')).sort((a, b) => blocNum(a) - blocNum(b)).join(', '),
        code: l.items.map((it) => it.code).join(' + '),
        lib: vide(l.op.libelle) ? '(compétence opérationnelle à formuler)' : texte(l.op.libelle),
        comp: comps.map((c) => c.libelle).join('\n'),
        ec: ecs.join(', '),
        ecn: ecNoms(E, ecs),
        livr: textes(l.op.livrables).join(' ; '),
        key: l.cle,
        coef: coefDe(l.op.coef),
      });
    } else {
      const it = l.item;
      const c = comp(it.code);
      const libComp = texte(c?.libelle);
      const ecs = textes(it.ecs);
      seules.push({
        op: false,
        bloc: texte(c?.bloc),
        code: it.code,
        comp: libComp || it.code,
        lib: !vide(it.libelle) && it.libelle !== libComp ? it.libelle : '',
        ec: ecs.join(', '),
        ecn: ecNoms(E, ecs),
        livr: textes(it.livrables).join(' ; '),
        key: l.cle,
        coef: coefDe(it.coef),
      });
    }
  }
  // Array.prototype.sort is stable: equal keys keep their order.
  seules.sort((a, b) => blocNum(a.bloc) - blocNum(b.bloc) || ecNum(a.code) - ecNum(b.code));
  return [...operationnelles, ...seules];
}

/** The grid's columns; the deliverable column only when the lines differ on it, "Coef." only for marks. */
export function columns(E: Lecture & Pick<Espace, 'PREFS'>, lignesDoc: readonly LigneDoc[] = rows(E)): Colonne[] {
  const f = E.F;
  const livr = textes(f.livrables).length > 1 && new Set(lignesDoc.map((l) => l.livr)).size > 1;
  const cols: Colonne[] = [
    { key: 'ecn', h: 'Enseignement', w: 14, niv: false },
    { key: 'comp', h: 'Compétence', w: 24, niv: false },
  ];
  if (livr) cols.push({ key: 'livr', h: 'Livrable', w: 12, niv: false });
  cols.push({ key: 'lib', h: critLabel(E.PREFS), w: 24, niv: false });
  if (f.preset === 'note') cols.push({ key: 'coef', h: 'Coef.', w: 5, niv: false });
  cols.push({ key: 'niv', h: "Niveau d'acquisition", w: 30, niv: true }, { key: 'obs', h: 'Observations', w: 20, niv: false });
  return cols;
}

/** The sheet's teaching units: its own, then the unit of each of its ECs not yet listed. */
export function uesSelected(f: Fiche, ref: Referentiel): string[] {
  const ues = textes(f.ues).filter((u) => !vide(u));
  for (const code of textes(f.ecCodes)) {
    const ue = ecEntry(ref, code, f.semestre)?.ue;
    if (ue && !ues.includes(ue)) ues.push(ue);
  }
  return ues;
}

export interface Paire { label: string; value: string }

/**
 * The school year of the sheet's date (planned distribution, else creation, else today): promotions
 * are printed with the short name they had then, so that last year's sheet keeps last year's code.
 */
function asFiche(f: Fiche): string {
  return anneeScolaire(dateFiche(f));
}

/** The information pairs at the head of a document, for a student (`who`) or for a blank grid (null). */
export function infoPairs(E: Espace, who: string | null = null): Paire[] {
  const f = E.F;
  const d = E.DATA;
  const p: Paire[] = [];
  const etab = texte(d.etab?.nom).trim();
  if (etab) p.push({ label: 'Établissement', value: etab });
  p.push({ label: 'Diplôme', value: texte(E.REF.meta.diplome) });
  const dn = E.MOD.dn ? dnLabel(f.semestre, d, E.MOD) : '';
  p.push({ label: 'Semestre', value: dn ? `${f.semestre}  (${dn})` : texte(f.semestre) });
  p.push({ label: textes(f.classes).length > 1 ? 'Promotions' : 'Promotion', value: classesDisp(d, E.promos, f, asFiche(f)) });
  p.push({ label: 'Livrables', value: textes(f.livrables).join(' ; ') });
  const ues = uesSelected(f, E.REF);
  if (ues.length) p.push({ label: 'UE', value: ues.join(' ; ') });
  const ecs = textes(f.ecCodes).map((code) => {
    const e = ecEntry(E.REF, code, f.semestre);
    return e ? `${code} · ${e.nom}` : code;
  });
  if (ecs.length) p.push({ label: 'EC', value: ecs.join(' ; ') });
  const promo = E.MOD.eleves && f.promoId ? E.promos.find((x) => x.id === f.promoId) : undefined;
  if (promo && !textes(f.classes).includes(promo.nom)) {
    const as = asFiche(f);
    const annee = Math.min(dipDuree(diplomeDe(d, promo.diplomeId)), Math.max(1, promoAnneeAt(promo, as)));
    p.push({ label: 'Promotion', value: `${promo.nom} — Année ${annee} · ${as}` });
  }
  p.push({ label: 'Enseignant·e', value: texte(f.prof) });
  p.push({ label: 'Distribution aux élèves', value: dateFr(f.distribPrev) || DATE_A_REMPLIR });
  p.push({ label: 'Date butoir de rendu', value: dateFr(f.renduPrev) || DATE_A_REMPLIR });
  if (E.MOD.eleves) p.push({ label: 'Élève', value: who ?? '' });
  return p;
}

/** The students of a document: none for a blank grid, else those of the sheet (the free list's "libre" + k). */
export function eleveList(E: Pick<Espace, 'F' | 'DATA' | 'promos'>, restitution: boolean): { id: string; nom: string }[] {
  return restitution ? studentsOf(E, E.F) : [];
}

// ——— File name ———

/** The non-characters of planes 1 to 16, as class ranges: U+1FFFE–U+1FFFF … U+10FFFE–U+10FFFF. */
const NON_CARACTERES_ASTRAUX = Array.from({ length: 16 }, (_, i) => (i + 1).toString(16))
  .map((plan) => `\\u{${plan}fffe}-\\u{${plan}ffff}`).join('');
/**
 * Characters a file name cannot hold on some system, or that stand for no character (controls, the
 * replacement character, the non-characters U+FDD0–U+FDEF and U+xxFFFE–U+xxFFFF): each run becomes one space.
 */
const INTERDITS = new RegExp(`[\\\\/:*?"<>|\\u0000-\\u001f\\u007f-\\u009f\\ufdd0-\\ufdef\\ufffd-\\uffff${NON_CARACTERES_ASTRAUX}]+`, 'gu');
/** The longest proposed name, in Unicode scalar values, extension included (the save dialog keeps no more). */
export const LONGUEUR_NOM = 120;

function nettoyer(t: string): string {
  return t.replace(INTERDITS, ' ').replace(/\s+/g, ' ').trim();
}

/**
 * The first characters of a text within `max` scalar values, never splitting a character: whole
 * grapheme clusters (an emoji sequence, a letter and its accents), else whole code points.
 */
export function couper(t: string, max: number): string {
  if ([...t].length <= max) return t;
  const morceaux = typeof Intl.Segmenter === 'function'
    ? Array.from(new Intl.Segmenter('fr', { granularity: 'grapheme' }).segment(t), (s) => s.segment)
    : [...t];
  let sortie = '';
  let n = 0;
  for (const m of morceaux) {
    const l = [...m].length;
    if (n + l > max) break;
    sortie += m;
    n += l;
  }
  return sortie;
}

/**
 * The proposed name: semester, promotions, title (else "évaluation") and suffix, each cleaned,
 * joined by " - ", cut so that the whole name with its extension holds in 120 characters (the save
 * dialog cuts longer names, which would drop the extension).
 */
export function fname(E: Pick<Espace, 'F' | 'DATA' | 'promos'>, ext: string, suffix = ''): string {
  const f = E.F;
  const parts = [nettoyer(texte(f.semestre)), nettoyer(classesDisp(E.DATA, E.promos, f, asFiche(f))), nettoyer(texte(f.titre)) || 'évaluation', nettoyer(suffix)];
  const base = couper(parts.filter(Boolean).join(' - '), LONGUEUR_NOM - 1 - [...ext].length).trimEnd();
  return `${base}.${ext}`;
}

// ——— The document's content ———

export interface EleveDoc {
  id: string;
  nom: string;
  /** Per line key: the gauge's percentage, the level's name (empty without a level), the observation. */
  niveaux: Record<string, { pct: number | undefined; niveau: string; obs: string }>;
  appr: string;
}

/** Everything a format builder reads, taken from the workspace while the exported sheet is current. */
export interface ContenuDocument {
  /** Blank grid (no student, empty gauges) or restitutions. */
  vide: boolean;
  fiche: Fiche;
  titre: string;
  semestre: string;
  dnLabel: string;
  diplome: string;
  promotions: string;
  nbPromotions: number;
  livrables: string[];
  consignes: string;
  niveaux: string[];
  colonnes: Colonne[];
  lignes: LigneDoc[];
  /** Pairs of a blank grid (the "Élève" pair empty, when present). */
  paires: Paire[];
  eleves: EleveDoc[];
  /** Pairs of each student, in the order of `eleves`. */
  pairesEleves: Paire[][];
}

/** Reads the content of the current sheet's document (restitutions or blank grid). */
export function contenuDocument(E: Espace, restitution: boolean): ContenuDocument {
  const f = E.F;
  const lignesDoc = rows(E);
  const niveaux = textes(f.niveaux);
  const n = nbNiveaux(f);
  const eleves = eleveList(E, restitution).map((e): EleveDoc => {
    const r = estObjet(f.res) ? f.res[e.id] : undefined;
    const obs = estObjet(r) && estObjet(r.obs) ? r.obs : {};
    const parLigne: EleveDoc['niveaux'] = {};
    for (const l of lignesDoc) {
      const pct = pctOf(r, l.key, n);
      parLigne[l.key] = { pct, niveau: pct === undefined ? '' : pctTxt(pct, niveaux), obs: texte(obs[l.key]) };
    }
    return { id: e.id, nom: e.nom, niveaux: parLigne, appr: estObjet(r) ? texte(r.appr) : '' };
  });
  return {
    vide: !restitution,
    fiche: copie(f),
    titre: texte(f.titre).trim(),
    semestre: texte(f.semestre),
    dnLabel: E.MOD.dn ? dnLabel(f.semestre, E.DATA, E.MOD) : '',
    diplome: texte(E.REF.meta.diplome),
    promotions: classesDisp(E.DATA, E.promos, f, asFiche(f)),
    nbPromotions: textes(f.classes).length,
    livrables: textes(f.livrables),
    consignes: texte(f.consignes).trim(),
    niveaux,
    colonnes: columns(E, lignesDoc),
    lignes: lignesDoc,
    paires: infoPairs(E, null),
    eleves,
    pairesEleves: eleves.map((e) => infoPairs(E, e.nom)),
  };
}

// ——— The flow ———

/** A format's builder: the document's bytes from its content. */
export type Constructeur = (contenu: ContenuDocument) => Uint8Array | Promise<Uint8Array>;

export interface DemandeSauvegarde { filename: string; data: Uint8Array; eleves: boolean }

export interface ServicesExport {
  constructeurs: Partial<Record<FormatExport, Constructeur>>;
  /** The bridge's document saver, when there is one. */
  sauver: ((demande: DemandeSauvegarde) => Promise<unknown>) | undefined;
  rapport(message: string): void;
  /** Reads the document's content; replaced in tests. */
  contenu?: (E: Espace, restitution: boolean) => ContenuDocument;
}

/** An error's message, when it has one. */
function messageDe(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  if (estObjet(e) && typeof e.message === 'string') return e.message;
  return '';
}

/** Hands the bytes to the bridge's saver and reports; a dismissed save dialog is silent. */
export async function offer(nom: string, data: Uint8Array, eleves: boolean, s: Pick<ServicesExport, 'sauver' | 'rapport'>): Promise<boolean> {
  if (!s.sauver) {
    s.rapport('Téléchargement indisponible ici.');
    return false;
  }
  try {
    await s.sauver({ filename: nom, data, eleves });
  } catch (e) {
    if (estObjet(e) && e.code === 'declined') return false;
    const m = messageDe(e);
    s.rapport(`Échec de l'enregistrement${m ? ` : ${m}` : '.'}`);
    return false;
  }
  s.rapport(`Fichier enregistré : ${nom}`);
  return true;
}

/**
 * Makes a migrated copy of the saved sheet current, with its diploma's framework, for the time of
 * `lire`; the sheet, the displayed diploma and the framework are restored in every case.
 */
export function avecFicheExportee<T>(E: Espace, f: Fiche, lire: () => T): T {
  const F = E.F;
  const diplome = E.DATA.activeDiplome;
  const REF = E.REF;
  try {
    E.F = migF(copie(f));
    vueMention(E, mentionDeFiche(E, E.F));
    E.REF = computeREF(E);
    return lire();
  } finally {
    E.F = F;
    try {
      vueMention(E, diplome);
    } finally {
      // The framework in force for the draft, recomputed; the kept one should that fail.
      try {
        E.REF = computeREF(E);
      } catch {
        E.REF = REF;
      }
    }
  }
}

/**
 * Builds the document of saved sheet `i` in a format and offers it for saving; a blank grid saved
 * marks the sheet exported. Returns whether it was saved.
 */
export async function exportFiche(E: Espace, i: number, xk: FormatExport, mode: ModeExport, s: ServicesExport): Promise<boolean> {
  const f = E.fiches[i];
  if (!f) return false;
  const restitution = mode === 'rest' && !!E.MOD.eleves;
  let nom: string;
  let octets: Uint8Array;
  try {
    const construire = s.constructeurs[xk];
    if (!construire) throw new Error("ce format n'est pas disponible dans cette version");
    const contenu = avecFicheExportee(E, f, () => {
      nom = fname(E, xk, restitution ? 'restitutions' : '');
      return (s.contenu ?? contenuDocument)(E, restitution);
    });
    octets = await construire(contenu);
  } catch (e) {
    s.rapport(`${nomFormat(xk)} : ${messageDe(e) || 'erreur inattendue'}`);
    return false;
  }
  const enregistre = await offer(nom!, octets, restitution, s);
  // Only a blank grid actually on disk counts as exported; a dismissed dialog or a failed write leaves the follow-up as it was.
  if (enregistre && !restitution) marquerExporte(E, f);
  return enregistre;
}
