import { afterEach, describe, expect, it, vi } from 'vitest';
import { base36Aleatoire, idEnseignant, newId, uid } from '../../espace/modele/identifiants';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('identifiers', () => {
  it('uid is seven base-36 characters', () => {
    for (let i = 0; i < 200; i++) expect(uid()).toMatch(/^[0-9a-z]{7}$/);
  });

  it('newId is the prefix, the time in base 36 and three random characters', () => {
    vi.useFakeTimers({ now: 1_760_000_000_000 });
    const t = (1_760_000_000_000).toString(36);
    expect(newId('v')).toMatch(new RegExp(`^v${t}[0-9a-z]{3}$`));
    expect(idEnseignant()).toBe('t' + t);
  });

  it('never repeats an id within one millisecond', () => {
    vi.useFakeTimers({ now: 1_760_000_000_000 });
    const ids = new Set(Array.from({ length: 5000 }, () => newId('e')));
    expect(ids.size).toBe(5000);
  });

  it('draws its random parts from the cryptographic source, uniformly over the 36 digits', () => {
    const espion = vi.spyOn(crypto, 'getRandomValues');
    const compte = new Map<string, number>();
    for (const c of base36Aleatoire(36_000)) compte.set(c, (compte.get(c) ?? 0) + 1);
    expect(espion).toHaveBeenCalled();
    expect(compte.size).toBe(36);
    for (const n of compte.values()) expect(n).toBeGreaterThan(800); // 1000 expected each
  });
});
