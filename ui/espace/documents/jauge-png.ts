// The gauge images of the text documents (.docx, .odt): a pill-shaped track, filled from the left to
// the percentage in the colour of the level reached, with separators at the inner level bounds.
// Drawn without any canvas (the documents are built away from the page's drawing surface): each
// shape is a distance field sampled at the pixel centres, with one device pixel of anti-aliasing,
// composited like a canvas does, and encoded as PNG: a palette, rows filtered "Up", the zlib stream
// written from the rows' runs (pako for a bitmap of more than 256 colours).
import { deflate } from 'pako';
import { pctBounds, pctLvl } from '../modele/resultats';
import { Plages } from './deflate-plages';

/** The bitmap is three times the logical size. */
export const ECHELLE_JAUGE = 3;
/** The gauge's printed height, in twips (14 pt). */
export const HAUTEUR_JAUGE = 280;

type Rgb = readonly [number, number, number];

/** Hue of level i of n as the gauge paints it: 8° to 145°, rounded; 145° for a single level. */
export function teinteJauge(i: number, n: number): number {
  return n <= 1 ? 145 : Math.round(8 + (137 * i) / (n - 1));
}

/** Standard HSL to RGB, channels rounded. */
export function hslRgb(h: number, s: number, l: number): Rgb {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const hp = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((hp % 2) - 1));
  const [r, g, b] = hp < 1 ? [c, x, 0] : hp < 2 ? [x, c, 0] : hp < 3 ? [0, c, x] : hp < 4 ? [0, x, c] : hp < 5 ? [x, 0, c] : [c, 0, x];
  const m = l - c / 2;
  return [Math.round((r + m) * 255), Math.round((g + m) * 255), Math.round((b + m) * 255)];
}

/** The fill colour of level i of n (saturation 58 %, lightness 56 %). */
export function couleurJauge(i: number, n: number): Rgb {
  return hslRgb(teinteJauge(i, n), 0.58, 0.56);
}

const BLANC: Rgb = [255, 255, 255];
const GRIS_SEPARATEUR: Rgb = [0xc6, 0xcc, 0xd5];
const GRIS_CONTOUR: Rgb = [0x8a, 0x93, 0xa0];

/**
 * Signed distance to a rounded rectangle of corner radius r (negative inside), from the point's
 * offsets past the straight edges along each axis: qx = |x − centre x| − w/2 + r, and qy alike.
 */
function distanceArrondi(qx: number, qy: number, r: number): number {
  // The length of (max(qx, 0), max(qy, 0)): hypot only when both count (it gives the other exactly).
  const l = qx > 0 ? (qy > 0 ? Math.hypot(qx, qy) : qx) : Math.max(qy, 0);
  return l + Math.min(Math.max(qx, qy), 0) - r;
}

/**
 * The same distance where it lies within `seuil` of the edge; farther, only its side matters (what
 * is drawn from it is then fully in or out), and ±2·seuil is returned without the square root.
 */
function distanceProche(qx: number, qy: number, r: number, seuil: number): number {
  if (qx > 0 && qy > 0) {
    const s = qx * qx + qy * qy;
    const dedans = r - seuil;
    if (dedans > 0 && s < dedans * dedans * (1 - 1e-9)) return -2 * seuil;
    const dehors = r + seuil;
    if (s > dehors * dehors * (1 + 1e-9)) return 2 * seuil;
  }
  return distanceArrondi(qx, qy, r);
}

/** Length of [a, b] ∩ [c, d]. */
function recouvrement(a: number, b: number, c: number, d: number): number {
  return Math.max(0, Math.min(b, d) - Math.max(a, c));
}

/**
 * A drawn column: where its RGBA pixels start in the shared pixel store, and where its colour
 * changes going down, as pairs (row, colour id).
 */
interface Colonne {
  debut: number;
  changements: number[];
}

