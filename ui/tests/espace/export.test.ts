import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  columns, contenuDocument, couper, DATE_A_REMPLIR, ecNoms, enregistrerDates, eleveList, exportFiche, exportItems, fname, infoPairs,
  offer, rappelDates, rows, statutDate, texteNonFinis, type Constructeur, type ContenuDocument, type ServicesExport,
} from '../../espace/modele/export';
import { migF } from '../../espace/modele/fiche';
import { elevesNonFinis } from '../../espace/modele/resultats';
import { statutOf } from '../../espace/modele/statuts';
import { texte } from '../../espace/modele/valeurs';
import type { Espace, Fiche } from '../../espace/modele/types';
import { atelierExport } from './export-fixtures';
import { lire } from './outils';

beforeEach(() => {
  // Promotions are displayed by their year in today's school year: 2025-2026 here.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 9, 14, 10));
});
afterEach(() => vi.useRealTimers());

/** The workspace with saved sheet i made current, as the export flow does. */
function courante(i: number, options?: Parameters<typeof atelierExport>[0]) {
  const r = atelierExport(options);
  r.E.F = migF(structuredClone(r.E.fiches[i]!));
  return r;
}

describe('fname', () => {
  const cas: { nom: string; f: Partial<Fiche>; ext: string; suffixe?: string; attendu: string }[] = [
    { nom: 'the usual name', f: { semestre: 'S3', classes: ['DNO-2024-2027'], titre: 'Évaluation de projet' }, ext: 'docx', suffixe: 'restitutions', attendu: 'S3 - DNO2 - Évaluation de projet - restitutions.docx' },
    { nom: 'forbidden runs become one space, never a path', f: { semestre: 'S3', classes: [], titre: 'Projet : A/B\\C "final"?*<1>|' }, ext: 'xlsx', attendu: 'S3 - Projet A B C final 1.xlsx' },
    { nom: 'white space and control characters collapse', f: { semestre: 'S1', classes: [], titre: '  Carnet\tde\n\nbord\u0007 ' }, ext: 'ods', attendu: 'S1 - Carnet de bord.ods' },
    { nom: 'no title, no promotion, no semester', f: { semestre: '', classes: [], titre: '   ' }, ext: 'odt', attendu: 'évaluation.odt' },
    { nom: 'a title of forbidden characters only', f: { semestre: 'S2', classes: [], titre: '/::/' }, ext: 'docx', attendu: 'S2 - évaluation.docx' },
    { nom: 'the replacement character and non-characters go as controls do', f: { semestre: 'S1', classes: [], titre: 'Carnet\ufffdde\ufffe\uffffbord\ufdd0\ufdef' }, ext: 'odt', attendu: 'S1 - Carnet de bord.odt' },
    { nom: 'non-characters of every plane, the plane boundary included', f: { semestre: 'S1', classes: [], titre: '\ufdcf\u{1fffd}\u{1fffe}a\u{1ffff}\u{20000}\u{10fffe}b\u{10ffff}\ufdf0' }, ext: 'odt', attendu: 'S1 - \ufdcf\u{1fffd} a \u{20000} b \ufdf0.odt' },
    { nom: 'a title of non-characters only', f: { semestre: 'S2', classes: [], titre: '\ufffd\u{1fffe}\ufffe\u{8ffff}' }, ext: 'docx', attendu: 'S2 - évaluation.docx' },
    { nom: 'an unknown promotion keeps its name', f: { semestre: 'S2', classes: ['Groupe B', 'DNO-2025-2028'], titre: 'T' }, ext: 'docx', attendu: 'S2 - Groupe B, DNO1 - T.docx' },
  ];
  it.each(cas)('$nom', ({ f, ext, suffixe, attendu }) => {
    const { E } = atelierExport();
    Object.assign(E.F, f);
    expect(fname(E, ext, suffixe)).toBe(attendu);
  });

  // "S3 - DNO2 - " is 12 characters; with ".docx" the stem holds at most 115.
  const longs: { nom: string; titre: string; fin: string; longueur: number }[] = [
    { nom: 'a long title is cut so that the extension stays', titre: 'x'.repeat(300), fin: 'x.docx', longueur: 120 },
    { nom: 'a letter and its combining accent stay together', titre: `${'a'.repeat(102)}e\u0301zzz`, fin: 'a.docx', longueur: 119 },
    { nom: 'an emoji sequence is never split', titre: `${'a'.repeat(100)}👨‍👩‍👧b`, fin: 'a.docx', longueur: 117 },
    { nom: 'an emoji that fits is kept whole', titre: `${'a'.repeat(98)}👍🏽${'b'.repeat(10)}`, fin: 'b.docx', longueur: 120 },
    { nom: 'no trailing space before the extension', titre: `${'a'.repeat(102)} bcd`, fin: 'a.docx', longueur: 119 },
  ];
  it.each(longs)('$nom', ({ titre, fin, longueur }) => {
    const { E } = atelierExport();
    Object.assign(E.F, { semestre: 'S3', classes: ['DNO-2024-2027'], titre });
    const nom = fname(E, 'docx');
    expect(nom.endsWith(fin)).toBe(true);
    expect([...nom].length).toBe(longueur);
    // Well formed: no lone surrogate survives a round trip through UTF-8.
    expect(new TextDecoder().decode(new TextEncoder().encode(nom))).toBe(nom);
    expect(nom.normalize('NFC').length).toBeLessThanOrEqual(nom.length);
  });

  it('couper keeps short texts and cuts at cluster boundaries', () => {
    expect(couper('abc', 3)).toBe('abc');
    expect(couper('ab👍🏽', 3)).toBe('ab');
    expect(couper('🇫🇷🇫🇷', 3)).toBe('🇫🇷');
  });
});

