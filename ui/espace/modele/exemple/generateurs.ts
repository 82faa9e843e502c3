// The example's two seeded generators: the worked sheets' (`demoRng`) and the extended example's
// (`genEtendu`). Their sequences are the example's data: changing a draw changes every record after it.

/**
 * The example's generator (an LCG). The arithmetic is that of doubles on purpose: the product
 * exceeds 2^53 and is rounded before the addition and the remainder, and the example's data depend
 * on that rounding (exact integers give another sequence from the second draw on).
 */
export function demoRng(seed: number): () => number {
  let x = seed || 7;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
}

export interface Generateur {
  draw(): number;
  pick<T>(liste: readonly T[]): T;
  shuffle<T>(liste: readonly T[]): T[];
}

/** The extended example's generator (Park–Miller; every product stays below 2^53, so it is exact). */
export function genEtendu(graine = 20251): Generateur {
  let etat = graine;
  const draw = () => {
    etat = (etat * 16807) % 2147483647;
    return (etat - 1) / 2147483646;
  };
  return {
    draw,
    pick: (liste) => liste[Math.floor(draw() * liste.length)]!,
    shuffle: (liste) => {
      const l = [...liste];
      for (let i = l.length - 1; i >= 1; i--) {
        const j = Math.floor(draw() * (i + 1));
        [l[i], l[j]] = [l[j]!, l[i]!];
      }
      return l;
    },
  };
}