/**
 * The columns of one size and fill colour. Those clear of the separators are found by two numbers,
 * their offsets to the track's ends and to the fill's end (−1 beyond it), to the millionth of a
 * pixel (the same offset met in another gauge may differ in its last bits); those across a
 * separator, fewer, by a key string of all their offsets.
 */
interface Famille {
  simples: Map<number, Map<number, Colonne>>;
  separees: Map<string, Colonne>;
  /** Across the fill's rounded end: the column without the fill, and the fully filled one. */
  vide?: Colonne;
  plein?: Colonne;
}

/**
 * What the gauges of one document share: the columns already drawn, by what they depend on (a
 * column depends on x only through the distances to the rounded ends and the separators' coverage,
 * so the long straight stretches, and the left end of every gauge of one size and colour, are drawn
 * once), and the colours met, numbered.
 */
export class AtelierJauges {
  /** By size and fill colour, the columns by their offsets to the rounded ends and separators. */
  private readonly colonnes = new Map<string, Famille>();
  private readonly ids = new Map<number, number>();
  /** RGBA of each colour id. */
  readonly couleurs: number[] = [];
  /**
   * The pixels of every column, one store (small typed arrays each cost a buffer of their own);
   * it grows by doubling, so hold offsets into it, not views.
   */
  pixels = new Uint32Array(1 << 17);
  private utilises = 0;
  /** Scratch output of the zlib writer, reused from one gauge to the next. */
  tampon = new Uint8Array(1 << 14);
  /** By height in logical pixels, each row's vertical offset and separator coverage. */
  readonly verticales = new Map<number, { qy: Float64Array; couvV: Float64Array }>();
  /** Scratch of one gauge's columns (which may differ from the previous) and filtered rows. */
  actifs = new Uint8Array(1 << 12);
  nonNuls = new Int32Array(1 << 14);
  lignes = new Int32Array(1 << 14);

  /** Room for n more pixels: their offset in `pixels`. */
  reserver(n: number): number {
    if (this.utilises + n > this.pixels.length) {
      const plus = new Uint32Array(Math.max(this.pixels.length * 2, this.utilises + n));
      plus.set(this.pixels.subarray(0, this.utilises));
      this.pixels = plus;
    }
    const debut = this.utilises;
    this.utilises += n;
    return debut;
  }

  famille(cle: string): Famille {
    let f = this.colonnes.get(cle);
    if (!f) this.colonnes.set(cle, (f = { simples: new Map(), separees: new Map() }));
    return f;
  }

  idCouleur(rgba: number): number {
    let id = this.ids.get(rgba);
    if (id === undefined) {
      id = this.couleurs.length;
      this.ids.set(rgba, id);
      this.couleurs.push(rgba);
    }
    return id;
  }
}

/** The full bitmap of columns, row by row. */
function bitmap(largeur: number, hauteur: number, parColonne: readonly Colonne[], atelier: AtelierJauges): Uint8Array {
  const rgba = new Uint8Array(largeur * hauteur * 4);
  const rgba32 = new Uint32Array(rgba.buffer);
  const pixels = atelier.pixels;
  for (let px = 0; px < largeur; px++) {
    const d = parColonne[px]!.debut;
    for (let py = 0, o = px; py < hauteur; py++, o += largeur) rgba32[o] = pixels[d + py]!;
  }
  return rgba;
}

/**
 * The RGBA pixels (straight alpha) of a gauge of logical size wpx × hpx for value p (0..100, or
 * undefined for an empty gauge) on a scale of n levels, at three times that size.
 */
export function pixelsJauge(
  p: number | undefined, wpx: number, hpx: number, n: number, atelier = new AtelierJauges(),
): { largeur: number; hauteur: number; rgba: Uint8Array } {
  const { largeur, hauteur, parColonne } = colonnesJauge(p, wpx, hpx, n, atelier);
  return { largeur, hauteur, rgba: bitmap(largeur, hauteur, parColonne, atelier) };
}

