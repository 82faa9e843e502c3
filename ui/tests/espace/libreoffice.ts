// One LibreOffice run for every exported document the document tests check (spreadsheets, Word and
// OpenDocument text): documents.test.ts builds them all, hands every path to `convertir` once, and
// each set of checks awaits the same batch (startup dominates: ten files in one call take a
// quarter of ten calls). The tools are checked together: without them the checks are skipped,
// except under CI=true where their absence fails.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const SCHEMAS = process.env.ZELMO_SCHEMAS_ODF ?? '/work/shared/donnees/odf';
export const PYTHON = '/usr/bin/python3';

function present(cmd: string, args: string[]): boolean {
  return spawnSync(cmd, args, { stdio: 'ignore' }).status === 0;
}
export const manquants = [
  ['soffice', present('soffice', ['--version'])],
  ['xmllint', present('xmllint', ['--version'])],
  ['pdftotext', present('pdftotext', ['-v'])],
  ['python3-openpyxl/docx/odf', present(PYTHON, ['-c', 'import openpyxl, docx, odf'])],
  ['schémas ODF', existsSync(join(SCHEMAS, 'odf1.2-schema.rng')) && existsSync(join(SCHEMAS, 'odf1.3-schema.rng'))],
].filter(([, ok]) => !ok).map(([nom]) => nom as string);
export const sauter = manquants.length > 0 && process.env.CI !== 'true';

/** The batch: where its PDFs land (named after each input's base name) and soffice's output once done. */
export const lot = {
  dossier: mkdtempSync(join(tmpdir(), 'zelmo-pdf-')),
  sortie: Promise.resolve(''),
};

/** Starts the one conversion of `chemins` with a private profile; `lot.sortie` settles when it ends. */
export function convertir(chemins: string[]): void {
  const profil = mkdtempSync(join(tmpdir(), 'zelmo-lo-'));
  lot.sortie = new Promise((fini) => {
    const p = spawn('timeout', ['300', 'soffice', `-env:UserInstallation=file://${profil}`, '--headless', '--norestore', '--convert-to', 'pdf', '--outdir', lot.dossier, ...chemins]);
    let sortie = '';
    p.stdout.on('data', (x) => (sortie += x));
    p.stderr.on('data', (x) => (sortie += x));
    p.on('close', () => {
      rmSync(profil, { recursive: true, force: true });
      fini(sortie);
    });
  });
}
