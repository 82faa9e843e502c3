// The gauge images: the PNG read back pixel by pixel (size, level colours, separators, outline,
// transparency outside the pill) and the image set sharing one image per value and width.
import { describe, expect, it } from 'vitest';
import { inflateSync } from 'node:zlib';
import { AtelierJauges, couleurJauge, gaugePng, JeuJauges } from '../../espace/documents/jauge-png';

/** Decodes the PNGs this module writes (8-bit RGBA or palette with transparencies; filters None and Up). */
function lirePng(png: Uint8Array): { largeur: number; hauteur: number; type: number; pixel: (x: number, y: number) => string } {
  expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const v = new DataView(png.buffer, png.byteOffset, png.byteLength);
  let o = 8;
  let largeur = 0, hauteur = 0, type = 0;
  let plte: Uint8Array = new Uint8Array(0);
  let trns: Uint8Array = new Uint8Array(0);
  const idat: Uint8Array[] = [];
  const types: string[] = [];
  while (o < png.length) {
    const n = v.getUint32(o);
    const nom = String.fromCharCode(...png.subarray(o + 4, o + 8));
    types.push(nom);
    const d = png.subarray(o + 8, o + 8 + n);
    if (nom === 'IHDR') {
      largeur = v.getUint32(o + 8);
      hauteur = v.getUint32(o + 12);
      type = d[9]!;
      expect([d[8], d[10], d[11], d[12]]).toEqual([8, 0, 0, 0]);
    }
    if (nom === 'PLTE') plte = d;
    if (nom === 'tRNS') trns = d;
    if (nom === 'IDAT') idat.push(d);
    o += 12 + n;
  }
  expect(types).toEqual(type === 3 ? ['IHDR', 'PLTE', 'tRNS', 'IDAT', 'IEND'] : ['IHDR', 'IDAT', 'IEND']);
  const brut = inflateSync(Buffer.concat(idat));
  const bpp = type === 3 ? 1 : 4;
  const ligne = largeur * bpp;
  const data = new Uint8Array(ligne * hauteur);
  for (let y = 0; y < hauteur; y++) {
    const f = brut[y * (ligne + 1)]!;
    for (let i = 0; i < ligne; i++) {
      const x = brut[y * (ligne + 1) + 1 + i]!;
      data[y * ligne + i] = f === 2 && y > 0 ? (x + data[(y - 1) * ligne + i]!) & 0xff : x;
    }
  }
  const hex = (n: number) => n.toString(16).padStart(2, '0').toUpperCase();
  return {
    largeur,
    hauteur,
    type,
    // Logical coordinates (three device pixels each): "#RRGGBBAA".
    pixel: (x, y) => {
      const i = Math.floor(y * 3) * largeur + Math.floor(x * 3);
      const c = type === 3 ? [...plte.subarray(data[i]! * 3, data[i]! * 3 + 3), trns[data[i]!] ?? 255] : [...data.subarray(i * 4, i * 4 + 4)];
      return `#${c.map(hex).join('')}`;
    },
  };
}

// The default level column: 3750 twips, a gauge of 3550, 444 × 35 logical pixels.
const W = 444, H = 35;
const milieu = H / 2;
// Inner bounds of four levels (15, 50, 85 %) on the track.
const separateur = (tp: number) => 0.75 + ((W - 1.5) * tp) / 100;

describe('gauge image', () => {
  it('is three times its logical size, transparent outside the pill, outlined in grey', () => {
    const img = lirePng(gaugePng(undefined, W, H, 4));
    expect([img.largeur, img.hauteur]).toEqual([W * 3, H * 3]);
    expect(img.pixel(0, 0)).toBe('#00000000');
    expect(img.pixel(W - 0.2, H - 0.2)).toBe('#00000000');
    // The 1.2-wide outline along the top edge, centred at y = 0.75.
    expect(img.pixel(W / 2, 0.7)).toBe('#8A93A0FF');
  });

  it.each([
    // [value, level reached, colour of that level among four]
    [0, 0, '#D05F4EFF'],
    [10, 0, '#D05F4EFF'],
    [40, 1, '#D0C34EFF'],
    [70, 2, '#7BD04EFF'],
    [100, 3, '#4ED084FF'],
  ])('value %i fills in the colour of level %i', (p, _i, couleur) => {
    const img = lirePng(gaugePng(p, W, H, 4));
    expect(img.pixel(18, milieu)).toBe(couleur);
    // Filled up to the value (at least the pill's height for small values), white beyond.
    const fin = Math.max(H, ((W - 1.5) * p) / 100);
    if (fin < W - 10) expect(img.pixel(fin + 4, milieu)).toBe('#FFFFFFFF');
    if (fin > 30) expect(img.pixel(fin - 4, milieu)).toBe(couleur);
  });

  it('draws the level colours of the scale, and green for a single level', () => {
    expect([0, 1, 2, 3].map((i) => couleurJauge(i, 4))).toEqual([[0xd0, 0x5f, 0x4e], [0xd0, 0xc3, 0x4e], [0x7b, 0xd0, 0x4e], [0x4e, 0xd0, 0x84]]);
    expect(couleurJauge(0, 1)).toEqual(couleurJauge(3, 4));
    expect(lirePng(gaugePng(100, W, H, 1)).pixel(W / 2, milieu)).toBe('#4ED084FF');
  });

  it('an empty gauge is a white pill with grey separators at the inner bounds', () => {
    const img = lirePng(gaugePng(undefined, W, H, 4));
    for (const tp of [15, 50, 85]) expect(img.pixel(separateur(tp), milieu)).toBe('#C6CCD5FF');
    expect(img.pixel(W / 3, milieu)).toBe('#FFFFFFFF');
    expect(img.pixel(18, milieu)).toBe('#FFFFFFFF');
    // Separators stop 2.5 pixels from the edges.
    expect(img.pixel(separateur(50), 1.7)).toBe('#FFFFFFFF');
  });

  it('separators inside the fill are white at 85 %, grey beyond the value', () => {
    const img = lirePng(gaugePng(60, W, H, 4));
    // 85 % white over #7BD04E.
    const melange = [0x7b, 0xd0, 0x4e].map((c) => Math.round(0.85 * 255 + 0.15 * c));
    const hex = `#${melange.map((n) => n.toString(16).toUpperCase()).join('')}FF`;
    expect(img.pixel(separateur(15), milieu)).toBe(hex);
    expect(img.pixel(separateur(85), milieu)).toBe('#C6CCD5FF');
  });
});