describe('lines, columns, EC names', () => {
  it('groupings first, then single lines by bloc and number; fields as documents print them', () => {
    const { E } = courante(0);
    const comp = (code: string) => E.REF.competences.find((c) => c.code === code)!.libelle;
    const r = rows(E);
    expect(r.map((l) => l.key)).toEqual(['op:g1', 'one:C2.2', 'one:C10.1', 'one:C10.6', 'one:C99.9']);
    expect(r[0]).toEqual({
      op: true, bloc: '1, 3', code: 'C1.1 + C3.1', lib: 'Concevoir un objet usuel', comp: `${comp('C1.1')}\n${comp('C3.1')}`,
      ec: 'EC 10.3, EC 11.1', ecn: 'Outils et langages numériques, Techniques et savoir-faire', livr: 'Maquette', key: 'op:g1', coef: 2,
    });
    expect(r[1]).toMatchObject({ op: false, bloc: '2', code: 'C2.2', comp: comp('C2.2'), lib: '', ec: 'EC 10.4', ecn: 'Langues vivantes', coef: 3 });
    expect(r[2]).toMatchObject({ bloc: '10', ec: '', ecn: '', coef: 1 });
    expect(r[3]).toMatchObject({ lib: 'Présenter sa démarche', ecn: 'Communication et médiation du projet' });
    // A code the framework does not know: its code as wording, sorted as bloc 99.
    expect(r[4]).toMatchObject({ bloc: '', comp: 'C99.9', lib: '', ec: 'EC 99.9', ecn: 'EC 99.9' });
  });

  it('an unformulated grouping and a criterion equal to the framework wording', () => {
    const { E } = courante(0);
    E.F.ops[0]!.libelle = '  ';
    E.F.items.find((it) => it.code === 'C10.6')!.libelle = E.REF.competences.find((c) => c.code === 'C10.6')!.libelle;
    const r = rows(E);
    expect(r[0]!.lib).toBe('(compétence opérationnelle à formuler)');
    expect(r.find((l) => l.code === 'C10.6')!.lib).toBe('');
  });

  it('columns: five always; deliverables only when lines differ; Coef. for marks; the criterion heading from the preferences', () => {
    const projet = courante(0);
    expect(columns(projet.E).map((c) => [c.key, c.h, c.w, c.niv])).toEqual([
      ['ecn', 'Enseignement', 14, false], ['comp', 'Compétence', 24, false], ['lib', 'Critère observable', 24, false],
      ['niv', "Niveau d'acquisition", 30, true], ['obs', 'Observations', 20, false],
    ]);
    const note = courante(1);
    note.E.PREFS.critLabel = '  Attendu ';
    expect(columns(note.E).map((c) => `${c.key}:${c.h}`)).toEqual(['ecn:Enseignement', 'comp:Compétence', 'livr:Livrable', 'lib:Attendu', 'coef:Coef.', 'niv:Niveau d\'acquisition', 'obs:Observations']);
    // Two deliverables, but every line on the same one: no column.
    for (const it of note.E.F.items) it.livrables = ['Affiche', 'Carnet'];
    expect(columns(note.E).map((c) => c.key)).not.toContain('livr');
  });

  it('ecNoms: the framework, then the EC dictionary by code or year code, then the code; distinct names', () => {
    const { E } = courante(0);
    const ecs = [...(E.DATA.ecs ?? [])];
    E.DATA.ecs = [...ecs, { code: 'EC X', nom: '' }, { codes: { 2: 'EC 88.1' }, nom: 'Atelier bois' }] as never;
    expect(ecNoms(E, ['EC 11.1', 'EC 88.1', 'EC X', 'EC 404', 'EC 11.1'])).toBe('Techniques et savoir-faire, Atelier bois, EC X, EC 404');
  });
});

