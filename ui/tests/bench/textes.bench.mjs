// Benchmark of the text documents: a 35-student, 12-line restitution in .docx and in .odt, our whole
// build (the sheet made current, its content read, every sheet's markup, the gauge images drawn and
// encoded, the package zipped) against the floor of JSZip zipping the very same parts, already made,
// with no work of ours, measured interleaved in the same run. The code is bundled as the interface
// ships it. Target: ratio at most 2 per format.
// Run: cd ui && node tests/bench/textes.bench.mjs
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const JSZip = require('jszip');
const TOURS = 11;

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-textes-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    // The gauges' zlib is bundled with the code, as in the interface's bundle.
    ssr: { noExternal: ['pako'] },
    build: {
      ssr: fileURLToPath(new URL('./textes/entree.ts', import.meta.url)),
      outDir: sortie,
      emptyOutDir: true,
      rollupOptions: { output: { entryFileNames: 'entree.mjs' } },
    },
  });
  const m = await import(pathToFileURL(join(sortie, 'entree.mjs')).href);
  const E = m.espaceBanc();
  const contenu = m.contenuBanc(E);
  if (contenu.eleves.length !== m.ELEVES || contenu.lignes.length !== m.LIGNES) throw new Error('banc mal formé');
  const formats = {
    docx: { parties: m.partiesDocx(contenu), plancher: (p) => m.zipper(p, JSZip, m.MIME_DOCX), nous: () => m.buildDocx(m.contenuBanc(E), JSZip) },
    odt: { parties: m.partiesOdt(contenu), plancher: (p) => m.zipperOdf(p, JSZip), nous: () => m.buildOdt(m.contenuBanc(E), JSZip) },
  };
  const mesure = async (f) => {
    const t0 = performance.now();
    await f();
    return performance.now() - t0;
  };
  const med = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
  const lignes = [`restitutions : ${m.ELEVES} élèves × ${m.LIGNES} lignes`];
  for (const [kind, f] of Object.entries(formats)) {
    const images = f.parties.filter(([n]) => n.endsWith('.png')).length;
    const tailles = [(await f.plancher(f.parties)).length, (await f.nous()).length];
    for (let i = 0; i < 2; i++) {
      await f.plancher(f.parties);
      await f.nous();
    }
    const tP = [];
    const tN = [];
    for (let i = 0; i < TOURS; i++) {
      if (i % 2) {
        tP.push(await mesure(() => f.plancher(f.parties)));
        tN.push(await mesure(f.nous));
      } else {
        tN.push(await mesure(f.nous));
        tP.push(await mesure(() => f.plancher(f.parties)));
      }
    }
    const tI = [];
    for (let i = 0; i < TOURS; i++) tI.push(await mesure(() => (kind === 'docx' ? m.partiesDocx(contenu) : m.partiesOdt(contenu))));
    lignes.push(
      `.${kind} plancher (JSZip des mêmes parties, ${(tailles[0] / 1024).toFixed(0)} Ko, ${images} images) : médiane ${med(tP).toFixed(1)} ms (min ${Math.min(...tP).toFixed(1)})`,
      `.${kind} export complet (${(tailles[1] / 1024).toFixed(0)} Ko) : médiane ${med(tN).toFixed(1)} ms (min ${Math.min(...tN).toFixed(1)}), dont parties et jauges ${med(tI).toFixed(1)} ms`,
      `.${kind} ratio : ${(med(tN) / med(tP)).toFixed(2)} (objectif ≤ 2)`,
    );
  }
  console.log(lignes.join('\n'));
} finally {
  await rm(sortie, { recursive: true, force: true });
}
