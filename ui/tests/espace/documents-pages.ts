// The text documents' pages as LibreOffice prints them (the batch shared with the other document
// checks, see libreoffice.ts): one landscape page per student for the example's restitutions and
// for a twelve-line sheet with observations of usual length; more pages for very long
// observations, each line still whole on one page. Registered by documents.test.ts, which builds
// the files with `preparerPages` first.
import { afterAll, describe, expect, it, vi } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from 'jszip';
import { buildDocx } from '../../espace/documents/docx';
import { buildOdt } from '../../espace/documents/odt';
import { avecFicheExportee, contenuDocument, type ContenuDocument } from '../../espace/modele/export';
import { loadDemo } from '../../espace/modele/exemple/chargement';
import { contenuDouzeLignes } from './export-fixtures';
import { espace } from './outils';
import { lot, sauter } from './libreoffice';

/** About 900 characters, between two words that name the student and the line. */
const LONGUE = 'Démarche claire et bien documentée ; les recherches graphiques gagneraient à être plus variées avant le choix final. '.repeat(8);
const ouverture = (i: number, j: number) => `ouv${i}x${j}`;
const cloture = (i: number, j: number) => `clo${i}x${j}`;

interface Cas { nom: string; c: ContenuDocument; unePage: boolean; marques: boolean }
interface Doc extends Cas { kind: 'docx' | 'odt' }

const dossier = mkdtempSync(join(tmpdir(), 'zelmo-pages-'));
const docs: Doc[] = [];
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

/** Builds the documents whose pages are counted; returns their paths for the shared batch. */
export async function preparerPages(): Promise<string[]> {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 9, 14, 10));
  const ex = espace({});
  loadDemo(ex.E, '2025-10-14');
  const cas: Cas[] = [
    { nom: 'pages-exemple', c: avecFicheExportee(ex.E, ex.E.fiches[0]!, () => contenuDocument(ex.E, true)), unePage: true, marques: false },
    { nom: 'pages-douze-lignes', c: contenuDouzeLignes(), unePage: true, marques: false },
    { nom: 'pages-observations-longues', c: contenuDouzeLignes((i, j) => `${ouverture(i, j)} ${LONGUE}${cloture(i, j)}`), unePage: false, marques: true },
  ];
  vi.useRealTimers();
  for (const d of cas) {
    for (const kind of ['docx', 'odt'] as const) {
      writeFileSync(join(dossier, `${d.nom}-${kind}.${kind}`), kind === 'docx' ? await buildDocx(d.c, JSZip) : await buildOdt(d.c, JSZip));
      docs.push({ ...d, kind });
    }
  }
  return docs.map((d) => join(dossier, `${d.nom}-${d.kind}.${d.kind}`));
}

describe.skipIf(sauter)('text documents: pages as LibreOffice prints them', () => {
  it('one page per student up to twelve lines of usual length; longer content flows on, no line split', async () => {
    const sortie = await lot.sortie;
    const pdfs = readdirSync(lot.dossier);
    expect(docs.map((d) => d.nom)).toEqual(expect.arrayContaining(['pages-exemple', 'pages-douze-lignes', 'pages-observations-longues']));
    for (const d of docs) {
      const base = `${d.nom}-${d.kind}.pdf`;
      expect(pdfs, `${base} absent\n${sortie}`).toContain(base);
      const chemin = join(lot.dossier, base);
      const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }))?.[1]);
      const parPage = execFileSync('pdftotext', [chemin, '-'], { encoding: 'utf8' }).split('\f').slice(0, pages);
      expect(d.c.eleves.length, base).toBeGreaterThan(1);
      if (d.unePage) expect(pages, base).toBe(d.c.eleves.length);
      else expect(pages, base).toBeGreaterThan(d.c.eleves.length);
      for (const e of d.c.eleves) expect(parPage.filter((p) => p.includes(e.nom)), `${base} : ${e.nom}`).toHaveLength(1);
      if (!d.marques) continue;
      // Each line's observation starts and ends on the same page.
      const page = (mot: string) => parPage.findIndex((p) => p.split(/\s+/).includes(mot));
      const coupees = d.c.eleves.flatMap((_, i) => d.c.lignes.map((__, j) => ({ ligne: `${i}x${j}`, pages: [page(ouverture(i, j)), page(cloture(i, j))] })))
        .filter(({ pages: [a, b] }) => a! < 0 || a !== b);
      expect(coupees, `${base} : lignes coupées`).toEqual([]);
    }
  }, 120_000);
});