describe('infoPairs', () => {
  const paires = (E: Espace, who: string | null = null) => infoPairs(E, who).map((p) => `${p.label}=${p.value}`);

  it('a blank grid: every pair in order, dates as dd/mm/yyyy or dotted, the student pair empty', () => {
    const { E } = courante(0, { etab: 'Lycée Boulle' });
    expect(paires(E)).toEqual([
      'Établissement=Lycée Boulle', 'Diplôme=DN MADE mention Objet', 'Semestre=S3', 'Promotion=DNO2', 'Livrables=Maquette',
      'UE=UE ATELIERS DE CREATION', 'EC=EC 11.1 · Techniques et savoir-faire ; EC 42.1', 'Enseignant·e=Claire Fontaine, Marc Dupuis',
      'Distribution aux élèves=06/10/2025', `Date butoir de rendu=${DATE_A_REMPLIR}`, 'Élève=',
    ]);
    expect(paires(E, 'Ana Lopez').at(-1)).toBe('Élève=Ana Lopez');
  });

  it('several promotions, own units, no establishment', () => {
    const { E } = courante(1);
    expect(paires(E)).toEqual([
      'Diplôme=DN MADE mention Objet', 'Semestre=S3', 'Promotions=DNO2, Atelier libre', 'Livrables=Affiche ; Carnet', 'UE=UE ATELIERS DE CREATION',
      'Enseignant·e=Claire Fontaine', `Distribution aux élèves=${DATE_A_REMPLIR}`, `Date butoir de rendu=${DATE_A_REMPLIR}`, 'Élève=',
    ]);
  });

  it('the linked promotion when its name is not among the promotions; DN label; without the module Élèves', () => {
    const { E } = courante(0, { modules: { dn: true } });
    E.F.classes = [];
    const p = paires(E);
    expect(p).toContain('Promotion=DNO-2024-2027 — Année 2 · 2025-2026');
    expect(p).toContain('Semestre=S3  (DNO2 · Guidé)');
    const sans = courante(0, { modules: { eleves: false } });
    Object.assign(sans.E.F, { classes: [], classe: '' });
    expect(paires(sans.E).filter((x) => x.startsWith('Promotion') || x.startsWith('Élève'))).toEqual(['Promotion=']);
  });
});

