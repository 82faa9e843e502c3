// Benchmark of loading the example ("Charger un exemple") on a fresh workspace: the whole
// computation up to the entries written (default framework, four mentions, sixteen promotions,
// the sheets with their results, the removal snapshot), against the floor of JSON.parse of the
// entries it writes, measured in the same run. The code is bundled as the interface ships it
// (the test runner's module wrappers would slow every call). Target: ratio at most 3.
// Run: cd ui && node tests/bench/exemple.bench.mjs
import { build } from 'vite';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const AUJOURDHUI = '2026-12-16';
const TOURS = 21;

const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-exemple-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      ssr: fileURLToPath(new URL('./exemple/entree.ts', import.meta.url)),
      outDir: sortie,
      emptyOutDir: true,
      rollupOptions: { output: { entryFileNames: 'entree.mjs' } },
    },
  });
  const { chargerEspace, persistData, loadDemo } = await import(pathToFileURL(join(sortie, 'entree.mjs')).href);

  /** A fresh workspace, as the first start leaves it. */
  const frais = () => {
    const entrees = new Map();
    const E = chargerEspace({
      getItem: (c) => entrees.get(c) ?? null,
      setItem: (c, v) => void entrees.set(c, v),
      removeItem: (c) => void entrees.delete(c),
    });
    persistData(E);
    return { E, entrees };
  };
  const { E: E0, entrees: e0 } = frais();
  loadDemo(E0, AUJOURDHUI);
  const ecrites = [...e0.values()];
  const octets = ecrites.reduce((n, t) => n + t.length, 0);
  const plancher = () => ecrites.map((t) => JSON.parse(t));

  const mesure = (f) => {
    const t0 = performance.now();
    f();
    return performance.now() - t0;
  };
  for (let i = 0; i < 3; i++) {
    plancher();
    loadDemo(frais().E, AUJOURDHUI);
  }
  const tP = [];
  const tC = [];
  for (let i = 0; i < TOURS; i++) {
    // The fresh workspace is made beforehand: only the loading is timed.
    const { E } = frais();
    tP.push(mesure(plancher));
    tC.push(mesure(() => loadDemo(E, AUJOURDHUI)));
  }
  const med = (l) => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)];
  console.log(
    [
      `exemple : ${E0.fiches.length} évaluations, ${E0.promos.length} promotions, ${(octets / 1e6).toFixed(2)} Mo d'entrées écrites`,
      `plancher JSON.parse des entrées écrites : médiane ${med(tP).toFixed(1)} ms (min ${Math.min(...tP).toFixed(1)})`,
      `chargement de l'exemple, espace neuf : médiane ${med(tC).toFixed(1)} ms (min ${Math.min(...tC).toFixed(1)})`,
      `ratio : ${(med(tC) / med(tP)).toFixed(2)} (objectif ≤ 3)`,
    ].join('\n'),
  );
} finally {
  await rm(sortie, { recursive: true, force: true });
}