/** The gauge as its columns of RGBA pixels, left to right (the same column object where columns match). */
function colonnesJauge(
  p: number | undefined, wpx: number, hpx: number, n: number, atelier: AtelierJauges,
): { largeur: number; hauteur: number; parColonne: Colonne[] } {
  const k = ECHELLE_JAUGE;
  const largeur = Math.round(wpx * k);
  const hauteur = Math.round(hpx * k);
  const tw = wpx - 1.5;
  const th = hpx - 1.5;
  const r = hpx / 2 - 0.75;
  const avecValeur = p !== undefined && Number.isFinite(p);
  const remplissage = !avecValeur ? 0 : p === 0 ? Math.max(hpx, 7) : Math.max(hpx, (tw * p) / 100);
  const niveau = avecValeur ? couleurJauge(pctLvl(p, n), n) : BLANC;
  const separateurs = pctBounds(n).slice(1, -1).map((tp) => ({
    x: 0.75 + (tw * tp) / 100,
    couleur: avecValeur && p > tp ? BLANC : GRIS_SEPARATEUR,
    alpha: avecValeur && p > tp ? 0.85 : 1,
  }));
  const parColonne: Colonne[] = [];
  const demi = 0.5 / k;
  let verticales = atelier.verticales.get(hpx);
  if (!verticales) {
    const couvV = new Float64Array(hauteur);
    // The track and the fill share their top, height and radius: the same vertical offsets.
    const qy = new Float64Array(hauteur);
    for (let py = 0; py < hauteur; py++) {
      couvV[py] = recouvrement((py + 0.5) / k - demi, (py + 0.5) / k + demi, 2.5, hpx - 2.5) * k;
      qy[py] = Math.abs((py + 0.5) / k - (0.75 + th / 2)) - th / 2 + r;
    }
    atelier.verticales.set(hpx, (verticales = { couvV, qy }));
  }
  const { couvV, qy } = verticales;
  // Beyond these distances from its edge, a shape's coverage (and the track's outline) is 0 or 1.
  const seuilPiste = 0.6 + 1 / k;
  const seuilRemplissage = 1 / k;
  /**
   * The column at x. `qxForce` replaces the fill's horizontal offset (the columns of the fill's
   * straight part, or beyond its end). With `modeles`, those two columns of the same track and
   * separators, the rows that the fill covers fully, or not at all, are theirs: only the rows across
   * its rounded end are composited.
   */
  const colonne = (x: number, couvH: readonly number[], qxForce?: number, modeles?: { vide: Colonne; plein: Colonne }): Colonne => {
    const debut = atelier.reserver(hauteur);
    const rgba = atelier.pixels;
    const qxPiste = Math.abs(x - (0.75 + tw / 2)) - tw / 2 + r;
    const qxRemplissage = qxForce ?? Math.abs(x - (0.75 + remplissage / 2)) - remplissage / 2 + r;
    for (let py = 0; py < hauteur; py++) {
      let couvRemplissage = 0;
      if (remplissage > 0) {
        couvRemplissage = Math.min(1, Math.max(0, 0.5 - distanceProche(qxRemplissage, qy[py]!, r, seuilRemplissage) * k));
        if (modeles && (couvRemplissage === 0 || couvRemplissage === 1)) {
          rgba[debut + py] = rgba[(couvRemplissage === 0 ? modeles.vide : modeles.plein).debut + py]!;
          continue;
        }
      }
      // Premultiplied source-over of each layer, then straight alpha.
      let R = 0, G = 0, B = 0, A = 0;
      const dPiste = distanceProche(qxPiste, qy[py]!, r, seuilPiste) * k;
      const couvPiste = Math.min(1, Math.max(0, 0.5 - dPiste));
      if (couvPiste > 0) {
        R = 255 * couvPiste; G = 255 * couvPiste; B = 255 * couvPiste; A = couvPiste;
        if (remplissage > 0) {
          const a = Math.min(couvPiste, couvRemplissage);
          if (a > 0) {
            R = niveau[0] * a + R * (1 - a); G = niveau[1] * a + G * (1 - a); B = niveau[2] * a + B * (1 - a); A = a + A * (1 - a);
          }
        }
      }
      if (couvV[py]! > 0) {
        for (let i = 0; i < separateurs.length; i++) {
          const s = separateurs[i]!;
          const a = couvH[i]! * couvV[py]! * s.alpha;
          if (a > 0) {
            R = s.couleur[0] * a + R * (1 - a); G = s.couleur[1] * a + G * (1 - a); B = s.couleur[2] * a + B * (1 - a); A = a + A * (1 - a);
          }
        }
      }
      const a = Math.min(1, Math.max(0, 0.6 * k + 0.5 - Math.abs(dPiste)));
      if (a > 0) {
        R = GRIS_CONTOUR[0] * a + R * (1 - a); G = GRIS_CONTOUR[1] * a + G * (1 - a); B = GRIS_CONTOUR[2] * a + B * (1 - a); A = a + A * (1 - a);
      }
      // Bytes R, G, B, A in memory order (little-endian words).
      if (A > 0) {
        rgba[debut + py] = (((Math.round(A * 255) & 0xff) << 24) | ((Math.round(B / A) & 0xff) << 16) | ((Math.round(G / A) & 0xff) << 8) | (Math.round(R / A) & 0xff)) >>> 0;
      }
    }
    const changements: number[] = [];
    for (let py = 0, o = debut; py < hauteur; py++, o++) if (py === 0 || rgba[o] !== rgba[o - 1]) changements.push(py, atelier.idCouleur(rgba[o]!));
    return { debut, changements };
  };
  const bout = (x: number, longueur: number) => Math.max(0, Math.abs(x - (0.75 + longueur / 2)) - longueur / 2 + r);
  const famille = atelier.famille(`${wpx}x${hpx}|${niveau.join(',')}`);
  const couvH: number[] = separateurs.map(() => 0);
  // What the current column depends on; where it equals the previous column's (the long straight
  // stretches), that column is reused without building its key.
  const valeurs: number[] = new Array<number>(separateurs.length + 2).fill(0);
  let precedente: Colonne | undefined;
  // Where a column may differ from the previous one: the rounded ends of the track and of the fill,
  // and the separators, each widened by a few pixels. Elsewhere nothing it depends on changes.
  if (atelier.actifs.length < largeur) atelier.actifs = new Uint8Array(largeur);
  const actif = atelier.actifs;
  actif.fill(0, 0, largeur);
  const marquer = (de: number, a: number) => actif.fill(1, Math.max(0, Math.floor(de * k) - 3), Math.max(0, Math.min(largeur, Math.ceil(a * k) + 3)));
  marquer(0, 0.75 + r);
  marquer(0.75 + tw - r, wpx);
  for (const s of separateurs) marquer(s.x - 0.4 - demi, s.x + 0.4 + demi);
  if (remplissage > 0) marquer(0.75 + remplissage - r, 0.75 + remplissage + 1 / k);
  for (let px = 0; px < largeur; px++) {
    if (actif[px] === 0 && precedente !== undefined) {
      parColonne.push(precedente);
      continue;
    }
    const x = (px + 0.5) / k;
    let pareille = precedente !== undefined;
    for (let i = 0; i < separateurs.length; i++) {
      const s = separateurs[i]!;
      couvH[i] = recouvrement(x - demi, x + demi, s.x - 0.4, s.x + 0.4) * k;
      if (couvH[i] !== valeurs[i]) pareille = false;
      valeurs[i] = couvH[i]!;
    }
    const qr = remplissage > 0 ? bout(x, remplissage) : Infinity;
    // Beyond the fill's rounded end by more than a pixel, the fill paints nothing in this column.
    const hors = (qr - r) * k >= 0.5;
    const q = hors ? Infinity : qr;
    const bt = bout(x, tw);
    const m = separateurs.length;
    if (q !== valeurs[m] || bt !== valeurs[m + 1]) pareille = false;
    valeurs[m] = q;
    valeurs[m + 1] = bt;
    if (pareille) {
      parColonne.push(precedente!);
      continue;
    }
    const cleRemplissage = hors ? -1 : Math.round(qr * 1e6);
    const clePiste = Math.round(bt * 1e6);
    let separee = false;
    for (let i = 0; i < separateurs.length; i++) if (couvH[i]! > 0) separee = true;
    let col: Colonne | undefined;
    let parRemplissage: Map<number, Colonne> | undefined;
    let cle = '';
    if (separee) {
      for (let i = 0; i < separateurs.length; i++) if (couvH[i]! > 0) cle += `s${separateurs[i]!.alpha}:${Math.round(couvH[i]! * 1e6)}`;
      cle += `|${cleRemplissage}|${clePiste}`;
      col = famille.separees.get(cle);
    } else {
      parRemplissage = famille.simples.get(clePiste);
      if (!parRemplissage) famille.simples.set(clePiste, (parRemplissage = new Map()));
      col = parRemplissage.get(cleRemplissage);
    }
    if (!col) {
      if (hors || qr <= 0 || separee || bt !== 0) {
        col = colonne(x, couvH);
      } else {
        // Across the fill's rounded end, clear of the track's ends and of the separators: the
        // column without the fill and the fully filled one, which there depend on the row only,
        // are drawn once.
        const vide = (famille.vide ??= colonne(x, couvH, Infinity));
        const plein = (famille.plein ??= colonne(x, couvH, -r));
        col = colonne(x, couvH, undefined, { vide, plein });
      }
      if (parRemplissage) parRemplissage.set(cleRemplissage, col);
      else famille.separees.set(cle, col);
    }
    precedente = col;
    parColonne.push(col);
  }
  return { largeur, hauteur, parColonne };
}