describe('the promotion at the sheet\'s date', () => {
  // DNO-2024-2027 starts in September 2024; today is in 2025-2026, its second year.
  const cas: { nom: string; dates: Partial<Fiche>; code: string; annee: string }[] = [
    { nom: "last year's S1 sheet keeps last year's code", dates: { semestre: 'S1', date: '2024-10-01' }, code: 'DNO1', annee: 'Année 1 · 2024-2025' },
    { nom: 'the planned distribution wins over the creation date', dates: { date: '2025-06-01', distribPrev: '2026-09-15' }, code: 'DNO3', annee: 'Année 3 · 2026-2027' },
    { nom: 'a sheet of this school year', dates: { date: '2025-09-02' }, code: 'DNO2', annee: 'Année 2 · 2025-2026' },
    { nom: 'no date: today', dates: { date: '' }, code: 'DNO2', annee: 'Année 2 · 2025-2026' },
    { nom: 'before the promotion began: its name', dates: { date: '2023-10-01' }, code: 'DNO-2024-2027', annee: 'Année 1 · 2023-2024' },
  ];
  it.each(cas)('$nom', ({ dates, code, annee }) => {
    const { E } = courante(0);
    delete E.F.distribPrev;
    Object.assign(E.F, dates);
    const sem = texte(E.F.semestre);
    expect(fname(E, 'xlsx', 'restitutions')).toBe(`${sem} - ${code} - Évaluation de projet - restitutions.xlsx`);
    expect(infoPairs(E).find((p) => p.label === 'Promotion')!.value).toBe(code);
    const c = contenuDocument(E, true);
    expect(c.promotions).toBe(code);
    expect(c.pairesEleves[0]!.find((p) => p.label === 'Promotion')!.value).toBe(code);
    // Linked by id only, the promotion is printed with its year of training at the sheet's date.
    Object.assign(E.F, { classes: [], classe: '' });
    expect(infoPairs(E).filter((p) => p.label === 'Promotion').map((p) => p.value)).toEqual(['', `DNO-2024-2027 — ${annee}`]);
  });
});

describe('students and content', () => {
  it('eleveList: none for a blank grid; the promotion, the chosen ones, or the free list', () => {
    const { E } = courante(0);
    expect(eleveList(E, false)).toEqual([]);
    expect(eleveList(E, true).map((e) => e.nom)).toEqual(['Ana Lopez', 'Bruno Petit', 'Chloé Martin']);
    const note = courante(1);
    expect(eleveList(note.E, true).map((e) => e.id)).toEqual(['s2']);
    Object.assign(note.E.F, { classes: [], promoId: '', eleveIds: [], eleves: ' Zoé \n\n Yann ' });
    expect(eleveList(note.E, true)).toEqual([{ id: 'libre0', nom: 'Zoé' }, { id: 'libre1', nom: 'Yann' }]);
  });

  it('content: level names by the gauge rules, empty without level; observations and appreciation', () => {
    const { E } = courante(0);
    const c = contenuDocument(E, true);
    const [ana, bruno, chloe] = c.eleves;
    const niv = (e: typeof ana) => c.lignes.map((l) => e!.niveaux[l.key]!.niveau);
    // C10.6: level 1 with a stale percentage prints level 1; C10.1: 85 is on a bound, the upper level.
    expect(niv(ana)).toEqual(['Très bonne maîtrise', 'Insuffisant', 'Très bonne maîtrise', 'Fragile', 'Satisfaisant']);
    expect(niv(bruno)).toEqual(['Fragile', '', '', '', '']);
    expect(niv(chloe)).toEqual(['', '', '', '', '']);
    expect(ana!.niveaux['op:g1']).toEqual({ pct: 92, niveau: 'Très bonne maîtrise', obs: 'Très soigné' });
    expect(ana!.appr).toBe('Bon travail.');
    expect(c.pairesEleves.map((p) => p.at(-1)!.value)).toEqual(['Ana Lopez', 'Bruno Petit', 'Chloé Martin']);
    expect(contenuDocument(E, false)).toMatchObject({ vide: true, eleves: [] });
  });
});

