// The spreadsheet documents read back with the spreadsheet library itself: worksheets, cells, merges,
// widths and the header row's height, in both formats; and the OpenDocument container's layout.
import { beforeEach, afterEach, describe, expect, it, vi } from 'vitest';
import * as XLSX from 'xlsx';
import JSZip from 'jszip';
import { buildXlsx, feuilleClasse, FEUILLES, LONGUEUR_CELLULE, texteCellule, type FormatTableur } from '../../espace/documents/tableur';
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
    expect(gc[5]![1]).toBe(c.lignes[0]!.comp.replace(/\n/g, ' / ').slice(0, 90));
    expect(String(gc[6]![1])).toBe('Concevoir un objet usuel');
    expect(gc.slice(7, 10).map((l) => l.slice(0, 6))).toEqual([
      ['Ana Lopez', 'Très bonne maîtrise', 'Insuffisant', 'Très bonne maîtrise', 'Fragile', 'Satisfaisant'],
      ['Bruno Petit', 'Fragile', '', '', '', ''],
      ['Chloé Martin', '', '', '', '', ''],
    ]);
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
      expect(ws7['!rows']!.map((r, i) => (r?.hpt ? `${i}:${r.hpt}` : '')).filter(Boolean)).toEqual([`${h}:28`]);
    } else {
      // The spreadsheet library does not read them back from OpenDocument: read the styles of content.xml.
      const xml = await (await JSZip.loadAsync(sept.octets)).file('content.xml')!.async('string');
      const styles = new Map([...xml.matchAll(/style:name="([^"]+)"[^>]*>\s*<style:table-(?:column|row)-properties[^>]*style:(?:column-width|row-height)="([^"]+)"/g)].map((m) => [m[1]!, m[2]!]));
      const table = (nom: string) => xml.slice(xml.indexOf(`table:name="${nom}"`), xml.indexOf('</table:table>', xml.indexOf(`table:name="${nom}"`)));
      const colonnes = (nom: string) => [...table(nom).matchAll(/<table:table-column(?: table:style-name="([^"]+)")?/g)].map((m) => (m[1] ? styles.get(m[1]) : ''));
      // (characters + 2) × 7 + 5 pixels: what LibreOffice shows as about as wide as the .xlsx.
      expect(colonnes(FEUILLES.evaluation)).toEqual(['117px', '187px', '103px', '187px', '54px', '229px', '159px']);
      expect(colonnes(FEUILLES.classe).slice(0, 3)).toEqual(['187px', '89px', '89px']);
      expect(colonnes(FEUILLES.competences).every((w) => w === '')).toBe(true);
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
    expect(grille(FEUILLES.classe).slice(5, 8).map((l) => l.filter((v) => v !== ''))).toEqual([['Élève'], [], ['Bruno Petit']]);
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

  it('class grid texts: competences on one line cut to 90 characters, criteria to 70', () => {
    const c = contenu(0, true, (E) => {
      E.F.ops[0]!.libelle = 'é'.repeat(80);
    });
    const l = feuilleClasse(c);
    expect([...String(l[5]![1])].length).toBe(90);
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