/** zlib's run-length strategy (pako 1 exports no constants). */
const Z_RLE = 3;

/** CRC-32 tables: 256 × k + n is the CRC of byte n followed by k zero bytes (four bytes at a time). */
const TABLE_CRC = (() => {
  const t = new Uint32Array(4 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  for (let n = 0; n < 256; n++) for (let k = 1; k < 4; k++) t[256 * k + n] = t[t[256 * (k - 1) + n]! & 0xff]! ^ (t[256 * (k - 1) + n]! >>> 8);
  return t;
})();

function crc32(octets: Uint8Array, debut: number, fin: number): number {
  const t = TABLE_CRC;
  let c = 0xffffffff;
  let i = debut;
  for (; i + 4 <= fin; i += 4) {
    c ^= octets[i]! | (octets[i + 1]! << 8) | (octets[i + 2]! << 16) | (octets[i + 3]! << 24);
    c = t[768 + (c & 0xff)]! ^ t[512 + ((c >>> 8) & 0xff)]! ^ t[256 + ((c >>> 16) & 0xff)]! ^ t[c >>> 24]!;
  }
  for (; i < fin; i++) c = t[(c ^ octets[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * A PNG file of RGBA pixels. A gauge holds fewer than 256 colours (its anti-aliased edges blend a
 * handful of them): it is then written with a palette and its transparencies, one byte per pixel,
 * else as 8-bit RGBA. Rows are filtered "Up" (the rows of a gauge nearly repeat), then zlib-compressed
 * with run-length matching only: the filtered rows are long runs of zeros, which it packs as tightly as
 * the default search, several times faster.
 */
export function encoderPng(largeur: number, hauteur: number, rgba: Uint8Array): Uint8Array {
  const px32 = new Uint32Array(rgba.buffer, rgba.byteOffset, largeur * hauteur);
  const index = new Map<number, number>();
  const indices = new Uint8Array(largeur * hauteur);
  let palette = true;
  for (let i = 0, precedent = -1, k = 0; i < px32.length; i++) {
    const c = px32[i]!;
    if (c !== precedent) {
      let j = index.get(c);
      if (j === undefined) {
        if (index.size === 256) {
          palette = false;
          break;
        }
        j = index.size;
        index.set(c, j);
      }
      k = j;
      precedent = c;
    }
    indices[i] = k;
  }
  const octetsPixel = palette ? 1 : 4;
  const source = palette ? indices : rgba;
  const ligne = largeur * octetsPixel;
  const filtre = new Uint8Array((ligne + 1) * hauteur);
  for (let y = 0; y < hauteur; y++) {
    const o = y * (ligne + 1);
    const src = y * ligne;
    if (y === 0) {
      filtre[o] = 0;
      filtre.set(source.subarray(0, ligne), o + 1);
    } else {
      filtre[o] = 2;
      for (let i = 0; i < ligne; i++) filtre[o + 1 + i] = (source[src + i]! - source[src - ligne + i]!) & 0xff;
    }
  }
  return assemblerPng(largeur, hauteur, deflate(filtre, { level: 6, strategy: Z_RLE }), palette ? [...index.keys()] : null);
}

/**
 * The PNG of a gauge straight from its columns, with the pixels of `encoderPng`, in time proportional
 * to the colour changes down the distinct columns rather than to the pixels: filtered "Up", a row is
 * zero except where a column changes colour, there by the difference of palette indices.
 */
function pngColonnes(largeur: number, hauteur: number, parColonne: readonly Colonne[], atelier: AtelierJauges): Uint8Array {
  const local: number[] = new Array<number>(atelier.couleurs.length).fill(-1);
  const palette: number[] = [];
  // The non-zero filtered values as quadruples (row, first x, end x, value), column by column.
  let nonNuls = atelier.nonNuls;
  let n = 0;
  const parLigne = new Int32Array(hauteur + 1);
  for (let x = 0; x < largeur;) {
    const c = parColonne[x]!;
    let fin = x + 1;
    while (fin < largeur && parColonne[fin] === c) fin++;
    const ch = c.changements;
    for (let k = 0, precedent = 0; k < ch.length; k += 2) {
      const y = ch[k]!;
      const id = ch[k + 1]!;
      let j = local[id]!;
      if (j < 0) {
        if (palette.length === 256) return encoderPng(largeur, hauteur, bitmap(largeur, hauteur, parColonne, atelier));
        j = palette.length;
        local[id] = j;
        palette.push(atelier.couleurs[id]!);
      }
      const v = y === 0 ? j : (j - precedent) & 0xff;
      if (v !== 0) {
        if (n + 4 > nonNuls.length) {
          const plus = new Int32Array(nonNuls.length * 2);
          plus.set(nonNuls);
          atelier.nonNuls = nonNuls = plus;
        }
        nonNuls[n++] = y;
        nonNuls[n++] = x;
        nonNuls[n++] = fin;
        nonNuls[n++] = v;
        parLigne[y + 1]!++;
      }
      precedent = j;
    }
    x = fin;
  }
  // Sorted by row (counting sort, x order kept within a row): triples (first x, end x, value).
  for (let y = 0; y < hauteur; y++) parLigne[y + 1]! += parLigne[y]!;
  const place = parLigne.slice(0, hauteur);
  if (atelier.lignes.length < n) atelier.lignes = new Int32Array(n);
  const lignes = atelier.lignes;
  for (let i = 0; i < n; i += 4) {
    const o = 3 * place[nonNuls[i]!]!++;
    lignes[o] = nonNuls[i + 1]!;
    lignes[o + 1] = nonNuls[i + 2]!;
    lignes[o + 2] = nonNuls[i + 3]!;
  }
  // Each row, filter byte first, written as runs, never as bytes.
  const plages = new Plages();
  for (let y = 0; y < hauteur; y++) {
    plages.ajouter(y === 0 ? 0 : 2, 1);
    let x = 0;
    for (let i = 3 * parLigne[y]!; i < 3 * parLigne[y + 1]!; i += 3) {
      plages.ajouter(0, lignes[i]! - x);
      plages.ajouter(lignes[i + 2]!, lignes[i + 1]! - lignes[i]!);
      x = lignes[i + 1]!;
    }
    plages.ajouter(0, largeur - x);
  }
  return assemblerPng(largeur, hauteur, plages.zlib(atelier), palette);
}

/** The PNG file around its compressed filtered rows: 8-bit RGBA, or indexed on `palette` (colour → index). */
function assemblerPng(largeur: number, hauteur: number, idat: Uint8Array, palette: readonly number[] | null): Uint8Array {
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, largeur);
  v.setUint32(4, hauteur);
  ihdr.set([8, palette ? 3 : 6, 0, 0, 0], 8);
  const morceaux: [string, Uint8Array][] = [['IHDR', ihdr]];
  if (palette) {
    const plte = new Uint8Array(palette.length * 3);
    const trns = new Uint8Array(palette.length);
    // Colours as bytes R, G, B, A in memory order (little-endian words).
    for (let j = 0; j < palette.length; j++) {
      const c = palette[j]!;
      plte[j * 3] = c & 0xff;
      plte[j * 3 + 1] = (c >>> 8) & 0xff;
      plte[j * 3 + 2] = (c >>> 16) & 0xff;
      trns[j] = c >>> 24;
    }
    morceaux.push(['PLTE', plte], ['tRNS', trns]);
  }
  morceaux.push(['IDAT', idat], ['IEND', new Uint8Array(0)]);
  const total = 8 + morceaux.reduce((s, [, d]) => s + 12 + d.length, 0);
  const png = new Uint8Array(total);
  const vp = new DataView(png.buffer);
  png.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 0);
  let o = 8;
  for (const [type, d] of morceaux) {
    vp.setUint32(o, d.length);
    for (let i = 0; i < 4; i++) png[o + 4 + i] = type.charCodeAt(i);
    png.set(d, o + 8);
    vp.setUint32(o + 8 + d.length, crc32(png, o + 4, o + 8 + d.length));
    o += 12 + d.length;
  }
  return png;
}

/** `gaugePng`: the PNG bytes of a gauge of logical size wpx × hpx. */
export function gaugePng(p: number | undefined, wpx: number, hpx: number, n: number, atelier = new AtelierJauges()): Uint8Array {
  const { largeur, hauteur, parColonne } = colonnesJauge(p, wpx, hpx, n, atelier);
  return pngColonnes(largeur, hauteur, parColonne, atelier);
}

export interface ImageJauge {
  /** Relationship id in the Word package ("rIdG" + k). */
  rid: string;
  /** File name ("g" + k + ".png"). */
  fichier: string;
  octets: Uint8Array;
}

/**
 * The gauge images of one document, in creation order: one per (value, width), whatever the number
 * of lines and students that show it.
 */
export class JeuJauges {
  readonly images: ImageJauge[] = [];
  private readonly parCle = new Map<string, ImageJauge>();
  private readonly atelier = new AtelierJauges();
  constructor(private readonly niveaux: number) {}

  /** The image of value p (or none) for a gauge W twips wide. */
  image(p: number | undefined, W: number): ImageJauge {
    const cle = `${p === undefined ? 'v' : `p${p}`}_${W}`;
    let img = this.parCle.get(cle);
    if (!img) {
      const wpx = Math.max(1, Math.round(W / 8));
      const hpx = Math.max(10, Math.round((wpx * HAUTEUR_JAUGE) / W));
      const k = this.images.length + 1;
      img = { rid: `rIdG${k}`, fichier: `g${k}.png`, octets: gaugePng(p, wpx, hpx, this.niveaux, this.atelier) };
      this.images.push(img);
      this.parCle.set(cle, img);
    }
    return img;
  }
}