describe('the two cards', () => {
  const T = '2025-10-14';
  it.each([
    ['', undefined, '⚠ non renseignée', true],
    ['2025-10-13', undefined, '⚠ passée (13/10/2025)', true],
    [T, undefined, "✓ aujourd'hui", false],
    ['2026-01-05', undefined, '✓ le 05/01/2026', false],
    ['2025-11-01', '2025-11-02', '⚠ avant la distribution', true],
    ['2025-11-02', '2025-11-02', '✓ le 02/11/2025', false],
    ['2025-11-01', '', '✓ le 01/11/2025', false],
  ] as const)('date %j (distribution %j) → %s', (v, d, texte, alerte) => {
    expect(statutDate(v, T, d)).toEqual({ texte, alerte });
  });

  it('the hint follows any warning', () => {
    expect(rappelDates('2025-10-20', '2025-11-02', T).aide).toBe('Ces dates figureront sur le document exporté.');
    const r = rappelDates('2025-11-20', '2025-11-02', T);
    expect(r.rendu.texte).toBe('⚠ avant la distribution');
    expect(r.aide).toMatch(/^Vous pouvez corriger les dates ici/);
  });

  it('unfinished students: handed-in statuses count as finished; the warning text', () => {
    const { E } = atelierExport();
    expect(elevesNonFinis(E, E.fiches[0]!).map((e) => e.nom)).toEqual(['Bruno Petit']);
    expect(texteNonFinis(['Bruno Petit'])).toBe("1 élève n'est pas entièrement évalué : Bruno Petit.");
    const neuf = Array.from({ length: 9 }, (_, i) => `É${i + 1}`);
    expect(texteNonFinis(neuf)).toBe('9 élèves ne sont pas entièrement évalués : É1, É2, É3, É4, É5, É6, É7, É8….');
  });

  it('storing the dates: emptied ones removed, the draft following, no export mark before the document is saved', () => {
    const { E, m } = atelierExport();
    E.F = migF(structuredClone(E.fiches[0]!));
    const f = E.fiches[0]!;
    enregistrerDates(E, f, '', '2025-12-01');
    expect(f.distribPrev).toBeUndefined();
    expect(f.renduPrev).toBe('2025-12-01');
    enregistrerDates(E, f, '2025-10-20', '2025-12-01');
    expect(lire(m, 'dnmade.fiches')[0]).toMatchObject({ distribPrev: '2025-10-20', renduPrev: '2025-12-01' });
    expect(lire(m, 'dnmade.fiches')[0].suivi?.exporte).toBeUndefined();
    expect(lire(m, 'dnmade.draft')).toMatchObject({ id: 'fP', distribPrev: '2025-10-20' });
    expect(lire(m, 'dnmade.draft').suivi?.exporte).toBeUndefined();
  });

  it('the menu: two headings with the module Élèves, one without', () => {
    const avec = exportItems({ MOD: { eleves: true } as Espace['MOD'] });
    expect(avec.map((e) => (e.type === 'format' ? `${e.xmode}:${e.xk}:${e.nom}${e.ext}` : e.type === 'titre' ? e.texte : '—'))).toEqual([
      "L'évaluation · grille vierge", 'eval:docx:Word.docx', 'eval:xlsx:Excel.xlsx', 'eval:odt:OpenDocument texte.odt', 'eval:ods:OpenDocument tableur.ods',
      '—', 'Les restitutions · résultats par élève', 'rest:docx:Word.docx', 'rest:xlsx:Excel.xlsx', 'rest:odt:OpenDocument texte.odt', 'rest:ods:OpenDocument tableur.ods',
    ]);
    const sans = exportItems({ MOD: { eleves: false } as Espace['MOD'] });
    expect(sans[0]).toEqual({ type: 'titre', texte: 'Grille à remplir à la main' });
    expect(sans.filter((e) => e.type === 'format').every((e) => e.type === 'format' && e.xmode === 'eval')).toBe(true);
    expect(sans).toHaveLength(5);
  });
});

