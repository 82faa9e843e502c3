// Contrast of every text/background pair and every boundary the style sheets draw, computed from
// the shared token sheet in both appearances with the WCAG 2.1 formula; and the tokens defined in
// that one sheet only.
import { describe, expect, it } from 'vitest';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const racine = fileURLToPath(new URL('../../', import.meta.url));
const JETONS = readFileSync(`${racine}assets/jetons.css`, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');

/** The custom properties of the first `:root` block found after `depuis` in the sheet. */
function blocRacine(depuis: number): Record<string, string> {
  const debut = JETONS.indexOf(':root {', depuis);
  const fin = JETONS.indexOf('}', debut);
  const valeurs: Record<string, string> = {};
  for (const [, nom, valeur] of JETONS.slice(debut, fin).matchAll(/(--[a-z0-9-]+)\s*:\s*([^;]+);/g)) valeurs[nom!] = valeur!.trim();
  return valeurs;
}

const CLAIR = blocRacine(0);
const SOMBRE = { ...CLAIR, ...blocRacine(JETONS.indexOf('@media (prefers-color-scheme: dark)')) };
const APPARENCES = { clair: CLAIR, sombre: SOMBRE } as const;

type Rvb = [number, number, number];

/** A token's colour: hex, another token, or `color-mix(in srgb, a p%, b)` as the browser mixes it. */
function couleur(texte: string, jetons: Record<string, string>): Rvb {
  texte = texte.trim();
  const v = /^var\((--[a-z0-9-]+)\)$/.exec(texte);
  if (v) {
    const valeur = jetons[v[1]!];
    if (!valeur) throw new Error(`jeton absent : ${v[1]}`);
    return couleur(valeur, jetons);
  }
  const h = /^#([0-9a-f]{6})$/i.exec(texte);
  if (h) return [0, 2, 4].map((i) => parseInt(h[1]!.slice(i, i + 2), 16)) as Rvb;
  const m = /^color-mix\(in srgb,\s*(.+?)\s+(\d+(?:\.\d+)?)%,\s*(.+)\)$/.exec(texte);
  if (m) {
    const [a, p, b] = [couleur(m[1]!, jetons), Number(m[2]) / 100, couleur(m[3]!, jetons)];
    return a.map((x, i) => x * p + b[i]! * (1 - p)) as Rvb;
  }
  throw new Error(`couleur illisible : ${texte}`);
}

function luminance([r, g, b]: Rvb): number {
  const canal = (c: number) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * canal(r) + 0.7152 * canal(g) + 0.0722 * canal(b);
}

function contraste(a: Rvb, b: Rvb): number {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x! + 0.05) / (y! + 0.05);
}

const NORMAL = 4.5;
const GRAND = 3; // large text (18.66 px bold, 24 px) and boundaries of controls

