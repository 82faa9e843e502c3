// @vitest-environment jsdom
// The spreadsheets as other programs receive them, in four layers (no single one catches every
// break, and LibreOffice exits 0 on files it cannot load):
// 1. the package: ZIP checksums, well-formed parts, content types, relationships, worksheet element
//    order, the OpenDocument mimetype entry and manifest;
// 2. the OpenDocument parts against the OASIS RelaxNG schemas;
// 3. independent readers (openpyxl, odfpy) reading back names, cells, merges, widths, heights;
// 4. one LibreOffice conversion of every file to PDF, then the PDFs' pages and text.
// Needs LibreOffice, xmllint, poppler-utils and python3-openpyxl/odf (scripts/installer-dependances.sh);
// skipped without them, except under CI=true where their absence fails.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, posix, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as XLSX from 'xlsx';
import JSZip from 'jszip';
import { buildXlsx, type FormatTableur } from '../documents/tableur';
import type { ContenuDocument } from '../modele/export';
import { contenu } from './export-fixtures';

const ICI = dirname(fileURLToPath(import.meta.url));
const SCHEMAS = process.env.ZELMO_SCHEMAS_ODF ?? '/work/shared/donnees/odf';
const LECTEUR = resolve(ICI, '../../tests/documents/lire_tableurs.py');
const PYTHON = '/usr/bin/python3';

function present(cmd: string, args: string[]): boolean {
  return spawnSync(cmd, args, { stdio: 'ignore' }).status === 0;
}
const manquants = [
  ['soffice', present('soffice', ['--version'])],
  ['xmllint', present('xmllint', ['--version'])],
  ['pdftotext', present('pdftotext', ['-v'])],
  ['python3-openpyxl/odf', present(PYTHON, ['-c', 'import openpyxl, odf'])],
  ['schémas ODF', existsSync(join(SCHEMAS, 'odf1.2-schema.rng'))],
].filter(([, ok]) => !ok).map(([nom]) => nom);
const sauter = manquants.length > 0 && process.env.CI !== 'true';

interface Doc { nom: string; kind: FormatTableur; chemin: string; c: ContenuDocument }

const dossier = mkdtempSync(join(tmpdir(), 'zelmo-tableurs-'));
const docs: Doc[] = [];
let conversion: Promise<string> = Promise.resolve('');
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

