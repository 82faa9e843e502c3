// Identifiers of workspace records: `uid()` for sheets, promotions and groupings, `newId(prefix)`
// for diplomas, framework elements, students and versions. Random parts come from the
// platform's cryptographic source, drawn uniformly over the 36 base-36 digits.

const ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';
// 252 is the largest multiple of 36 below 256: bytes above it are redrawn so every digit is equally likely.
const LIMITE = 252;

// Random bytes are drawn from the source by blocks: one call per identifier would dominate the
// cost of building hundreds of records at once (the example creates about four hundred).
const BLOC = new Uint8Array(4096);
let lus = BLOC.length;

function octet(): number {
  if (lus >= BLOC.length) {
    crypto.getRandomValues(BLOC);
    lus = 0;
  }
  return BLOC[lus++]!;
}

export function base36Aleatoire(n: number): string {
  let sortie = '';
  while (sortie.length < n) {
    const o = octet();
    if (o < LIMITE) sortie += ALPHABET[o % 36];
  }
  return sortie;
}

/** Seven random base-36 characters. */
export function uid(): string {
  return base36Aleatoire(7);
}

// Ids issued during the current millisecond: a migration creates hundreds at once, and three
// random characters alone would then collide often enough to merge two elements.
let dernierInstant = '';
const emisCetInstant = new Set<string>();

/** The prefix, the time in milliseconds in base 36, then three random base-36 characters. */
export function newId(prefixe: string): string {
  for (;;) {
    // The clock is read again on every draw, so a full millisecond can never block the loop.
    const instant = Date.now().toString(36);
    if (instant !== dernierInstant) {
      dernierInstant = instant;
      emisCetInstant.clear();
    }
    const id = prefixe + instant + base36Aleatoire(3);
    if (!emisCetInstant.has(id)) {
      emisCetInstant.add(id);
      return id;
    }
  }
}

/** A teacher added in the editor: "t" and the time in milliseconds in base 36. */
export function idEnseignant(): string {
  return 't' + Date.now().toString(36);
}
