// Builds the interface into one folder: index.html and the boot bundle's hashed files under
// assets/ (from demarrage/main.ts), then the workspace as one ordinary script under heritage/
// (from espace/application.ts), the path the boot loads it from.
import { build } from 'vite';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = fileURLToPath(new URL('..', import.meta.url));
const sortie = resolve(process.argv[2] ?? resolve(racine, '../build/interface'));

await build({ root: racine, logLevel: 'warn', build: { outDir: sortie, emptyOutDir: true } });
await build({
  root: racine,
  logLevel: 'warn',
  configFile: resolve(racine, 'vite.config.ts'),
  build: {
    outDir: resolve(sortie, 'heritage'),
    emptyOutDir: false,
    copyPublicDir: false,
    lib: {
      entry: resolve(racine, 'espace/application.ts'),
      formats: ['iife'],
      name: 'zelmoHeritage',
      fileName: () => 'application.js',
      cssFileName: 'application',
    },
  },
});