describe('PNG encoding', () => {
  it('a palette while the colours fit in 256, else 8-bit RGBA, the same pixels either way', async () => {
    const { encoderPng } = await import('../../espace/documents/jauge-png');
    const rgba = new Uint8Array(20 * 20 * 4);
    for (let i = 0; i < 400; i++) rgba.set([i % 256, Math.floor(i / 256) * 40, 7, i % 3 ? 255 : 128], i * 4);
    const riche = lirePng(encoderPng(20, 20, rgba));
    expect(riche.type).toBe(6);
    const pauvre = lirePng(encoderPng(20, 20, rgba.map((b, i) => (i % 4 === 0 ? b % 50 : b))));
    expect(pauvre.type).toBe(3);
    for (const [x, y] of [[0, 0], [5.5, 3], [6.34, 6.34]] as const) {
      const i = (Math.floor(y * 3) * 20 + Math.floor(x * 3)) * 4;
      expect(riche.pixel(x, y)).toBe(`#${[...rgba.subarray(i, i + 4)].map((n) => n.toString(16).padStart(2, '0').toUpperCase()).join('')}`);
      expect(pauvre.pixel(x, y)).toBe(`#${[rgba[i]! % 50, ...rgba.subarray(i + 1, i + 4)].map((n) => n.toString(16).padStart(2, '0').toUpperCase()).join('')}`);
    }
  });
});

describe('gauge image set', () => {
  it('encoded from its columns, a gauge has every pixel of its full bitmap encoded as such', async () => {
    const { encoderPng, pixelsJauge } = await import('../../espace/documents/jauge-png');
    for (const [p, n] of [[undefined, 4], [0, 4], [47.5, 4], [100, 4], [30, 5]] as const) {
      const { largeur, hauteur, rgba } = pixelsJauge(p, W, H, n);
      const direct = lirePng(gaugePng(p, W, H, n));
      const complet = lirePng(encoderPng(largeur, hauteur, rgba));
      let differents = 0;
      for (let py = 0; py < hauteur; py++) {
        for (let px = 0; px < largeur; px++) if (direct.pixel((px + 0.5) / 3, (py + 0.5) / 3) !== complet.pixel((px + 0.5) / 3, (py + 0.5) / 3)) differents++;
      }
      expect(differents, String(p)).toBe(0);
    }
  });
  it('columns shared between the gauges of a document draw the same pixels as a gauge drawn alone', () => {
    const atelier = new AtelierJauges();
    for (const p of [undefined, 0, 12, 15, 47.5, 50, 84, 85, 100]) {
      expect(Buffer.from(gaugePng(p, W, H, 4, atelier)).equals(Buffer.from(gaugePng(p, W, H, 4))), String(p)).toBe(true);
    }
    expect(Buffer.from(gaugePng(30, 250, 35, 5, atelier)).equals(Buffer.from(gaugePng(30, 250, 35, 5)))).toBe(true);
  });

  it('draws one image per value and width, numbered in creation order', () => {
    const jeu = new JeuJauges(4);
    const a = jeu.image(40, 3550);
    expect(jeu.image(40, 3550)).toBe(a);
    const b = jeu.image(undefined, 3550);
    const c = jeu.image(40, 2000);
    expect([a, b, c].map((i) => [i.rid, i.fichier])).toEqual([['rIdG1', 'g1.png'], ['rIdG2', 'g2.png'], ['rIdG3', 'g3.png']]);
    expect(jeu.images).toEqual([a, b, c]);
    // 2000 twips: 250 × 35 logical pixels, drawn at three times.
    const img = lirePng(c.octets);
    expect([img.largeur, img.hauteur]).toEqual([750, 105]);
  });
});
