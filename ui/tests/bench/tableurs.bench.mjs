// Benchmark of the spreadsheet export: a 35-student, 12-line restitution in .xlsx and in .ods, our
// whole build (the sheet made current, its content read, the three worksheets with merges, widths
// and heights, the library's write, and for .ods the package written again with mimetype first)
// against the floor of the spreadsheet library writing the same cell values with no work of ours
// (aoa_to_sheet of each worksheet's rows, then write in the same format), measured interleaved in
// the same run. The code is bundled as the interface ships it. Target: ratio at most 2 per format.
// Run: cd ui && node tests/bench/tableurs.bench.mjs
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const XLSX = require('xlsx');
const JSZip = require('jszip');
const TOURS = 31;
const FEUILLES = ['Évaluation', 'Grille classe', 'Compétences'];

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-tableurs-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      ssr: fileURLToPath(new URL('./tableurs/entree.ts', import.meta.url)),
      outDir: sortie,
      emptyOutDir: true,
      rollupOptions: { output: { entryFileNames: 'entree.mjs' } },
    },
  });
  const { espaceBanc, contenuBanc, valeursBanc, buildXlsx, ELEVES, LIGNES } = await import(pathToFileURL(join(sortie, 'entree.mjs')).href);
  const E = espaceBanc();
  const { contenu, feuilles } = valeursBanc(E);
  if (contenu.eleves.length !== ELEVES || contenu.lignes.length !== LIGNES) throw new Error(`banc mal formé : ${contenu.eleves.length} élèves, ${contenu.lignes.length} lignes`);
  const libs = { XLSX, JSZip };

  const plancher = (kind) => {
    const wb = XLSX.utils.book_new();
    feuilles.forEach((l, i) => XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(l), FEUILLES[i]));
    return new Uint8Array(XLSX.write(wb, { bookType: kind, type: 'array', compression: true }));
  };
  const nous = (kind) => buildXlsx(kind, contenuBanc(E), libs);

  const mesure = async (f) => {
    const t0 = performance.now();
    await f();
    return performance.now() - t0;
  };
  const med = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
  const lignes = [`restitutions : ${ELEVES} élèves × ${LIGNES} lignes, trois feuilles`];
  for (const kind of ['xlsx', 'ods']) {
    const tailles = [plancher(kind).length, (await nous(kind)).length];
    for (let i = 0; i < 5; i++) {
      plancher(kind);
      await nous(kind);
    }
    const tP = [];
    const tN = [];
    for (let i = 0; i < TOURS; i++) {
      // Alternate which goes first, so that neither always meets a collector left by the other.
      if (i % 2) {
        tP.push(await mesure(() => plancher(kind)));
        tN.push(await mesure(() => nous(kind)));
      } else {
        tN.push(await mesure(() => nous(kind)));
        tP.push(await mesure(() => plancher(kind)));
      }
    }
    const tC = [];
    for (let i = 0; i < TOURS; i++) tC.push(await mesure(() => contenuBanc(E)));
    const ratio = med(tN) / med(tP);
    lignes.push(
      `.${kind} plancher (aoa_to_sheet + write des mêmes valeurs, ${(tailles[0] / 1024).toFixed(0)} Ko) : médiane ${med(tP).toFixed(1)} ms (min ${Math.min(...tP).toFixed(1)})`,
      `.${kind} export complet (${(tailles[1] / 1024).toFixed(0)} Ko) : médiane ${med(tN).toFixed(1)} ms (min ${Math.min(...tN).toFixed(1)}), dont lecture de la fiche ${med(tC).toFixed(1)} ms`,
      `.${kind} ratio : ${ratio.toFixed(2)} (objectif ≤ 2)`,
    );
  }
  console.log(lignes.join('\n'));
} finally {
  await rm(sortie, { recursive: true, force: true });
}
