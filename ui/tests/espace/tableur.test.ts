// The spreadsheet documents read back with the spreadsheet library itself: worksheets, cells, merges,
// widths and the header row's height, in both formats; and the OpenDocument container's layout.
import { beforeEach, afterEach, describe, expect, it, vi } from 'vitest';
import * as XLSX from 'xlsx';
import JSZip from 'jszip';
import { buildXlsx, feuilleClasse, FEUILLES, ligneRenvoyee, lignesRenvoyees, LONGUEUR_CELLULE, texteCellule, type FormatTableur } from '../../espace/documents/tableur';
import type { ContenuDocument } from '../../espace/modele/export';
import { contenu } from './export-fixtures';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 9, 14, 10));
});
afterEach(() => vi.useRealTimers());

async function relire(c: ContenuDocument, kind: FormatTableur) {
  const octets = await buildXlsx(kind, c, { XLSX, JSZip });
  const wb = XLSX.read(octets, { type: 'array', cellStyles: true });
  const grille = (nom: string) => XLSX.utils.sheet_to_json<(string | number)[]>(wb.Sheets[nom]!, { header: 1, defval: '', blankrows: true });
  return { octets, wb, grille };
}

const FORMATS = ['xlsx', 'ods'] as const;

describe.each(FORMATS)('%s', (kind) => {
  it('restitutions: three worksheets; the grid without results, the class grid with level names, the competences', async () => {
    const c = contenu(0, true);
    const { wb, grille } = await relire(c, kind);
    expect(wb.SheetNames).toEqual(['Évaluation', 'Grille classe', 'Compétences']);

    const ev = grille(FEUILLES.evaluation);
    expect(ev[0]![0]).toBe('ÉVALUATION DE PROJET');
    expect(ev[1]!.every((v) => v === '')).toBe(true);
    expect(ev.slice(2, 2 + c.paires.length).map((l) => `${l[0]}=${l[1]}`)).toEqual(c.paires.map((p) => `${p.label}=${p.value}`));
    expect(ev[2 + c.paires.length - 1]!.slice(0, 2)).toEqual(['Élève', '']);
    const h = ev.findIndex((l) => l[0] === 'Enseignement');
    expect(ev.slice(h - 3, h).map((l) => l.slice(0, 2))).toEqual([['', ''], ['Consignes / attendus', 'Réaliser une maquette\nà l’échelle 1/2.'], ['', '']]);
    expect(ev[h]!.slice(0, 5)).toEqual(['Enseignement', 'Compétence', 'Critère observable', "Niveau d'acquisition", 'Observations']);
    const grilleLignes = ev.slice(h + 1, h + 1 + c.lignes.length);
    expect(grilleLignes.map((l) => l[1])).toEqual(c.lignes.map((l) => l.comp));
    expect(grilleLignes.every((l) => l[3] === '' && l[4] === '')).toBe(true);
    expect(ev.slice(h + 1 + c.lignes.length).map((l) => l[0] ?? '')).toEqual(['', 'Appréciation générale', '', ''].slice(0, ev.length - h - 1 - c.lignes.length));

    const gc = grille(FEUILLES.classe);
    expect(gc.slice(0, 5).map((l) => l.slice(0, 2))).toEqual([['Grille classe — Évaluation de projet', ''], ['Semestre', 'S3'], ['Promotion', 'DNO2'], ['Livrables', 'Maquette'], ['', '']]);
    expect(gc[5]![0]).toBe('Élève');
    expect(gc[5]![1]).toBe(`C1.1 + C3.1 — ${c.lignes[0]!.comp.replace(/\n/g, ' / ').slice(0, 90)}`);
    expect(gc[5]!.slice(1 + c.lignes.length)).toEqual(['Observations', 'Appréciation générale']);
    expect(String(gc[6]![1])).toBe('Concevoir un objet usuel');
    expect(gc.slice(7, 10).map((l) => l.slice(0, 6))).toEqual([
      ['Ana Lopez', 'Très bonne maîtrise', 'Insuffisant', 'Très bonne maîtrise', 'Fragile', 'Satisfaisant'],
      ['Bruno Petit', 'Fragile', '', '', '', ''],
      ['Chloé Martin', '', '', '', '', ''],
    ]);
    // Each student's observations (each after its line's code) and appreciation, as in the text documents.
    expect(gc.slice(7, 10).map((l) => l.slice(1 + c.lignes.length))).toEqual([['C1.1 + C3.1 : Très soigné', 'Bon travail.'], ['', ''], ['', '']]);
    expect(gc[11]!.slice(0, 5)).toEqual(['Échelle', 'Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise']);

    const co = grille(FEUILLES.competences);
    expect(co[0]).toEqual(['Bloc', 'Code', 'Compétence', 'EC retenus', 'Semestre']);
    expect(co.slice(1).map((l) => l.join('|'))).toEqual(c.lignes.map((l) => [l.bloc, l.code, l.lib, l.ec, 'S3'].join('|')));
  });

  it('merges, widths and the header height', async () => {
    const cinq = await relire(contenu(0, false), kind);
    const sept = await relire(contenu(1, true), kind);
    const ws5 = cinq.wb.Sheets[FEUILLES.evaluation]!;
    const ws7 = sept.wb.Sheets[FEUILLES.evaluation]!;
    expect(ws5['!merges']!.map((m) => XLSX.utils.encode_range(m))).toEqual(['A1:E1']);
    expect(ws7['!merges']!.map((m) => XLSX.utils.encode_range(m))).toEqual(['A1:G1']);
    expect(sept.wb.Sheets[FEUILLES.classe]!['!merges'] ?? []).toEqual([]);
    const h = XLSX.utils.sheet_to_json<unknown[]>(ws7, { header: 1, blankrows: true }).findIndex((l) => l[0] === 'Enseignement');
    // The coefficients are numbers.
    expect([1, 2].map((d) => ws7[XLSX.utils.encode_cell({ r: h + d, c: 4 })])).toMatchObject([{ t: 'n', v: 1 }, { t: 'n', v: 2 }]);
    if (kind === 'xlsx') {
      const largeurs = (ws: XLSX.WorkSheet) => ws['!cols']!.map((col) => Math.round(col.wch!));
      expect(largeurs(ws5)).toEqual([16, 26, 26, 32, 22]);
      expect(largeurs(ws7)).toEqual([16, 26, 14, 26, 7, 32, 22]);
      expect(largeurs(sept.wb.Sheets[FEUILLES.classe]!).slice(0, 3)).toEqual([26, 12, 12]);
      expect(ws7['!rows']![h]!.hpt).toBe(28);
    } else {
      // The spreadsheet library does not read them back from OpenDocument: read the styles of content.xml.
      const xml = await (await JSZip.loadAsync(sept.octets)).file('content.xml')!.async('string');
      const styles = new Map([...xml.matchAll(/style:name="([^"]+)"[^>]*>\s*<style:table-(?:column|row)-properties[^>]*style:(?:column-width|row-height)="([^"]+)"/g)].map((m) => [m[1]!, m[2]!]));
      const table = (nom: string) => xml.slice(xml.indexOf(`table:name="${nom}"`), xml.indexOf('</table:table>', xml.indexOf(`table:name="${nom}"`)));
      const colonnes = (nom: string) => [...table(nom).matchAll(/<table:table-column(?: table:style-name="([^"]+)")?/g)].map((m) => (m[1] ? styles.get(m[1]) : ''));
      // (characters + 2) × 7 + 5 pixels: what LibreOffice shows as about as wide as the .xlsx.
      expect(colonnes(FEUILLES.evaluation)).toEqual(['117px', '187px', '103px', '187px', '54px', '229px', '159px']);
      expect(colonnes(FEUILLES.classe).slice(0, 3)).toEqual(['187px', '89px', '89px']);
      expect(colonnes(FEUILLES.competences)).toEqual(['61px', '117px', '425px', '173px', '75px']);
      const hauteurs = [...table(FEUILLES.evaluation).matchAll(/<table:table-row(?: table:style-name="([^"]+)")?>/g)].map((m, i) => (m[1] ? `${i}:${styles.get(m[1])}` : '')).filter(Boolean);
      expect(hauteurs).toEqual([`${h}:37.33px`]);
    }
  });

  it('a blank grid has two worksheets; a sheet without lines keeps its headers; a student without record has empty levels', async () => {
    expect((await relire(contenu(0, false), kind)).wb.SheetNames).toEqual(['Évaluation', 'Compétences']);
    const sans = contenu(1, true, (E) => {
      E.F.items = [];
      E.F.res = {};
    });
    const { wb, grille } = await relire(sans, kind);
    expect(wb.SheetNames).toEqual(['Évaluation', 'Grille classe', 'Compétences']);
    expect(grille(FEUILLES.classe).slice(5, 8).map((l) => l.filter((v) => v !== ''))).toEqual([['Élève', 'Observations', 'Appréciation générale'], [], ['Bruno Petit']]);
    expect(grille(FEUILLES.competences)).toHaveLength(1);
    const ev = grille(FEUILLES.evaluation);
    const h = ev.findIndex((l) => l[0] === 'Enseignement');
    expect(ev[h + 2]![0]).toBe('Appréciation générale');
  });
});

describe('details', () => {
  const N = LONGUEUR_CELLULE;
  it.each([
    ['a short text as it is', 'Réaliser\tune\r\nmaquette', 'Réaliser\tune\r\nmaquette'],
    ['exactly the most a cell holds', 'a'.repeat(N), 'a'.repeat(N)],
    ['one more: cut with "…"', 'a'.repeat(N + 1), `${'a'.repeat(N - 1)}…`],
    ['an emoji across the cut stays whole (dropped)', `${'a'.repeat(N - 2)}😀b`, `${'a'.repeat(N - 2)}…`],
    ['an emoji before the cut is kept', `${'a'.repeat(N - 3)}😀bc`, `${'a'.repeat(N - 3)}😀…`],
    ['controls and lone halves dropped, tab and line breaks kept', 'a\u0000b\u0008c\u000Bd\u001Fe\uFFFEf\uD800g\uDC00h😀\ti\nj', 'abcdefgh😀\ti\nj'],
    ['dropped characters do not count', `\u0001\u0002${'a'.repeat(N)}`, 'a'.repeat(N)],
  ])('a cell: %s', (_nom, t, attendu) => {
    const v = texteCellule(t);
    expect(v === attendu).toBe(true);
    expect(v.length).toBeLessThanOrEqual(N);
  });

  it.each(FORMATS)('%s: 40,000 characters of instructions and pasted controls, written and read back', async (kind) => {
    const c = contenu(0, true, (E) => {
      E.F.consignes = `Début\u0001 ${'x'.repeat(40000)}`;
      E.F.titre = 'Projet\u0007 final';
      E.F.ops[0]!.libelle = 'Concevoir\u001B un objet';
    });
    const { grille, octets } = await relire(c, kind);
    const ev = grille(FEUILLES.evaluation);
    expect(ev[0]![0]).toBe('PROJET FINAL');
    const consignes = String(ev.find((l) => l[0] === 'Consignes / attendus')![1]);
    expect(consignes).toHaveLength(N);
    expect(consignes.startsWith('Début xx') && consignes.endsWith('x…')).toBe(true);
    expect(grille(FEUILLES.classe)[6]![1]).toBe('Concevoir un objet');
    // Not in the file even as an escape.
    const zip = await JSZip.loadAsync(octets);
    const parties = await Promise.all(Object.values(zip.files).filter((f) => f.name.endsWith('.xml')).map((f) => f.async('string')));
    expect(parties.join('')).not.toMatch(/_x00[01][0-9a-fA-F]_|[\u0000-\u0008]/);
  });

  it('class grid texts: competences on one line cut to 90 characters after their codes, criteria to 70', () => {
    const c = contenu(0, true, (E) => {
      E.F.ops[0]!.libelle = 'é'.repeat(80);
    });
    const l = feuilleClasse(c);
    expect(String(l[5]![1]).startsWith('C1.1 + C3.1 — ')).toBe(true);
    expect([...String(l[5]![1]).slice('C1.1 + C3.1 — '.length)].length).toBe(90);
    expect(String(l[5]![1])).not.toContain('\n');
    expect(l[6]![1]).toBe('é'.repeat(70));
  });

  it('the OpenDocument container: mimetype first and stored, every part in the manifest', async () => {
    const octets = await buildXlsx('ods', contenu(0, true), { XLSX, JSZip });
    const vue = new DataView(octets.buffer, octets.byteOffset);
    expect(vue.getUint32(0, true)).toBe(0x04034b50);
    expect(vue.getUint16(8, true)).toBe(0); // stored
    expect(vue.getUint16(28, true)).toBe(0); // no extra field
    const nomLong = vue.getUint16(26, true);
    expect(new TextDecoder().decode(octets.subarray(30, 30 + nomLong))).toBe('mimetype');
    expect(new TextDecoder().decode(octets.subarray(30 + nomLong, 30 + nomLong + 46))).toBe('application/vnd.oasis.opendocument.spreadsheet');
    const zip = await JSZip.loadAsync(octets, { checkCRC32: true });
    const manifeste = await zip.file('META-INF/manifest.xml')!.async('string');
    const listes = [...manifeste.matchAll(/full-path="([^"]+)"/g)].map((m) => m[1]).filter((p) => p !== '/');
    const parties = Object.values(zip.files).filter((f) => !f.dir && f.name !== 'mimetype' && f.name !== 'META-INF/manifest.xml').map((f) => f.name);
    expect(new Set(listes)).toEqual(new Set(parties));
    expect(Object.values(zip.files).some((f) => f.dir)).toBe(false);
  });
});

describe('set up for paper', () => {
  const parties = async (kind: FormatTableur, c = contenu(0, true)) => {
    const zip = await JSZip.loadAsync(await buildXlsx(kind, c, { XLSX, JSZip }));
    return (p: string) => zip.file(p)!.async('string');
  };
  // Per worksheet: the rows repeated on each page (1-based) and the first cell of the first one.
  const TITRES = [['Évaluation', 17, 17, 'Enseignement'], ['Grille classe', 6, 7, 'Élève'], ['Compétences', 1, 1, 'Bloc']] as const;

  it('xlsx: every worksheet landscape A4, fitted to the width, its header rows as print titles', async () => {
    const partie = await parties('xlsx');
    for (const i of [1, 2, 3]) {
      const ws = await partie(`xl/worksheets/sheet${i}.xml`);
      // sheetPr is the first child; pageSetup comes right after pageMargins.
      expect(ws).toMatch(/^<\?xml[^>]*>\s*<worksheet [^>]*><sheetPr><pageSetUpPr fitToPage="1"\/><\/sheetPr><dimension /);
      expect(ws).toMatch(/<pageMargins [^>]*\/><pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"\/>/);
    }
    const wb = await partie('xl/workbook.xml');
    const noms = [...wb.matchAll(/<definedName name="_xlnm.Print_Titles" localSheetId="(\d)">([^<]*)<\/definedName>/g)].map((m) => `${m[1]} ${m[2]}`);
    expect(noms).toEqual(TITRES.map(([nom, a, b], i) => `${i} &apos;${nom}&apos;!$${a}:$${b}`));
  });

  it('xlsx: the wrapping style, on the texts of rows with a text beyond their first cell', async () => {
    const partie = await parties('xlsx');
    const xfs = /<cellXfs count="(\d+)">([\s\S]*?)<\/cellXfs>/.exec(await partie('xl/styles.xml'))!;
    const styles = [...xfs[2]!.matchAll(/<xf [^>]*?(?:\/>|>[\s\S]*?<\/xf>)/g)].map((m) => m[0]);
    expect(styles).toHaveLength(Number(xfs[1]));
    const renvoi = styles.findIndex((x) => /<alignment vertical="top" wrapText="1"\/>/.test(x));
    expect(renvoi).toBeGreaterThan(0);
    const ws = await partie('xl/worksheets/sheet1.xml');
    const style = (ref: string) => new RegExp(`<c r="${ref}"( s="(\\d+)")? t="str"`).exec(ws)?.[2];
    // The title and "Appréciation générale" alone in column A run over; the pairs, the instructions and the grid wrap.
    expect(['A1', 'A3', 'B3', 'B15', 'A17', 'B18', 'B20', 'A24'].map(style)).toEqual([undefined, ...Array(6).fill(String(renvoi)), undefined]);
    expect(ws).toContain('<c r="A24" t="str"><v>Appréciation générale</v>');
  });

  it('xlsx: the heights of wrapped rows, estimated; the header row keeps 28 points', async () => {
    const wb = XLSX.read(await buildXlsx('xlsx', contenu(0, true), { XLSX, JSZip }), { type: 'array', cellStyles: true });
    const rows = wb.Sheets[FEUILLES.evaluation]!['!rows']!;
    expect(rows[16]!.hpt).toBe(28);
    // Two lines of "Distribution aux élèves" in 16 characters; "Établissement" on one.
    expect(rows[10]!.hpt).toBe(32);
    expect(rows[2]?.hpt).toBeUndefined();
  });

  it('ods: the page layout of the master page landscape A4, fitted to the width', async () => {
    const partie = await parties('ods');
    const styles = await partie('styles.xml');
    expect(styles).toContain('office:version="1.3"');
    expect(styles).toMatch(/<style:master-page style:name="mp1" style:page-layout-name="mp1">/);
    const proprietes = /<style:page-layout style:name="mp1"><style:page-layout-properties ([^>]*)\/>/.exec(styles)![1]!;
    expect(proprietes).toContain('style:print-orientation="landscape"');
    expect(proprietes).toContain('fo:page-width="29.7cm" fo:page-height="21cm"');
    expect(proprietes).toContain('style:scale-to-X="1"');
    expect(proprietes).not.toContain('scale-to-Y');
    const contenuXml = await partie('content.xml');
    expect([...contenuXml.matchAll(/<table:table [^>]*table:style-name="(\w+)"/g)].map((m) => m[1])).toEqual(['ta1', 'ta1', 'ta1']);
    expect(contenuXml).toMatch(/<style:style style:name="ta1" style:family="table" style:master-page-name="mp1">/);
    for (const p of ['content.xml', 'meta.xml']) expect(await partie(p)).toContain('office:version="1.3"');
    expect(await partie('META-INF/manifest.xml')).not.toContain('1.2');
  });

  it('ods: the header rows of each table, and the wrapping cell style', async () => {
    const xml = await (await parties('ods'))('content.xml');
    const tables = [...xml.matchAll(/<table:table table:name="([^"]+)"[\s\S]*?<\/table:table>/g)];
    expect(tables.map((t) => t[1])).toEqual(TITRES.map((t) => t[0]));
    for (const [i, [, a, b, premier]] of TITRES.entries()) {
      const table = tables[i]![0];
      const avant = table.slice(0, table.indexOf('<table:table-header-rows>'));
      expect(avant.match(/<table:table-row\b/g) ?? []).toHaveLength(a - 1);
      const entete = /<table:table-header-rows>([\s\S]*?)<\/table:table-header-rows>/.exec(table)![1]!;
      expect(entete.match(/<table:table-row\b/g)).toHaveLength(b - a + 1);
      expect(entete).toMatch(new RegExp(`^\\s*<table:table-row[^>]*>\\s*<table:table-cell[^>]*><text:p>${premier}</text:p>`));
      expect(table.match(/<table:table-header-rows>/g)).toHaveLength(1);
    }
    expect(xml).toMatch(/<style:style style:name="ceRenvoi" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap" style:vertical-align="top"\/><\/style:style>/);
    expect(xml).toContain('<table:table-cell table:style-name="ceRenvoi" office:value-type="string"><text:p>Critère observable</text:p>');
    expect(xml).toContain('<table:table-cell office:value-type="string"><text:p>Appréciation générale</text:p>');
  });

  it.each([
    ['a title alone', ['ÉVALUATION', null], false],
    ['a label alone, its value empty', ['Élève', ''], false],
    ['a label and its value', ['UE', 'UE ATELIERS'], true],
    ['a grid line without its first cell', ['', 'Définir une approche'], true],
    ['a number beside a label', ['Coefficient', 2], false],
    ['an empty row', [], false],
  ])('wrapped row: %s', (_nom, ligne, attendu) => {
    expect(ligneRenvoyee(ligne as (string | number | null)[])).toBe(attendu);
  });

  it.each([
    ['a short text', 'Semestre', 16, 1],
    ['two words over the width', 'Distribution aux élèves', 16, 2],
    ['a line feed', 'Réaliser\nà l’échelle', 28, 2],
    ['a word longer than the column', 'x'.repeat(30), 11, 3],
    ['an empty text', '', 10, 1],
    ['exactly the room of a line (width less one)', 'abcd efghi', 11, 1],
  ])('wrapped lines: %s', (_nom, t, largeur, attendu) => {
    expect(lignesRenvoyees(t, largeur)).toBe(attendu);
  });
});
