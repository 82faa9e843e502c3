// The spreadsheets as other programs receive them, in four layers (no single one catches every
// break, and LibreOffice exits 0 on files it cannot load):
// 1. the package: ZIP checksums, well-formed parts, content types, relationships, worksheet element
//    order, the OpenDocument mimetype entry and manifest;
// 2. the OpenDocument parts against the OASIS RelaxNG schemas;
// 3. independent readers (openpyxl, odfpy) reading back names, cells, merges, widths, heights;
// 4. the LibreOffice conversion of every file to PDF (the batch shared with the text documents, see
//    libreoffice.ts), then the PDFs' pages and text.
// Registered by documents.test.ts, which builds the files with `preparerTableurs` first.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as XLSX from 'xlsx';
import JSZip from 'jszip';
import { buildXlsx, type FormatTableur } from '../../espace/documents/tableur';
import { avecFicheExportee, contenuDocument, type ContenuDocument } from '../../espace/modele/export';
import { loadDemo } from '../../espace/modele/exemple/chargement';
import { contenu } from './export-fixtures';
import { espace } from './outils';
import { lot, PYTHON, sauter, SCHEMAS } from './libreoffice';
import { validerOdf, verifierPaquet } from './paquets';

const ICI = dirname(fileURLToPath(import.meta.url));
const LECTEUR = resolve(ICI, '../documents/lire_tableurs.py');

interface Doc { nom: string; kind: FormatTableur; chemin: string; c: ContenuDocument }

/**
 * 40,000 characters of instructions with a pasted control character: once it is dropped, an emoji
 * straddles the 32,767th code unit, so the cut falls before it, whole.
 */
const CONSIGNES_TROP_LONGUES = `Début\u0001 ${'x'.repeat(32759)}😀${'y'.repeat(7232)}`;
const CONSIGNES_ECRITES = `Début ${'x'.repeat(32759)}…`;

const dossier = mkdtempSync(join(tmpdir(), 'zelmo-tableurs-'));
const docs: Doc[] = [];
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

/** Builds every spreadsheet; returns those LibreOffice converts (the batch is started by the caller). */
export async function preparerTableurs(): Promise<string[]> {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 9, 14, 10));
    const cas: [string, ContenuDocument][] = [
      ['projet-restitutions', contenu(0, true)],
      ['projet-vierge', contenu(0, false)],
      ['note-restitutions', contenu(1, true)],
      ['sans-ligne', contenu(1, true, (E) => void (E.F.items = []))],
      ['textes-extremes', contenu(0, true, (E) => {
        E.F.consignes = CONSIGNES_TROP_LONGUES;
        E.F.ops[0]!.libelle = 'Concevoir\u0007 un objet\uD800 usuel';
        E.F.items.find((it) => it.code === 'C10.6')!.libelle = 'Présenter\u0001 sa\u001F démarche\uDC00';
      })],
    ];
    // The example's three worked sheets, restitutions, each under its own diploma as the flow reads it.
    const ex = espace({});
    loadDemo(ex.E, '2025-10-14');
    for (const i of [0, 1, 2]) cas.push([`exemple-${i + 1}`, avecFicheExportee(ex.E, ex.E.fiches[i]!, () => contenuDocument(ex.E, true))]);
    vi.useRealTimers();
    for (const [nom, c] of cas) {
      for (const kind of ['xlsx', 'ods'] as const) {
        // Unique base names: the PDFs take the input's base name.
        const chemin = join(dossier, `${nom}-${kind}.${kind}`);
        writeFileSync(chemin, await buildXlsx(kind, c, { XLSX, JSZip }));
        docs.push({ nom, kind, chemin, c });
      }
    }
    // LibreOffice gets one example sheet (the others are read by the other layers only).
    const convertis = docs.filter((d) => !/^exemple-[23]/.test(d.nom));
    return convertis.map((d) => d.chemin);
}

