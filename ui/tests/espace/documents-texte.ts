// The Word and OpenDocument text documents. Their structure first (sheets, page breaks, shared
// gauge images, the spanning cell of a sheet without lines, what the teacher typed), then the four
// layers other programs see (no single one catches every break, and LibreOffice exits 0 on files
// it cannot load): 1. the package and its markup; 2. the OpenDocument parts against the OASIS
// RelaxNG 1.3 schema; 3. python-docx and odfpy reading them back; 4. one LibreOffice conversion of
// every file to PDF (the batch shared with the spreadsheets, see libreoffice.ts), then each PDF's
// pages, text and pictures. Registered by documents.test.ts, which builds the files with
// `preparerTextes` first.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import JSZip from 'jszip';
import { buildDocx, partiesDocx } from '../../espace/documents/docx';
import { buildOdt, partiesOdt } from '../../espace/documents/odt';
import type { ContenuDocument } from '../../espace/modele/export';
import { pctLvl } from '../../espace/modele/resultats';
import type { Espace } from '../../espace/modele/types';
import { contenu } from './export-fixtures';
import { lot, PYTHON, sauter, SCHEMAS } from './libreoffice';
import { validerOdf, verifierPaquet } from './paquets';
import { verifierDocx, verifierOdt } from './paquets-texte';

const ICI = dirname(fileURLToPath(import.meta.url));
const LECTEUR = resolve(ICI, '../documents/lire_textes.py');

const OBS_PIEGE = 'Il a dit « très bien » puis "parfait" <b>&amp;</b> 🎨\u0007 fin\uD800.';
const OBS_LUE = 'Il a dit « très bien » puis "parfait" <b>&amp;</b> 🎨 fin.';
// Tabs and runs of spaces, at the start, inside and at the end: read back as typed.
const OBS_BLANCS = ' Retrait :\tun,  deux,     cinq \t fin <i>  </i> ';

/** The project sheet's restitutions for 35 students of its promotion, with varied results. */
function classeEntiere(E: Espace): void {
  const promo = E.promos.find((p) => p.id === 'pO2')!;
  for (let k = 1; promo.liste.length < 35; k++) promo.liste.push({ id: `e${k}`, nom: `Élève ${String(k).padStart(2, '0')} Nom-Composé` } as (typeof promo.liste)[number]);
  const res: Record<string, unknown> = {};
  promo.liste.forEach((e, i) => {
    const n: Record<string, number> = {};
    const p: Record<string, number> = {};
    ['op:g1', 'one:C2.2', 'one:C10.1', 'one:C10.6', 'one:C99.9'].forEach((cle, j) => {
      if ((i + j) % 7 === 6) return; // a line left without level
      p[cle] = [0, 10, 30, 45, 60, 80, 100][(i * 3 + j) % 7]!;
      n[cle] = pctLvl(p[cle]!, 4);
    });
    res[e.id] = {
      n, p,
      obs: i === 0 ? { 'op:g1': OBS_PIEGE, 'one:C2.2': 'Première ligne\r\nseconde ligne', 'one:C10.6': OBS_BLANCS } : i % 5 === 0 ? { 'one:C10.1': `Remarque n° ${i}` } : {},
      appr: i === 0 ? 'Bon travail.\nÀ\tpoursuivre,  vraiment   bien.' : i % 3 === 0 ? `Appréciation ${i}` : '',
    };
  });
  E.F.res = res as Espace['F']['res'];
}

interface Doc { nom: string; kind: 'docx' | 'odt'; c: ContenuDocument; octets: Uint8Array; chemin: string }