describe.skipIf(sauter)('spreadsheets seen by other programs', () => {
  beforeAll(async () => {
    expect(manquants, `outils absents : ${manquants.join(', ')}`).toEqual([]);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 9, 14, 10));
    const cas: [string, ContenuDocument][] = [
      ['projet-restitutions', contenu(0, true)],
      ['projet-vierge', contenu(0, false)],
      ['note-restitutions', contenu(1, true)],
      ['sans-ligne', contenu(1, true, (E) => void (E.F.items = []))],
    ];
    vi.useRealTimers();
    for (const [nom, c] of cas) {
      for (const kind of ['xlsx', 'ods'] as const) {
        // Unique base names: the PDFs take the input's base name.
        const chemin = join(dossier, `${nom}-${kind}.${kind}`);
        writeFileSync(chemin, await buildXlsx(kind, c, { XLSX, JSZip }));
        docs.push({ nom, kind, chemin, c });
      }
    }
    // One LibreOffice run for every file, with a private profile, started now and awaited by layer 4.
    const profil = mkdtempSync(join(tmpdir(), 'zelmo-lo-'));
    conversion = new Promise((fini) => {
      const p = spawn('timeout', ['300', 'soffice', `-env:UserInstallation=file://${profil}`, '--headless', '--norestore', '--convert-to', 'pdf', '--outdir', join(dossier, 'pdf'), ...docs.map((d) => d.chemin)]);
      let sortie = '';
      p.stdout.on('data', (x) => (sortie += x));
      p.stderr.on('data', (x) => (sortie += x));
      p.on('close', () => {
        rmSync(profil, { recursive: true, force: true });
        fini(sortie);
      });
    });
  }, 60_000);

  const xml = (texte: string, partie: string) => {
    const doc = new DOMParser().parseFromString(texte, 'application/xml');
    expect(doc.getElementsByTagName('parsererror'), `${partie} mal formé`).toHaveLength(0);
    return doc;
  };

  it('1. packages: checksums, well-formed parts, content types, relationships, element order, manifest', async () => {
    for (const d of docs) {
      const octets = readFileSync(d.chemin);
      const zip = await JSZip.loadAsync(octets, { checkCRC32: true });
      const parties = Object.values(zip.files).filter((f) => !f.dir).map((f) => f.name);
      for (const p of parties.filter((n) => /\.(xml|rels|rdf)$/.test(n))) xml(await zip.file(p)!.async('string'), `${d.chemin}:${p}`);
      if (d.kind === 'xlsx') {
        const types = xml(await zip.file('[Content_Types].xml')!.async('string'), 'types');
        const defauts = new Set([...types.getElementsByTagName('Default')].map((e) => e.getAttribute('Extension')!.toLowerCase()));
        const surcharges = [...types.getElementsByTagName('Override')].map((e) => e.getAttribute('PartName')!.slice(1));
        for (const p of parties.filter((n) => n !== '[Content_Types].xml')) {
          expect(surcharges.includes(p) || defauts.has(p.split('.').pop()!.toLowerCase()), `${p} sans type`).toBe(true);
        }
        for (const p of surcharges) expect(parties, `type d'une partie absente : ${p}`).toContain(p);
        expect(surcharges).toContain('xl/workbook.xml');
        for (const rels of parties.filter((n) => n.endsWith('.rels'))) {
          const source = posix.dirname(posix.dirname(rels));
          for (const r of xml(await zip.file(rels)!.async('string'), rels).getElementsByTagName('Relationship')) {
            if (r.getAttribute('TargetMode') === 'External') continue;
            const cible = r.getAttribute('Target')!;
            const chemin = cible.startsWith('/') ? cible.slice(1) : posix.normalize(posix.join(source === '.' ? '' : source, cible));
            expect(parties, `${rels} → ${cible}`).toContain(chemin);
          }
        }
        const relsClasseur = xml(await zip.file('xl/_rels/workbook.xml.rels')!.async('string'), 'rels');
        const ids = new Set([...relsClasseur.getElementsByTagName('Relationship')].map((r) => r.getAttribute('Id')));
        for (const s of xml(await zip.file('xl/workbook.xml')!.async('string'), 'workbook').getElementsByTagName('sheet')) {
          expect(ids.has(s.getAttribute('r:id')), `feuille ${s.getAttribute('name')}`).toBe(true);
        }
        for (const p of parties.filter((n) => /^xl\/worksheets\/[^/]+\.xml$/.test(n))) {
          const enfants = [...xml(await zip.file(p)!.async('string'), p).documentElement.children].map((e) => e.localName);
          const rangs = enfants.map((n) => ORDRE_FEUILLE.indexOf(n));
          expect(rangs.includes(-1), `${p} : élément inconnu dans ${enfants}`).toBe(false);
          expect(rangs, `${p} : ordre ${enfants}`).toEqual([...rangs].sort((a, b) => a - b));
        }
      } else {
        const v = new DataView(octets.buffer, octets.byteOffset);
        const n = v.getUint16(26, true);
        expect(octets.subarray(30, 30 + n).toString(), `${d.chemin} : première entrée`).toBe('mimetype');
        expect(v.getUint16(8, true), 'mimetype compressé').toBe(0);
        expect(v.getUint16(28, true), 'champ extra du mimetype').toBe(0);
        const manifeste = xml(await zip.file('META-INF/manifest.xml')!.async('string'), 'manifest');
        const listes = [...manifeste.getElementsByTagName('manifest:file-entry')].map((e) => e.getAttribute('manifest:full-path')!).filter((p) => p !== '/');
        expect(new Set(listes)).toEqual(new Set(parties.filter((p) => p !== 'mimetype' && p !== 'META-INF/manifest.xml')));
      }
    }
  }, 60_000);

  it('2. OpenDocument parts valid against the RelaxNG schema of their version', async () => {
    const parSchema = new Map<string, string[]>();
    for (const d of docs.filter((x) => x.kind === 'ods')) {
      const zip = await JSZip.loadAsync(readFileSync(d.chemin));
      const version = /office:version="([\d.]+)"/.exec(await zip.file('content.xml')!.async('string'))?.[1];
      expect(['1.2', '1.3']).toContain(version);
      for (const p of ['content.xml', 'styles.xml', 'meta.xml', 'META-INF/manifest.xml']) {
        if (!zip.file(p)) continue;
        const cible = join(dossier, 'parties', d.nom, p);
        mkdirSync(dirname(cible), { recursive: true });
        writeFileSync(cible, await zip.file(p)!.async('uint8array'));
        const schema = join(SCHEMAS, p.startsWith('META-INF') ? `odf${version}-manifest-schema.rng` : `odf${version}-schema.rng`);
        parSchema.set(schema, [...(parSchema.get(schema) ?? []), cible]);
      }
    }
    // One xmllint per schema: loading the schema is most of the time.
    for (const [schema, fichiers] of parSchema) {
      const r = spawnSync('xmllint', ['--noout', '--relaxng', schema, ...fichiers], { encoding: 'utf8' });
      expect(r.status, r.stderr).toBe(0);
      expect(r.stderr.match(/ validates$/gm)).toHaveLength(fichiers.length);
    }
  }, 60_000);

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
        expect(ev.hauteurs).toEqual({ [String(h + 1)]: 28 });
      } else {
        expect(ev.fusions).toEqual([[0, 0, nb]]);
        expect(ev.largeurs).toEqual(d.c.colonnes.map((c) => `${(c.w + 2) * 7 + 5}px`));
        expect(ev.hauteurs).toEqual({ [String(h + 1)]: '37.33px' });
      }
      if (d.c.eleves.length) {
        const gc = feuilles[1];
        const noms = gc.lignes.slice(7, 7 + d.c.eleves.length).map((l: unknown[]) => l[0]);
        expect(noms).toEqual(d.c.eleves.map((e) => e.nom));
      }
    }
  }, 60_000);

  it('4. LibreOffice turns every file into a PDF holding its text', async () => {
    const sortieSoffice = await conversion;
    expect(sortieSoffice).not.toMatch(/^Error:/m);
    const pdfs = readdirSync(join(dossier, 'pdf'));
    for (const d of docs) {
      const base = `${d.nom}-${d.kind}.pdf`;
      expect(pdfs, `${d.chemin} non converti\n${sortieSoffice}`).toContain(base);
      const chemin = join(dossier, 'pdf', base);
      const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }))?.[1]);
      expect(pages).toBeGreaterThan(0);
      const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
      // Every page carries something (a form feed separates pages).
      expect(texte.split('\f').slice(0, pages).map((p) => p.trim().length > 0)).toEqual(Array(pages).fill(true));
      const attendus = [(d.c.titre || 'Évaluation').toUpperCase(), 'Appréciation générale', 'Bloc', d.c.paires[1]!.value, ...d.c.eleves.map((e) => e.nom)];
      if (d.c.eleves.length) attendus.push(`Grille classe — ${d.c.titre}`);
      for (const a of attendus) expect(texte, `${base} : « ${a} »`).toContain(a);
    }
  }, 60_000);
});

/** The children of a worksheet, in the order the SpreadsheetML schema requires. */
const ORDRE_FEUILLE = [
  'sheetPr', 'dimension', 'sheetViews', 'sheetFormatPr', 'cols', 'sheetData', 'sheetCalcPr', 'sheetProtection', 'protectedRanges', 'scenarios',
  'autoFilter', 'sortState', 'dataConsolidate', 'customSheetViews', 'mergeCells', 'phoneticPr', 'conditionalFormatting', 'dataValidations',
  'hyperlinks', 'printOptions', 'pageMargins', 'pageSetup', 'headerFooter', 'rowBreaks', 'colBreaks', 'customProperties', 'cellWatches',
  'ignoredErrors', 'smartTags', 'drawing', 'legacyDrawing', 'legacyDrawingHF', 'picture', 'oleObjects', 'controls', 'webPublishItems',
  'tableParts', 'extLst',
];