describe.skipIf(sauter)('spreadsheets seen by other programs', () => {

  const xml = (texte: string, partie: string) => {
    const doc = new DOMParser().parseFromString(texte, 'application/xml');
    expect(doc.getElementsByTagName('parsererror'), `${partie} mal formé`).toHaveLength(0);
    return doc;
  };

  it('1. packages: checksums, well-formed parts, content types, relationships, element order, manifest', async () => {
    for (const d of docs) expect(await verifierPaquet(readFileSync(d.chemin), d.kind), d.chemin).toEqual([]);
  }, 60_000);

  it('2. OpenDocument parts valid against the RelaxNG schema of their version', async () => {
    const ods = docs.filter((x) => x.kind === 'ods').map((d) => ({ nom: d.chemin, octets: readFileSync(d.chemin) }));
    const problemes = await validerOdf(ods, SCHEMAS);
    expect([...problemes.values()].flat()).toEqual([]);
    expect(problemes.size).toBe(8);
  }, 60_000);

  describe('each deliberate break is caught', () => {
    /** Rewrites one part of a package (mimetype kept first and stored for OpenDocument). */
    async function casser(octets: Uint8Array, kind: FormatTableur, partie: string, changer: (t: string) => string | null): Promise<Uint8Array> {
      const source = await JSZip.loadAsync(octets);
      const z = new JSZip();
      for (const f of Object.values(source.files)) {
        if (f.dir) continue;
        const t = f.name === partie ? changer(await f.async('string')) : null;
        if (f.name === partie && t === null) continue;
        const donnees = t ?? (await f.async('uint8array'));
        z.file(f.name, donnees, { compression: kind === 'ods' && f.name === 'mimetype' ? 'STORE' : 'DEFLATE', createFolders: false });
      }
      return z.generateAsync({ type: 'uint8array' });
    }
    const doc = (kind: FormatTableur) => readFileSync(docs.find((d) => d.kind === kind && d.nom === 'projet-restitutions')!.chemin);

    const paquets: { nom: string; kind: FormatTableur; casser: (o: Uint8Array) => Promise<Uint8Array> | Uint8Array; attendu: RegExp }[] = [
      { nom: 'truncated archive', kind: 'xlsx', casser: (o) => o.subarray(0, o.length - 200), attendu: /archive illisible/ },
      { nom: 'malformed worksheet', kind: 'xlsx', casser: (o) => casser(o, 'xlsx', 'xl/worksheets/sheet1.xml', (t) => t.replace('</sheetData>', '<row>&</sheetData>')), attendu: /sheet1.xml : XML mal formé/ },
      { nom: 'worksheet without its content type', kind: 'xlsx', casser: (o) => casser(o, 'xlsx', '[Content_Types].xml', (t) => t.replace(/<Override PartName="\/xl\/worksheets\/sheet2.xml"[^>]*\/>/, '')), attendu: /sheet2.xml : sans type de contenu propre/ },
      { nom: 'merges before the cells', kind: 'xlsx', casser: (o) => casser(o, 'xlsx', 'xl/worksheets/sheet1.xml', (t) => {
        const m = /<mergeCells[\s\S]*?<\/mergeCells>/.exec(t)![0];
        return t.replace(m, '').replace('<sheetData', `${m}<sheetData`);
      }), attendu: /sheet1.xml : éléments dans le désordre/ },
      { nom: 'wrong sheet relationship id', kind: 'xlsx', casser: (o) => casser(o, 'xlsx', 'xl/workbook.xml', (t) => t.replace('r:id="rId1"', 'r:id="rId99"')), attendu: /relation rId99 inconnue/ },
      { nom: 'relationship to a missing part', kind: 'xlsx', casser: (o) => casser(o, 'xlsx', 'xl/styles.xml', () => null), attendu: /cible absente styles.xml/ },
      { nom: 'the spreadsheet library\'s own OpenDocument container', kind: 'ods', casser: async () => {
        const { classeur } = await import('../../espace/documents/tableur');
        return new Uint8Array(XLSX.write(classeur(docs[0]!.c, 'ods', XLSX), { bookType: 'ods', type: 'array' }) as ArrayBuffer);
      }, attendu: /première entrée : .*pas mimetype/ },
      { nom: 'mimetype compressed', kind: 'ods', casser: async (o) => {
        const z = await JSZip.loadAsync(o);
        z.file('mimetype', await z.file('mimetype')!.async('string'), { compression: 'DEFLATE' });
        return z.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
      }, attendu: /mimetype compressé/ },
      { nom: 'content.xml left out of the manifest', kind: 'ods', casser: (o) => casser(o, 'ods', 'META-INF/manifest.xml', (t) => t.replace(/<manifest:file-entry manifest:full-path="content.xml"[^>]*\/>/, '')), attendu: /content.xml : absente du manifeste/ },
    ];
    it.each(paquets)('package: $nom', async ({ kind, casser: c, attendu }) => {
      const problemes = await verifierPaquet(await c(doc(kind)), kind);
      expect(problemes.join('\n')).toMatch(attendu);
    });

    it('schema: a table without columns, a row height without number', async () => {
      const sansColonnes = await casser(doc('ods'), 'ods', 'content.xml', (t) => t.replace(/<table:table-column[^>]*><\/table:table-column>/g, ''));
      const hauteur = await casser(doc('ods'), 'ods', 'content.xml', (t) => t.replace('style:row-height="37.33px"', 'style:row-height="undefinedpx"'));
      expect(await verifierPaquet(sansColonnes, 'ods')).toEqual([]);
      const r = await validerOdf([{ nom: 'colonnes', octets: sansColonnes }, { nom: 'hauteur', octets: hauteur }], SCHEMAS);
      expect(r.get('colonnes')!.join()).toMatch(/content.xml/);
      expect(r.get('hauteur')!.join()).toMatch(/content.xml/);
    }, 30_000);
  });

  it('3. openpyxl and odfpy read the same workbooks', () => {
    const lu = JSON.parse(execFileSync(PYTHON, [LECTEUR, ...docs.map((d) => d.chemin)], { encoding: 'utf8' }));
    for (const d of docs) {
      const feuilles = lu[d.chemin];
      expect(feuilles.erreur, d.chemin).toBeUndefined();
      const noms = feuilles.map((f: { nom: string }) => f.nom);
      expect(noms, d.chemin).toEqual(d.c.eleves.length ? ['Évaluation', 'Grille classe', 'Compétences'] : ['Évaluation', 'Compétences']);
      const [ev] = feuilles;
      const lignes: string[][] = ev.lignes.map((l: unknown[]) => l.map(String));
      expect(lignes[0]![0]).toBe((d.c.titre || 'Évaluation').toUpperCase());
      const h = lignes.findIndex((l) => l[0] === 'Enseignement');
      expect(lignes[h]!.slice(0, d.c.colonnes.length)).toEqual(d.c.colonnes.map((c) => c.h));
      expect(lignes.slice(h + 1, h + 1 + d.c.lignes.length).map((l) => l[1])).toEqual(d.c.lignes.map((l) => l.comp));
      const nb = d.c.colonnes.length;
      if (d.kind === 'xlsx') {
        expect(ev.fusions).toEqual([`A1:${String.fromCharCode(64 + nb)}1`]);
        // Widths as SheetJS writes them for n characters: (n × 6 + 5) / 6, to 1/256.
        expect(Object.values(ev.largeurs).map((w) => Math.round(Number(w) - 5 / 6))).toEqual(d.c.colonnes.map((c) => c.w + 2));
        expect(ev.hauteurs[String(h + 1)]).toBe(28);
      } else {
        expect(ev.fusions).toEqual([[0, 0, nb]]);
        expect(ev.largeurs).toEqual(d.c.colonnes.map((c) => `${(c.w + 2) * 7 + 5}px`));
        expect(ev.hauteurs).toEqual({ [String(h + 1)]: '37.33px' });
      }
      if (d.c.eleves.length) {
        const gc = feuilles[1];
        const noms = gc.lignes.slice(7, 7 + d.c.eleves.length).map((l: unknown[]) => l[0]);
        expect(noms).toEqual(d.c.eleves.map((e) => e.nom));
        expect(gc.lignes[5].slice(1 + d.c.lignes.length), d.chemin).toEqual(['Observations', 'Appréciation générale']);
        const appreciations = gc.lignes.slice(7, 7 + d.c.eleves.length).map((l: unknown[]) => l[2 + d.c.lignes.length] ?? '');
        expect(appreciations, d.chemin).toEqual(d.c.eleves.map((e) => e.appr));
      }
      // Set up for paper: every worksheet landscape A4 fitted to the width, its header rows repeated
      // on each page, the grid's rows wrapped.
      const titres = [[h + 1, h + 1], ...(d.c.eleves.length ? [[6, 7]] : []), [1, 1]];
      for (const [i, f] of feuilles.entries()) {
        const [a, b] = titres[i]!;
        if (d.kind === 'xlsx') {
          expect(f.page, `${d.chemin} ${f.nom}`).toMatchObject({ orientation: 'landscape', largeur: 1, hauteur: 0, papier: 9, ajuster: true, titres: `$${a}:$${b}` });
        } else {
          expect(f.page, `${d.chemin} ${f.nom}`).toMatchObject({ orientation: 'landscape', largeur: '1', hauteur: null, papier: ['29.7cm', '21cm'], titres: a === b ? [a] : [a, b] });
        }
        // The title of the first two runs over; the competences' header row is wrapped.
        if (f.nom === 'Compétences') expect(f.page.renvois, `${d.chemin} ${f.nom}`).toContain(1);
        else expect(f.page.renvois, `${d.chemin} ${f.nom}`).not.toContain(1);
      }
      expect(ev.page.renvois, d.chemin).toEqual(expect.arrayContaining(d.c.lignes.length ? [h + 1, h + 2] : [h + 1]));
      if (d.nom === 'textes-extremes') {
        expect(CONSIGNES_TROP_LONGUES).toHaveLength(40000);
        const consignes = lignes.find((l) => l[0] === 'Consignes / attendus')![1]!;
        expect(consignes.length, d.chemin).toBe(32766);
        expect(consignes === CONSIGNES_ECRITES, d.chemin).toBe(true);
        const [, gc, co] = feuilles;
        expect(gc.lignes[6][1]).toBe('Concevoir un objet usuel');
        expect(co.lignes.map((l: unknown[]) => l[2])).toContain('Présenter sa démarche');
        // Nowhere a forbidden character, nor one written as an escape.
        for (const f of feuilles) {
          for (const v of f.lignes.flat().map(String)) expect(v, `${d.chemin} ${f.nom}`).not.toMatch(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uD800-\uDFFF\uFFFD]|_x00/);
        }
      }
    }
  }, 60_000);

  it('4. LibreOffice turns every file into a PDF holding its text', async () => {
    const sortieSoffice = await lot.sortie;
    expect(sortieSoffice).not.toMatch(/^Error:/m);
    const pdfs = readdirSync(lot.dossier);
    for (const d of docs.filter((x) => !/^exemple-[23]/.test(x.nom))) {
      const base = `${d.nom}-${d.kind}.pdf`;
      expect(pdfs, `${d.chemin} non converti\n${sortieSoffice}`).toContain(base);
      const chemin = join(lot.dossier, base);
      const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
      const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
      expect(pages).toBeGreaterThan(0);
      // Landscape A4 pages.
      expect(/Page size:\s+([\d.]+) x ([\d.]+)/.exec(info)?.slice(1).map((x) => Math.round(Number(x))), base).toEqual([842, 595]);
      const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
      // Every page carries something (a form feed separates pages).
      expect(texte.split('\f').slice(0, pages).map((p) => p.trim().length > 0)).toEqual(Array(pages).fill(true));
      const attendus = [(d.c.titre || 'Évaluation').toUpperCase(), 'Appréciation générale', 'Bloc', d.c.paires[1]!.value, ...d.c.eleves.map((e) => e.nom)];
      if (d.c.eleves.length) attendus.push(`Grille classe — ${d.c.titre}`);
      for (const a of attendus) expect(texte, `${base} : « ${a} »`).toContain(a);
    }
  }, 60_000);
});