describe('text documents: structure', () => {
  const c35 = contenu(0, true, classeEntiere);
  const docx35 = partiesDocx(c35);
  const odt35 = partiesOdt(c35);

  it('one sheet per student, each after the first starting a new page at its first heading', () => {
    expect(c35.eleves).toHaveLength(35);
    const doc = docx35.find(([n]) => n === 'word/document.xml')![1] as string;
    expect(doc.match(/<w:pageBreakBefore\/>/g)).toHaveLength(34);
    expect(doc).not.toMatch(/w:type="page"/);
    const odt = odt35.find(([n]) => n === 'content.xml')![1] as string;
    expect(odt.match(/text:style-name="PkB"/g)).toHaveLength(34);
    // Pictures: one per line and student; images: one per distinct value (and the empty gauge).
    expect(doc.match(/<wp:inline /g)).toHaveLength(35 * 5);
    const valeurs = new Set(c35.eleves.flatMap((e) => Object.values(e.niveaux).map((v) => v.pct)));
    expect(docx35.filter(([n]) => n.startsWith('word/media/'))).toHaveLength(valeurs.size);
    expect(odt35.filter(([n]) => n.startsWith('Pictures/'))).toHaveLength(valeurs.size);
  });

  it("keeps what the teacher typed, escaped, without the characters XML cannot carry", () => {
    for (const [partie, texte] of [[docx35, 'word/document.xml'], [odt35, 'content.xml']] as const) {
      const xml = partie.find(([n]) => n === texte)![1] as string;
      const lu = new DOMParser().parseFromString(xml, 'application/xml');
      expect(lu.getElementsByTagName('parsererror')).toHaveLength(0);
      expect(lu.documentElement.textContent).toContain(OBS_LUE);
      expect(xml).not.toMatch(/[\u0007]|\uD800(?![\uDC00-\uDFFF])/);
    }
  }, 30_000);

  it('a sheet without lines prints one spanning cell; a blank grid has empty gauges and no student', () => {
    const sans = contenu(1, false, (E) => void (E.F.items = []));
    const doc = partiesDocx(sans).find(([n]) => n === 'word/document.xml')![1] as string;
    expect(doc).toContain(`<w:gridSpan w:val="${sans.colonnes.length}"/>`);
    expect(doc).toContain('Aucune compétence sélectionnée.');
    const odt = partiesOdt(sans).find(([n]) => n === 'content.xml')![1] as string;
    expect(odt).toMatch(new RegExp(`number-columns-spanned="${sans.colonnes.length}"[^]*?(<table:covered-table-cell/>){${sans.colonnes.length - 1}}`));
    const vierge = contenu(0, false);
    const parties = partiesDocx(vierge);
    expect(parties.filter(([n]) => n.startsWith('word/media/'))).toHaveLength(1);
    expect(parties.find(([n]) => n === 'word/document.xml')![1]).not.toMatch(/>Élève</);
  });
});


const dossier = mkdtempSync(join(tmpdir(), 'zelmo-textes-'));
const docs: Doc[] = [];
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

/** Builds every text document; returns their paths for the shared LibreOffice batch. */
export async function preparerTextes(): Promise<string[]> {
    const cas: [string, ContenuDocument][] = [
      ['classe-restitutions', contenu(0, true, classeEntiere)],
      ['projet-vierge', contenu(0, false)],
      ['note-restitutions', contenu(1, true)],
      ['sans-ligne', contenu(1, true, (E) => void (E.F.items = []))],
    ];
    for (const [nom, c] of cas) {
      for (const kind of ['docx', 'odt'] as const) {
        const octets = kind === 'docx' ? await buildDocx(c, JSZip) : await buildOdt(c, JSZip);
        // Unique base names: the PDFs take the input's base name.
        const chemin = join(dossier, `${nom}-${kind}.${kind}`);
        writeFileSync(chemin, octets);
        docs.push({ nom, kind, c, octets, chemin });
      }
    }
    return docs.map((d) => d.chemin);
}