/** What is drawn on what, and where. */
const PAIRES: [premier: string, fond: string, seuil: number, ou: string][] = [
  ['var(--ink)', 'var(--paper)', NORMAL, 'page text, toasts'],
  ['var(--ink)', 'var(--surface)', NORMAL, 'panels, cards, dialogs, header'],
  ['var(--ink)', 'var(--surface-2)', NORMAL, 'secondary surfaces, sticky table heads'],
  ['var(--ink)', 'var(--accent-soft)', NORMAL, 'selected rows and steps'],
  ['var(--ink)', 'var(--signal-soft)', NORMAL, 'warnings, statuses to do, pill "modifier"'],
  ['var(--ink)', 'color-mix(in srgb, var(--danger) 12%, var(--surface))', NORMAL, 'start-up failure'],
  ['var(--paper)', 'var(--ink)', NORMAL, 'drag ghost'],
  ['var(--muted)', 'var(--paper)', NORMAL, 'secondary text on the page'],
  ['var(--muted)', 'var(--surface)', NORMAL, 'secondary text, ghost buttons, tabs'],
  ['var(--muted)', 'var(--surface-2)', NORMAL, 'tabs on the tab bar track'],
  ['var(--accent)', 'var(--surface)', NORMAL, 'links, states done'],
  ['var(--accent)', 'var(--paper)', NORMAL, 'links on the page'],
  ['var(--accent)', 'var(--surface-2)', NORMAL, 'links on secondary surfaces'],
  ['var(--accent)', 'var(--accent-soft)', NORMAL, 'selected sub-tab, phone tab, chips, pills'],
  ['var(--sur-accent)', 'var(--accent)', NORMAL, 'primary buttons, selected tab'],
  ['var(--sur-danger)', 'var(--danger)', NORMAL, 'save-failure banner, destructive buttons'],
  ['var(--danger)', 'var(--surface)', NORMAL, 'error messages'],
  ['var(--danger)', 'var(--paper)', NORMAL, 'error messages on the page'],
  ['var(--signal)', 'var(--surface)', NORMAL, 'exchange warnings'],
  ['var(--bord-champ)', 'var(--surface)', GRAND, 'field and chip boundaries'],
  ['var(--bord-champ)', 'var(--surface-2)', GRAND, 'fields on secondary surfaces'],
  ['var(--bord-champ)', 'var(--paper)', GRAND, 'fields on the page'],
  ['var(--accent)', 'var(--surface)', GRAND, 'focus ring, selected chip boundary'],
  ['var(--accent)', 'var(--paper)', GRAND, 'focus ring on the page'],
];

describe('contrasts from the token sheet', () => {
  for (const [apparence, jetons] of Object.entries(APPARENCES)) {
    it(`every pair reaches its threshold in the ${apparence === 'clair' ? 'light' : 'dark'} appearance`, () => {
      const manques = PAIRES.flatMap(([a, b, seuil, ou]) => {
        const r = contraste(couleur(a, jetons), couleur(b, jetons));
        return r >= seuil ? [] : [`${a} sur ${b} (${ou}) : ${r.toFixed(2)} < ${seuil}`];
      });
      expect(manques).toEqual([]);
    });
  }

  it('keeps the values of the tokens, and reads the known weak pair', () => {
    expect([CLAIR['--accent'], SOMBRE['--accent'], CLAIR['--danger'], SOMBRE['--danger']]).toEqual(['#1f4d8f', '#7fa9e6', '#b4432c', '#e8795f']);
    // White on the dark accent is why text on the fills has tokens of its own.
    expect(contraste([255, 255, 255], couleur('var(--accent)', SOMBRE))).toBeLessThan(NORMAL);
  });

  it('computes the WCAG ratio on known values', () => {
    expect(contraste([0, 0, 0], [255, 255, 255])).toBeCloseTo(21, 5);
    expect(contraste([0x77, 0x77, 0x77], [255, 255, 255])).toBeCloseTo(4.48, 2);
    expect(couleur('color-mix(in srgb, #000000 25%, #ffffff)', {})).toEqual([191.25, 191.25, 191.25]);
  });
});

describe('one token sheet', () => {
  it('no other style sheet defines a colour token', () => {
    const feuilles = [
      ...readdirSync(`${racine}assets`).map((f) => `assets/${f}`),
      ...readdirSync(`${racine}espace`).map((f) => `espace/${f}`),
    ].filter((f) => f.endsWith('.css') && f !== 'assets/jetons.css');
    const noms = Object.keys(SOMBRE).filter((n) => n !== '--largeur');
    const redefinis = feuilles.flatMap((f) => {
      const texte = readFileSync(`${racine}${f}`, 'utf8');
      return noms.filter((n) => new RegExp(`${n}\\s*:`).test(texte)).map((n) => `${f} ${n}`);
    });
    expect(redefinis).toEqual([]);
    expect(feuilles.filter((f) => /@import '[./]*(assets\/)?jetons\.css'/.test(readFileSync(`${racine}${f}`, 'utf8')))).toEqual([
      'assets/style.css',
      'espace/application.css',
    ]);
  });
});
