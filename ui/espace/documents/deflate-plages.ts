// A zlib stream written straight from runs of equal bytes, in time proportional to the number of
// runs rather than of bytes. The gauge images' filtered rows are a few hundred runs over a hundred
// thousand bytes, mostly zeros: a general compressor (pako) has to walk, copy and checksum every
// byte. This writes what zlib's run-length strategy would find (each run as one literal then
// repeats of the previous byte, distance 1), in one block whose Huffman codes are built from the
// symbols' counts, so the output stays as small as zlib's. The checksum is also computed per run.

const LONGUEURS_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LONGUEURS_BITS = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
/** Length code (0..28, i.e. symbol − 257) of each match length 3..258. */
const CODE_LONGUEUR = (() => {
  const t = new Uint8Array(259);
  for (let c = 0; c < 29; c++) for (let l = LONGUEURS_BASE[c]!; l < (LONGUEURS_BASE[c + 1] ?? 259); l++) t[l] = c;
  t[258] = 28;
  return t;
})();
/** Order in which the code-length code's lengths are written. */
const ORDRE_CL = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
const MOD_ADLER = 65521;

/** Scratch of `longueursHuffman` (up to 1024 symbols), reused from one call to the next. */
const F = new Float64Array(1024);
const FEUILLES = new Float64Array(1024);
const POIDS = new Float64Array(2048);
const PARENT = new Int32Array(2048);
const PROFONDEUR = new Uint16Array(2048);

/**
 * Huffman code lengths (at most `max` bits) of symbols of the given counts; unused symbols get 0.
 * At least two symbols are always coded, so that the code is complete, as inflaters require.
 */
export function longueursHuffman(freq: readonly number[], max: number): Uint8Array {
  const n = freq.length;
  const f = F;
  let presents = 0;
  for (let i = 0; i < n; i++) {
    f[i] = freq[i]!;
    if (f[i]! > 0) presents++;
  }
  for (let i = 0; presents < 2 && i < n; i++) {
    if (!f[i]) {
      f[i] = 1;
      presents++;
    }
  }
  // Leaves then merged nodes: at most 2·presents − 1 of them.
  const poids = POIDS;
  const parent = PARENT;
  const profondeur = PROFONDEUR;
  const feuilles = FEUILLES;
  for (;;) {
    // In order of count, then of symbol: sorted as numbers count × 1024 + symbol (n ≤ 1024).
    for (let i = 0, j = 0; i < n; i++) if (f[i]! > 0) feuilles[j++] = f[i]! * 1024 + i;
    feuilles.subarray(0, presents).sort();
    for (let k = 0; k < presents; k++) {
      feuilles[k] = feuilles[k]! % 1024;
      poids[k] = f[feuilles[k]!]!;
    }
    // Two queues: the leaves in order of count, and the merged nodes (made in order of count).
    let a = 0;
    let b = presents;
    let fin = presents;
    const prendre = (): number => (a < presents && (b >= fin || poids[a]! <= poids[b]!) ? a++ : b++);
    while (presents - a + fin - b > 1) {
      const x = prendre();
      const y = prendre();
      parent[x] = parent[y] = fin;
      poids[fin++] = poids[x]! + poids[y]!;
    }
    profondeur[fin - 1] = 0;
    for (let k = fin - 2; k >= 0; k--) profondeur[k] = profondeur[parent[k]!]! + 1;
    const l = new Uint8Array(n);
    let trop = false;
    for (let k = 0; k < presents; k++) {
      l[feuilles[k]!] = profondeur[k]!;
      if (profondeur[k]! > max) trop = true;
    }
    if (!trop) return l;
    // Too deep: flatten the counts and build again.
    for (let i = 0; i < n; i++) if (f[i]! > 0) f[i] = (f[i]! >> 1) + 1;
  }
}

