// The zlib stream written from runs: zlib itself inflates it to the very bytes of the runs, checksum
// included, whatever the runs (long, short, across the literal code's two lengths, skewed counts).
import { describe, expect, it } from 'vitest';
import { inflateSync } from 'node:zlib';
import { longueursHuffman, Plages } from '../../espace/documents/deflate-plages';

function octets(runs: readonly (readonly [number, number])[]): Buffer {
  return Buffer.concat(runs.map(([v, k]) => Buffer.alloc(k, v)));
}

function zlibDe(runs: readonly (readonly [number, number])[]): Uint8Array {
  const p = new Plages();
  for (const [v, k] of runs) p.ajouter(v, k);
  return p.zlib();
}

/** Fibonacci counts: the most skewed counts, whose plain Huffman code runs deeper than 15 bits. */
const fib = (n: number): number[] => {
  const f = [1, 1];
  while (f.length < n) f.push(f[f.length - 1]! + f[f.length - 2]!);
  return f;
};

describe('zlib stream from runs', () => {
  it.each([
    ['nothing', []],
    ['one byte', [[7, 1]]],
    ['one long run', [[0, 140_000]]],
    ['runs of millions of bytes, checksum sums carried past 2^32', [[255, 700_000], [254, 1_200_000], [1, 3], [253, 2_500_000], [0, 9]]],
    ['runs of every remainder around the longest repeat', [[0, 259], [1, 260], [2, 261], [3, 262], [4, 3], [5, 4], [6, 2]]],
    ['equal neighbouring runs merge', [[2, 1], [2, 1], [0, 1331], [0, 0], [9, 3], [0, 5]]],
    ['bytes from both literal code lengths', Array.from({ length: 256 }, (_, i) => [(i * 37) % 256, 1 + (i % 5)] as const)],
    ['the rows of an image', Array.from({ length: 105 }, (_, y) => [[y ? 2 : 0, 1], [0, 40], [y % 7, 3], [0, 1200], [255 - y, 2], [0, 87]] as const).flat()],
  ] as const)('%s', (_nom, runs) => {
    expect(inflateSync(zlibDe(runs)).equals(octets(runs))).toBe(true);
  });

  it('keeps its codes within 15 bits on skewed counts', () => {
    const runs: [number, number][] = [];
    fib(22).forEach((n, v) => {
      for (let i = 0; i < n; i++) runs.push([v, 1], [200, 1]);
    });
    expect(inflateSync(zlibDe(runs)).equals(octets(runs))).toBe(true);
    const l = longueursHuffman(fib(30), 15);
    expect(Math.max(...l)).toBeLessThanOrEqual(15);
    // A complete code: the Kraft sum is exactly one.
    expect(l.reduce((s, x) => s + 2 ** -x, 0)).toBe(1);
  });

  it('codes a lone symbol with a companion, so that the code is complete', () => {
    const l = longueursHuffman([0, 0, 5, 0], 7);
    expect([...l].filter((x) => x > 0)).toEqual([1, 1]);
    expect(l[2]).toBe(1);
  });
});
