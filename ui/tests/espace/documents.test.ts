// @vitest-environment jsdom
// Every exported document checked by other programs, with ONE LibreOffice batch: the spreadsheet
// and text document checks (documents-tableur.ts, documents-texte.ts, documents-pages.ts) register
// their tests on import; here all their files are built first, then converted together in the
// background while the package, schema and reader layers run.
import { afterAll, beforeAll, expect } from 'vitest';
import { rmSync } from 'node:fs';
import { preparerPages } from './documents-pages';
import { preparerTableurs } from './documents-tableur';
import { preparerTextes } from './documents-texte';
import { convertir, lot, manquants, sauter } from './libreoffice';

beforeAll(async () => {
  if (sauter) return;
  expect(manquants, `outils absents : ${manquants.join(', ')}`).toEqual([]);
  convertir([...(await preparerTableurs()), ...(await preparerTextes()), ...(await preparerPages())]);
}, 120_000);
afterAll(async () => {
  await lot.sortie;
  rmSync(lot.dossier, { recursive: true, force: true });
});