/** Canonical codes of the lengths, bit-reversed for writing least significant bit first. */
function codesCanoniques(l: Uint8Array): Uint16Array {
  const compte = new Uint16Array(16);
  for (const x of l) if (x) compte[x]!++;
  const suivant = new Uint16Array(16);
  for (let b = 1, code = 0; b < 16; b++) {
    code = (code + compte[b - 1]!) << 1;
    suivant[b] = code;
  }
  const codes = new Uint16Array(l.length);
  l.forEach((x, s) => {
    if (!x) return;
    let c = suivant[x]!++;
    let r = 0;
    for (let k = 0; k < x; k++, c >>= 1) r = (r << 1) | (c & 1);
    codes[s] = r;
  });
  return codes;
}

/** A bit writer, least significant bit first, into a buffer of at least the given size. */
class Bits {
  n = 0;
  octets: Uint8Array;
  constructor(octets: Uint8Array, taille: number) {
    this.octets = octets.length >= taille ? octets : new Uint8Array(Math.max(taille, 2 * octets.length));
  }
  private acc = 0;
  private nb = 0;
  ecrire(valeur: number, bits: number): void {
    this.acc |= valeur << this.nb;
    this.nb += bits;
    while (this.nb >= 8) {
      this.octets[this.n++] = this.acc & 0xff;
      this.acc >>>= 8;
      this.nb -= 8;
    }
  }
  bitsEnAttente(): number {
    return this.nb;
  }
}

/**
 * Runs of bytes gathered in order (`ajouter(value, count)`), then written as a zlib stream
 * (`zlib()`) that inflates to those bytes.
 */
export class Plages {
  /** Symbols: a literal byte (0..255), or 256 + a match length (3..258) at distance 1. */
  private symboles: number[] = [];
  /** Count of each literal/length symbol (0..285) among them. */
  private readonly freqLit = new Array<number>(286).fill(0);
  private valeur = -1;
  private compte = 0;
  private precedent = -1;
  private a = 1;
  private b = 0;

  ajouter(valeur: number, compte: number): void {
    if (compte <= 0) return;
    if (valeur === this.valeur) {
      this.compte += compte;
      return;
    }
    this.vider();
    this.valeur = valeur;
    this.compte = compte;
  }

  private vider(): void {
    let k = this.compte;
    if (k === 0) return;
    const v = this.valeur;
    if (k <= 1e6) {
      // Exact integers in doubles, reduced only when they could pass 2^53 on the next run.
      this.b += k * this.a + v * ((k * (k + 1)) / 2);
      this.a += k * v;
      if (this.a > 1e9 || this.b > 1e15) {
        this.a %= MOD_ADLER;
        this.b %= MOD_ADLER;
      }
    } else {
      this.a %= MOD_ADLER;
      this.b = (this.b + ((k % MOD_ADLER) * this.a) + v * (((k * (k + 1)) / 2) % MOD_ADLER)) % MOD_ADLER;
      this.a = (this.a + (k % MOD_ADLER) * v) % MOD_ADLER;
    }
    // The first byte is a literal unless it repeats the previous one; the rest, repeats of 3 to 258.
    if (v !== this.precedent) {
      this.symboles.push(v);
      this.freqLit[v]!++;
      k--;
    }
    while (k >= 3) {
      const l = Math.min(258, k);
      this.symboles.push(256 + l);
      this.freqLit[257 + CODE_LONGUEUR[l]!]!++;
      k -= l;
    }
    for (; k > 0; k--) {
      this.symboles.push(v);
      this.freqLit[v]!++;
    }
    this.precedent = v;
    this.compte = 0;
  }

