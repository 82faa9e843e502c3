// Build settings shared by the two bundles: the identity from config/zelmo.json, exposed to the
// code as constants, and the font filter.
import type { Plugin } from 'vite';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const configuration = JSON.parse(
  readFileSync(fileURLToPath(new URL('../config/zelmo.json', import.meta.url)), 'utf8'),
);

export const constantes = {
  __ZELMO_CONFIGURATION__: JSON.stringify(configuration),
};

// The subsets the program ships for each font family; fontsource packages carry a few more.
const sousEnsembles: Record<string, string[]> = {
  'bricolage-grotesque': ['latin', 'latin-ext', 'vietnamese'],
  'ibm-plex-mono': ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext', 'vietnamese'],
  'public-sans': ['latin', 'latin-ext', 'vietnamese'],
};

export function filtrerPolices(): Plugin {
  return {
    name: 'zelmo-filtrer-polices',
    enforce: 'pre',
    transform(code, id) {
      const m = /@fontsource\/([a-z-]+)\/[^/]+\.css$/.exec(id.split('?')[0] ?? '');
      if (!m) return null;
      const famille = m[1]!;
      const gardes = sousEnsembles[famille];
      if (!gardes) return null;
      const blocs = code.split(/(?=\/\* )/);
      return blocs
        .filter((bloc) => {
          const nom = /\/\* ([a-z0-9-]+) \*\//.exec(bloc)?.[1];
          if (!nom) return true;
          const sousEnsemble = nom.slice(famille.length + 1).replace(/-\d{3}-(normal|italic)$/, '');
          return gardes.includes(sousEnsemble);
        })
        .join('');
    },
  };
}