describe('exportFiche and offer', () => {
  /** The workspace state the flow must leave as it found it. */
  const etat = (E: Espace) => ({ F: E.F, brouillon: JSON.stringify(E.F), actif: E.DATA.activeDiplome, REF: JSON.stringify(E.REF) });

  function services(constructeur: Constructeur | undefined, sauver: ServicesExport['sauver'] = vi.fn(async () => {})) {
    const rapports: string[] = [];
    const s: ServicesExport = { constructeurs: { xlsx: constructeur }, sauver, rapport: (m) => rapports.push(m) };
    return { s, rapports };
  }

  /** A third saved sheet on the mention Espace. */
  function avecFicheEspace() {
    const r = atelierExport();
    r.E.fiches.push({ ...structuredClone(r.E.fiches[0]!), id: 'fE', titre: 'Espace', classes: ['DNE-2024-2027'], promoId: 'pE2' });
    return r;
  }

  it('builds from the saved sheet under its own diploma, restores everything, then offers the bytes', async () => {
    const { E } = avecFicheEspace();
    const avant = etat(E);
    let vu: ContenuDocument | undefined;
    let pendant: { actif: string; diplome: string; F: Fiche } | undefined;
    const { s, rapports } = services((c) => {
      vu = c;
      return new Uint8Array([1, 2, 3]);
    });
    s.contenu = (E2, restit) => {
      pendant = { actif: E2.DATA.activeDiplome, diplome: E2.REF.meta.diplome, F: E2.F };
      return contenuDocument(E2, restit);
    };
    expect(await exportFiche(E, 2, 'xlsx', 'rest', s)).toBe(true);
    expect(pendant).toMatchObject({ actif: 'dE', diplome: 'DN MADE mention Espace' });
    expect(pendant!.F).not.toBe(E.fiches[2]);
    expect(vu!.eleves.map((e) => e.nom)).toEqual(['Emma Roussel', 'Ana Lopez']);
    expect(etat(E)).toEqual(avant);
    expect(s.sauver).toHaveBeenCalledWith({ filename: 'S3 - DNE2 - Espace - restitutions.xlsx', data: new Uint8Array([1, 2, 3]), eleves: true });
    expect(rapports).toEqual(['Fichier enregistré : S3 - DNE2 - Espace - restitutions.xlsx']);
  });

  it('a blank grid, or restitutions without the module Élèves, holds no student', async () => {
    for (const [modules, mode] of [[{}, 'eval'], [{ eleves: false }, 'rest']] as const) {
      const { E } = atelierExport({ modules });
      let vu: ContenuDocument | undefined;
      const { s } = services((c) => ((vu = c), new Uint8Array(1)));
      await exportFiche(E, 0, 'xlsx', mode, s);
      expect(vu).toMatchObject({ vide: true, eleves: [] });
      expect(s.sauver).toHaveBeenCalledWith(expect.objectContaining({ filename: 'S3 - DNO2 - Évaluation de projet.xlsx', eleves: false }));
    }
  });

  const echecs: { nom: string; constructeur?: Constructeur; contenuEchoue?: boolean; rapport: string }[] = [
    { nom: 'a builder that throws', constructeur: () => { throw new Error('plus de mémoire'); }, rapport: 'Excel : plus de mémoire' },
    { nom: 'a builder that rejects', constructeur: async () => Promise.reject(new TypeError('archive illisible')), rapport: 'Excel : archive illisible' },
    { nom: 'reading the content fails while the sheet is borrowed', constructeur: () => new Uint8Array(1), contenuEchoue: true, rapport: 'Excel : ligne illisible' },
    { nom: 'a format without builder', rapport: "Excel : ce format n'est pas disponible dans cette version" },
  ];
  it.each(echecs)('$nom: reported under the format name, workspace restored, nothing offered', async ({ constructeur, contenuEchoue, rapport }) => {
    const { E } = avecFicheEspace();
    const avant = etat(E);
    const { s, rapports } = services(constructeur);
    if (contenuEchoue) {
      s.contenu = (E2) => {
        expect(E2.DATA.activeDiplome).toBe('dE');
        throw new Error('ligne illisible');
      };
    }
    expect(await exportFiche(E, 2, 'xlsx', 'rest', s)).toBe(false);
    expect(rapports).toEqual([rapport]);
    expect(s.sauver).not.toHaveBeenCalled();
    expect(etat(E)).toEqual(avant);
  });

  it('a sheet index that no longer exists does nothing', async () => {
    const { E } = atelierExport();
    const { s, rapports } = services(() => new Uint8Array(1));
    expect(await exportFiche(E, 7, 'xlsx', 'eval', s)).toBe(false);
    expect(rapports).toEqual([]);
  });

  it.each([
    ['no saver in the bridge', undefined, 'Téléchargement indisponible ici.'],
    ['the save dialog dismissed', async () => Promise.reject(Object.assign(new Error('enregistrement annulé'), { code: 'declined' })), null],
    ['a sentence from the backend', async () => Promise.reject('écriture impossible : disque plein'), "Échec de l'enregistrement : écriture impossible : disque plein"],
    ['a failure without message', async () => Promise.reject({}), "Échec de l'enregistrement."],
  ] as const)('offer: %s', async (_nom, sauver, rapport) => {
    const rapports: string[] = [];
    expect(await offer('a.xlsx', new Uint8Array(1), true, { sauver, rapport: (m) => rapports.push(m) })).toBe(false);
    expect(rapports).toEqual(rapport ? [rapport] : []);
  });

  const issues: { nom: string; sauver: ServicesExport['sauver']; enregistre: boolean }[] = [
    { nom: 'the document saved', sauver: async () => {}, enregistre: true },
    { nom: 'the save dialog dismissed', sauver: async () => Promise.reject(Object.assign(new Error('enregistrement annulé'), { code: 'declined' })), enregistre: false },
    { nom: 'the write failed', sauver: async () => Promise.reject('écriture impossible : disque plein'), enregistre: false },
    { nom: 'no document saver', sauver: undefined, enregistre: false },
  ];
  it.each(issues)('the export mark of a blank grid, in every format: $nom', async ({ sauver, enregistre }) => {
    for (const xk of ['docx', 'xlsx', 'odt', 'ods'] as const) {
      const { E, m } = atelierExport({ modules: { eleves: false } });
      E.F = migF(structuredClone(E.fiches[1]!));
      const ecritures = m.ecritures.length;
      const s: ServicesExport = { constructeurs: { [xk]: () => new Uint8Array(1) }, sauver, rapport: () => {} };
      expect(await exportFiche(E, 1, xk, 'eval', s)).toBe(enregistre);
      const stockee = lire(m, 'dnmade.fiches')[1];
      if (enregistre) {
        expect(stockee.suivi.exporte, xk).toBe('2025-10-14');
        expect(statutOf(E, E.fiches[1]!)).toBe('evalcours');
        expect(lire(m, 'dnmade.draft').suivi.exporte).toBe('2025-10-14');
      } else {
        // Nothing written at all: the stored list, the draft and the status as they were.
        expect(m.ecritures.length, xk).toBe(ecritures);
        expect(stockee.suivi?.exporte).toBeUndefined();
        expect(statutOf(E, E.fiches[1]!)).toBe('prep');
      }
    }
  });

  it('the export mark: set once, kept by later exports; restitutions never set it; a sheet gone meanwhile is left alone', async () => {
    const { E, m } = atelierExport();
    const s = (sauver: ServicesExport['sauver'] = async () => {}): ServicesExport => ({ constructeurs: { ods: () => new Uint8Array(1) }, sauver, rapport: () => {} });
    expect(await exportFiche(E, 0, 'ods', 'rest', s())).toBe(true);
    expect(lire(m, 'dnmade.fiches')[0].suivi?.exporte).toBeUndefined();
    expect(await exportFiche(E, 0, 'ods', 'eval', s())).toBe(true);
    vi.setSystemTime(new Date(2025, 10, 3, 10));
    expect(await exportFiche(E, 0, 'ods', 'eval', s())).toBe(true);
    expect(lire(m, 'dnmade.fiches')[0].suivi.exporte).toBe('2025-10-14');
    // The list stored again (another copy of the same sheet) while the dialog was open: the mark goes to the stored sheet.
    const autre = atelierExport();
    const pendant = s(async () => {
      autre.E.fiches = structuredClone(autre.E.fiches);
    });
    expect(await exportFiche(autre.E, 0, 'ods', 'eval', pendant)).toBe(true);
    expect(autre.E.fiches[0]!.suivi).toMatchObject({ exporte: '2025-11-03' });
    const efface = atelierExport();
    expect(await exportFiche(efface.E, 0, 'ods', 'eval', s(async () => void efface.E.fiches.splice(0, 1)))).toBe(true);
    expect(efface.E.fiches.map((f) => f.id)).toEqual(['fN']);
    expect(efface.E.fiches[0]!.suivi?.exporte).toBeUndefined();
  });
});
