// The deferred saver with a fake timer: one write per pause, one write in flight, never an older
// map over a newer one, failures kept pending.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EnregistreurDiffere, minuterie, type CompteRendu } from '../../coffre/enregistreur';
import type { Entrees } from '../../socle/magasin';

interface Ecriture {
  entrees: Entrees;
  a: number;
  finir(): void;
  echouer(e: unknown): void;
}

let ecritures: Ecriture[];
let rapports: CompteRendu[];
let automatique: boolean;

function creer(): EnregistreurDiffere {
  return new EnregistreurDiffere(
    (entrees) =>
      new Promise<void>((ok, ko) => {
        const e: Ecriture = { entrees, a: Date.now(), finir: ok, echouer: ko };
        ecritures.push(e);
        if (automatique) ok();
      }),
    400,
    minuterie,
    (r) => rapports.push(r),
  );
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  ecritures = [];
  rapports = [];
  automatique = true;
});
afterEach(() => vi.useRealTimers());

describe('EnregistreurDiffere', () => {
  it('ten changes 100 ms apart give one write of the last map, 400 ms after the last', async () => {
    const e = creer();
    for (let i = 1; i <= 10; i++) {
      e.planifier({ n: String(i) });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(ecritures).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(300);
    expect(ecritures).toHaveLength(1);
    expect(ecritures[0]!.entrees).toEqual({ n: '10' });
    expect(ecritures[0]!.a).toBe(900 + 400);
    expect(rapports).toEqual([{ reussi: true }]);
  });

  it('a change during a write is written right after it, never overwritten by the older one', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: '1' });
    await vi.advanceTimersByTimeAsync(400);
    expect(ecritures).toHaveLength(1);
    e.planifier({ v: '2' });
    await vi.advanceTimersByTimeAsync(400); // timer fires while the first write runs: joins it
    expect(ecritures).toHaveLength(1);
    ecritures[0]!.finir();
    await vi.advanceTimersByTimeAsync(0);
    expect(ecritures.map((x) => x.entrees.v)).toEqual(['1', '2']);
    ecritures[1]!.finir();
    await vi.advanceTimersByTimeAsync(0);
    expect(rapports).toEqual([{ reussi: true }, { reussi: true }]);
  });

  it('a failure keeps the map pending without retrying; the next change writes the newest', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: '1' });
    await vi.advanceTimersByTimeAsync(400);
    ecritures[0]!.echouer('disque-inaccessible');
    await vi.advanceTimersByTimeAsync(5000);
    expect(ecritures).toHaveLength(1);
    expect(rapports).toEqual([{ reussi: false, erreur: 'disque-inaccessible' }]);
    expect(e.enAttente).toBe(true);
    e.planifier({ v: '2' });
    await vi.advanceTimersByTimeAsync(400);
    expect(ecritures[1]!.entrees).toEqual({ v: '2' });
    ecritures[1]!.finir();
    await vi.advanceTimersByTimeAsync(0);
    expect(rapports.at(-1)).toEqual({ reussi: true });
    expect(e.enAttente).toBe(false);
  });

  it('a newer map arriving during a failed write wins over the failed one', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: '1' });
    await vi.advanceTimersByTimeAsync(400);
    e.planifier({ v: '2' });
    ecritures[0]!.echouer('interne');
    await vi.advanceTimersByTimeAsync(0);
    const fin = e.vider();
    await vi.advanceTimersByTimeAsync(0);
    expect(ecritures[1]!.entrees).toEqual({ v: '2' });
    ecritures[1]!.finir();
    await expect(fin).resolves.toEqual({ reussi: true });
  });

  it('vider writes at once, cancels the timer, and reports a failure without rejecting', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: '1' });
    const fin = e.vider();
    expect(ecritures).toHaveLength(1);
    ecritures[0]!.echouer('disque-inaccessible');
    await expect(fin).resolves.toEqual({ reussi: false, erreur: 'disque-inaccessible' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(ecritures).toHaveLength(1); // the cancelled timer did not fire
    await expect(creer().vider()).resolves.toEqual({ reussi: true }); // nothing pending
  });

  it('vider during a write waits for the write and what came after it', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: '1' });
    await vi.advanceTimersByTimeAsync(400);
    e.planifier({ v: '2' });
    let fini = false;
    void e.vider().then(() => (fini = true));
    ecritures[0]!.finir();
    await vi.advanceTimersByTimeAsync(0);
    expect(fini).toBe(false);
    ecritures[1]!.finir();
    await vi.advanceTimersByTimeAsync(0);
    expect(fini).toBe(true);
  });
});

describe('EnregistreurDiffere.remplacer (all or nothing)', () => {
  it('waits for the running write, writes the map alone, and drops what was built on the old one', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: '1' });
    await vi.advanceTimersByTimeAsync(400);
    const fin = e.remplacer({ v: 'neuf' });
    await vi.advanceTimersByTimeAsync(0);
    expect(ecritures).toHaveLength(1); // one write in flight
    ecritures[0]!.finir();
    await vi.advanceTimersByTimeAsync(0);
    expect(ecritures[1]!.entrees).toEqual({ v: 'neuf' });
    e.planifier({ v: 'ancien+frappe' }); // an edit of the old map while the replacement is written
    ecritures[1]!.finir();
    await expect(fin).resolves.toEqual({ reussi: true });
    await vi.advanceTimersByTimeAsync(5000);
    expect(ecritures).toHaveLength(2);
    expect(e.enAttente).toBe(false);
  });

  it('a failed replacement is never written later; what was pending before is written again', async () => {
    automatique = false;
    const e = creer();
    e.planifier({ v: 'modifie' });
    const fin = e.remplacer({ v: 'neuf' });
    await vi.advanceTimersByTimeAsync(0);
    expect(ecritures.map((x) => x.entrees.v)).toEqual(['neuf']);
    ecritures[0]!.echouer('disque-inaccessible');
    await expect(fin).resolves.toEqual({ reussi: false, erreur: 'disque-inaccessible' });
    expect(rapports).toEqual([]); // the caller shows the error
    await vi.advanceTimersByTimeAsync(400);
    expect(ecritures.map((x) => x.entrees.v)).toEqual(['neuf', 'modifie']);
    ecritures[1]!.finir();
    await expect(e.vider()).resolves.toEqual({ reussi: true });
    expect(ecritures).toHaveLength(2);
  });

  it('a failed replacement with nothing pending before leaves nothing pending', async () => {
    automatique = false;
    const e = creer();
    const fin = e.remplacer({ v: 'neuf' });
    await vi.advanceTimersByTimeAsync(0);
    ecritures[0]!.echouer('interne');
    await fin;
    expect(e.enAttente).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(ecritures).toHaveLength(1);
  });
});

describe('minuterie', () => {
  it('ignores handles that are not timers', () => {
    expect(() => minuterie.desarmer(undefined)).not.toThrow();
    expect(() => minuterie.desarmer('x')).not.toThrow();
  });
});