  /**
   * The stream. Written into `tampon.tampon` when given (grown there if need be), and then a view of
   * it, valid until that scratch is used again.
   */
  zlib(tampon?: { tampon: Uint8Array }): Uint8Array {
    this.vider();
    const symboles = this.symboles;
    const freqLit = this.freqLit;
    freqLit[256] = 1;
    const lLit = longueursHuffman(freqLit, 15);
    // Only distance 1 (code 0) is used; a second code keeps the distance code complete.
    const lDist = new Uint8Array([1, 1]);
    let hlit = 286;
    while (hlit > 257 && lLit[hlit - 1] === 0) hlit--;
    // The code lengths, with the repeat codes 16 (previous, 3–6 times), 17 (zero, 3–10), 18 (zero, 11–138).
    const toutes = new Uint8Array(hlit + lDist.length);
    toutes.set(lLit.subarray(0, hlit));
    toutes.set(lDist, hlit);
    const cl: number[] = [];
    for (let i = 0; i < toutes.length;) {
      const x = toutes[i]!;
      let j = i + 1;
      while (j < toutes.length && toutes[j] === x) j++;
      let r = j - i;
      if (x === 0) {
        while (r >= 11) {
          const m = Math.min(138, r);
          cl.push(18, m - 11);
          r -= m;
        }
        if (r >= 3) {
          cl.push(17, r - 3);
          r = 0;
        }
      } else {
        cl.push(x, -1);
        r--;
        while (r >= 3) {
          const m = Math.min(6, r);
          cl.push(16, m - 3);
          r -= m;
        }
      }
      for (; r > 0; r--) cl.push(x, -1);
      i = j;
    }
    const freqCl = new Array<number>(19).fill(0);
    for (let i = 0; i < cl.length; i += 2) freqCl[cl[i]!]!++;
    const lCl = longueursHuffman(freqCl, 7);
    let hclen = 19;
    while (hclen > 4 && lCl[ORDRE_CL[hclen - 1]!] === 0) hclen--;
    const codesLit = codesCanoniques(lLit);
    const codesCl = codesCanoniques(lCl);

    // At most: header and code lengths' code 12 bytes, 14 bits per code length, 21 bits per
    // symbol (15-bit code, 5 extra bits, 1-bit distance), the end code, padding and checksum.
    const taille = 12 + 2 * cl.length + 3 * symboles.length + 8;
    const sortie = new Bits(tampon?.tampon ?? new Uint8Array(4096), taille);
    sortie.ecrire(0x78, 8);
    sortie.ecrire(0x01, 8);
    sortie.ecrire(1, 1); // last block
    sortie.ecrire(2, 2); // dynamic Huffman codes
    sortie.ecrire(hlit - 257, 5);
    sortie.ecrire(lDist.length - 1, 5);
    sortie.ecrire(hclen - 4, 4);
    for (let i = 0; i < hclen; i++) sortie.ecrire(lCl[ORDRE_CL[i]!]!, 3);
    for (let i = 0; i < cl.length; i += 2) {
      const c = cl[i]!;
      sortie.ecrire(codesCl[c]!, lCl[c]!);
      if (c === 16) sortie.ecrire(cl[i + 1]!, 2);
      else if (c === 17) sortie.ecrire(cl[i + 1]!, 3);
      else if (c === 18) sortie.ecrire(cl[i + 1]!, 7);
    }
    for (const s of symboles) {
      if (s < 256) {
        sortie.ecrire(codesLit[s]!, lLit[s]!);
      } else {
        const l = s - 256;
        const c = CODE_LONGUEUR[l]!;
        sortie.ecrire(codesLit[257 + c]!, lLit[257 + c]!);
        if (LONGUEURS_BITS[c]) sortie.ecrire(l - LONGUEURS_BASE[c]!, LONGUEURS_BITS[c]!);
        sortie.ecrire(0, 1); // distance code 0 (distance 1), one bit
      }
    }
    sortie.ecrire(codesLit[256]!, lLit[256]!);
    const adler = (((this.b % MOD_ADLER) << 16) | (this.a % MOD_ADLER)) >>> 0;
    sortie.ecrire(0, (8 - sortie.bitsEnAttente()) & 7);
    for (let i = 24; i >= 0; i -= 8) sortie.ecrire((adler >>> i) & 0xff, 8);
    if (tampon) tampon.tampon = sortie.octets;
    return sortie.octets.subarray(0, sortie.n);
  }
}