describe.skipIf(sauter)('text documents seen by other programs', () => {

  /** Sheets of a document, and the gauges it places. */
  const feuilles = (d: Doc) => Math.max(1, d.c.eleves.length);
  const jauges = (d: Doc) => feuilles(d) * d.c.lignes.length;

  it('1. packages: content types, relationships, pictures, drawing ids, element order, manifest both ways', async () => {
    for (const d of docs) {
      expect(await verifierPaquet(d.octets, d.kind), d.chemin).toEqual([]);
      expect(await (d.kind === 'docx' ? verifierDocx(d.octets) : verifierOdt(d.octets)), d.chemin).toEqual([]);
    }
  }, 120_000);

  it('2. OpenDocument parts valid against the RelaxNG 1.3 schema', async () => {
    const odt = docs.filter((d) => d.kind === 'odt').map((d) => ({ nom: d.chemin, octets: d.octets }));
    const problemes = await validerOdf(odt, SCHEMAS);
    expect([...problemes.values()].flat()).toEqual([]);
    expect(problemes.size).toBe(4);
  }, 60_000);

  describe('each deliberate break of the markup is caught', () => {
    async function casser(d: Doc, partie: string, changer: (t: string) => string): Promise<Uint8Array> {
      const source = await JSZip.loadAsync(d.octets);
      const z = new JSZip();
      for (const f of Object.values(source.files)) {
        if (f.dir) continue;
        const t = f.name === partie ? changer(await f.async('string')) : await f.async('uint8array');
        z.file(f.name, t, { compression: f.name === 'mimetype' ? 'STORE' : 'DEFLATE', createFolders: false });
      }
      return z.generateAsync({ type: 'uint8array' });
    }
    // A three-student restitution: small enough to parse quickly, with every kind of cell.
    const doc = (kind: 'docx' | 'odt') => docs.find((d) => d.kind === kind && d.nom === 'note-restitutions')!;
    const cas: { nom: string; kind: 'docx' | 'odt'; partie: string; changer: (t: string) => string; attendu: RegExp }[] = [
      { nom: 'grid before the table properties', kind: 'docx', partie: 'word/document.xml', changer: (t) => t.replace(/(<w:tblPr>.*?<\/w:tblPr>)(<w:tblGrid>.*?<\/w:tblGrid>)/, '$2$1'), attendu: /tbl : éléments dans le désordre/ },
      { nom: 'cell properties after the paragraph', kind: 'docx', partie: 'word/document.xml', changer: (t) => t.replace(/<w:tc>(<w:tcPr>.*?<\/w:tcPr>)(<w:p>.*?<\/w:p>)/, '<w:tc>$2$1'), attendu: /tc : éléments dans le désordre/ },
      { nom: 'run size before bold', kind: 'docx', partie: 'word/document.xml', changer: (t) => t.replace('<w:b/><w:sz w:val="32"/>', '<w:sz w:val="32"/><w:b/>'), attendu: /rPr : éléments dans le désordre/ },
      { nom: 'section properties first', kind: 'docx', partie: 'word/document.xml', changer: (t) => { const s = /<w:sectPr>.*<\/w:sectPr>/.exec(t)![0]; return t.replace(s, '').replace('<w:body>', `<w:body>${s}`); }, attendu: /sectPr pas en dernier/ },
      { nom: 'a duplicated drawing id', kind: 'docx', partie: 'word/document.xml', changer: (t) => t.replace('id="1002" name="Jauge 1002"', 'id="1001" name="Jauge 1002"'), attendu: /dessin en double/ },
      { nom: 'a cell ending with a table', kind: 'docx', partie: 'word/document.xml', changer: (t) => t.replace(/<w:p><w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"\/><\/w:pPr><w:r><w:rPr><w:sz w:val="2"\/>.*?<\/w:p>/, ''), attendu: /cellule finissant par tbl/ },
      { nom: 'a picture without relationship', kind: 'docx', partie: 'word/_rels/document.xml.rels', changer: (t) => t.replace(/<Relationship Id="rIdG1"[^>]*\/>/, ''), attendu: /image sans relation : rIdG1/ },
      { nom: 'columns after the rows', kind: 'odt', partie: 'content.xml', changer: (t) => t.replace(/(<table:table table:name="Tableau1"[^>]*>)((?:<table:table-column[^>]*\/>)+)(.*?)(<\/table:table>)/, '$1$3$2$4'), attendu: /Tableau1 : colonnes après les lignes/ },
      { nom: 'a spanning cell without its covered cells', kind: 'odt', partie: 'content.xml', changer: (t) => t.replace(/<table:covered-table-cell\/>/g, ''), attendu: /ligne de \d cellules pour \d colonnes/ },
      { nom: 'a picture left out of the package', kind: 'odt', partie: 'content.xml', changer: (t) => t.replace('Pictures/g1.png', 'Pictures/g99.png'), attendu: /image absente : Pictures\/g99.png/ },
    ];
    it.each(cas)('$kind: $nom', async ({ kind, partie, changer, attendu }) => {
      const d = kind === 'odt' && partie === 'content.xml' && /covered/.test(String(changer)) ? docs.find((x) => x.kind === 'odt' && x.nom === 'sans-ligne')! : doc(kind);
      const casse = await casser(d, partie, changer);
      const problemes = [...(await verifierPaquet(casse, kind)), ...(await (kind === 'docx' ? verifierDocx(casse) : verifierOdt(casse)))];
      expect(problemes.join('\n')).toMatch(attendu);
    }, 30_000);
  });

  it('3. python-docx and odfpy read the same sheets: landscape page, tables, header rows, texts, pictures per sheet', () => {
    const lu = JSON.parse(execFileSync(PYTHON, [LECTEUR, ...docs.map((d) => d.chemin)], { encoding: 'utf8', maxBuffer: 64 << 20 }));
    for (const d of docs) {
      const r = lu[d.chemin];
      expect(r.erreur, d.chemin).toBeUndefined();
      if (d.kind === 'docx') {
        expect([r.largeur, r.hauteur, r.paysage]).toEqual([16838, 11906, true]);
        expect(r.images.every((t: string) => t === 'image/png')).toBe(true);
      } else {
        expect([r.largeur, r.hauteur]).toEqual(['29.7cm', '21cm']);
        expect(r.images.every((h: string) => h.startsWith('Pictures/g'))).toBe(true);
      }
      expect(r.images).toHaveLength(jauges(d));
      expect(r.feuilles).toHaveLength(feuilles(d));
      // Three tables per sheet: information, competences, appreciation.
      expect(r.tables).toHaveLength(3 * feuilles(d));
      r.feuilles.forEach((f: { textes: string[]; images: number }, i: number) => {
        expect(f.images, `${d.chemin} feuille ${i + 1}`).toBe(d.c.lignes.length);
        expect(f.textes[1]).toBe(d.c.titre || 'Évaluation');
        const [info, comp, appr] = r.tables.slice(i * 3, i * 3 + 3);
        const e = d.c.eleves[i];
        const paires = info.lignes.flat();
        if (e) expect(paires).toContain(e.nom);
        expect(paires).toContain(d.c.paires[1]!.value);
        expect([comp.entetes, comp.colonnes], d.chemin).toEqual([1, d.c.colonnes.length]);
        expect(comp.lignes[0].map((h: string) => h.split('\n')[0])).toEqual(d.c.colonnes.map((col) => col.h));
        if (d.c.lignes.length) expect(comp.lignes.slice(1).map((l: string[]) => l[1])).toEqual(d.c.lignes.map((l) => l.comp));
        else expect(comp.lignes[1][0]).toBe('Aucune compétence sélectionnée.');
        const obs = d.c.colonnes.findIndex((col) => col.key === 'obs');
        if (e) expect(appr.lignes[0][0].trim()).toBe(e.appr);
        if (e && d.c.lignes.length) {
          expect(comp.lignes.slice(1).map((l: string[]) => (l[obs] ?? "").trim())).toEqual(d.c.lignes.map((l) => e.niveaux[l.key]!.obs.replace(/\r\n/g, '\n').replace(/[\u0007]|\uD800/g, '').trim()));
        }
        // The white space typed, untrimmed: its leading and trailing spaces too.
        if (d.nom === 'classe-restitutions' && i === 0) expect(comp.lignes.slice(1).map((l: string[]) => l[obs]), d.chemin).toContain(OBS_BLANCS);
      });
    }
  }, 60_000);

  it('4. LibreOffice turns every file into a PDF: landscape pages, one or more per sheet, none empty, every gauge drawn', async () => {
    const sortieSoffice = await lot.sortie;
    expect(sortieSoffice).not.toMatch(/^Error:/m);
    const pdfs = readdirSync(lot.dossier);
    for (const d of docs) {
      const base = `${d.nom}-${d.kind}.pdf`;
      expect(pdfs, `${d.chemin} non converti\n${sortieSoffice}`).toContain(base);
      const chemin = join(lot.dossier, base);
      const info = execFileSync('pdfinfo', [chemin], { encoding: 'utf8' });
      const pages = Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
      const [l = 0, h = 0] = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info)!.slice(1).map(Number);
      expect(l, base).toBeGreaterThan(h);
      expect(pages, base).toBeGreaterThanOrEqual(feuilles(d));
      const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
      const parPage = texte.split('\f').slice(0, pages);
      expect(parPage.map((p, i) => (p.trim() ? 0 : i + 1)).filter(Boolean), `${base} : pages vides`).toEqual([]);
      // Each sheet starts on its own page.
      for (const e of d.c.eleves) expect(parPage.filter((p) => p.includes(e.nom)), `${base} : ${e.nom}`).toHaveLength(1);
      // One line per image drawn, plus one per alpha mask (type "smask").
      const images = execFileSync('pdfimages', ['-list', chemin], { encoding: 'utf8' }).trim().split('\n').slice(2).filter((l) => l.trim().split(/\s+/)[2] === 'image');
      expect(images, base).toHaveLength(jauges(d));
    }
  }, 120_000);
});
