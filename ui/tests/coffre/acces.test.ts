// The store's change handler (journal, then scheduling) and the access object.
import { describe, expect, it, vi } from 'vitest';
import { creerAcces, creerGestionnaireChangement } from '../../coffre/acces';
import { CLE_JOURNAL } from '../../socle/cles';
import { MagasinEntrees, type Entrees } from '../../socle/magasin';
import type { CompteRendu } from '../../coffre/enregistreur';

const T = '2026-02-01T10:00:00.000Z';

function monter(initiales: Entrees, remplacer: () => Promise<CompteRendu> = async () => ({ reussi: true })) {
  const planifies: Entrees[] = [];
  const enregistreur = { planifier: (e: Entrees) => planifies.push(e), vider: vi.fn(), remplacer: vi.fn(remplacer) };
  const identite = { id: 'u1', nom: 'Ana' };
  let acces: ReturnType<typeof creerAcces> | null = null;
  const magasin: MagasinEntrees = new MagasinEntrees(
    initiales,
    creerGestionnaireChangement({
      fichesInitiales: initiales['dnmade.fiches'] ?? null,
      enregistreur,
      nomCourant: () => acces!.identite.nom,
      magasin: () => magasin,
      maintenant: () => T,
    }),
  );
  const recharger = vi.fn();
  acces = creerAcces({ magasin, enregistreur: enregistreur as never, identite, recharger });
  return { magasin, planifies, acces, recharger, enregistreur };
}

describe('the change handler', () => {
  it('a draft keystroke schedules the snapshot without touching the journal', () => {
    const { magasin, planifies } = monter({ 'dnmade.fiches': '[]' });
    magasin.setItem('dnmade.draft', '{"titre":"a"}');
    expect(planifies).toHaveLength(1);
    expect(planifies[0]![CLE_JOURNAL]).toBeUndefined();
  });

  it('a changed sheet stores the journal first, then schedules one snapshot holding both', () => {
    const { magasin, planifies } = monter({ 'dnmade.fiches': '[{"id":"a","titre":"x"}]' });
    magasin.setItem('dnmade.fiches', '[{"id":"a","titre":"y"}]');
    expect(planifies).toHaveLength(1);
    expect(JSON.parse(planifies[0]![CLE_JOURNAL]!)).toEqual({ a: { le: T, par: 'Ana' } });
    expect(planifies[0]!['dnmade.fiches']).toBe('[{"id":"a","titre":"y"}]');
  });

  it('two changes of one sheet within the same millisecond: the second is scheduled too', () => {
    // The journal text is then identical, so storing it notifies nobody.
    const { magasin, planifies } = monter({ 'dnmade.fiches': '[{"id":"a","titre":"x"}]' });
    magasin.setItem('dnmade.fiches', '[{"id":"a","titre":"y"}]');
    magasin.setItem('dnmade.fiches', '[{"id":"a","titre":"z"}]');
    expect(planifies.at(-1)!['dnmade.fiches']).toBe('[{"id":"a","titre":"z"}]');
    expect(JSON.parse(planifies.at(-1)![CLE_JOURNAL]!)).toEqual({ a: { le: T, par: 'Ana' } });
  });

  it('the journal keeps the order of the sheets, number-like ids included', () => {
    const { magasin } = monter({ 'dnmade.fiches': '[]' });
    magasin.setItem('dnmade.fiches', '[{"id":"zz"},{"id":"42"},{"id":"b"},{"id":"7"}]');
    expect(Object.keys(JSON.parse(magasin.getItem(CLE_JOURNAL)!))).toEqual(['7', '42', 'zz', 'b']); // what JSON.parse makes of it
    expect(magasin.getItem(CLE_JOURNAL)!.match(/"(\w+)":\{/g)).toEqual(['"zz":{', '"42":{', '"b":{', '"7":{']);
  });

  it('a renaming is seen by the journal at once', () => {
    const { magasin, acces, planifies } = monter({});
    expect(acces.renommer('  Bo  Li ')).toBe(true);
    expect(acces.identite).toEqual({ id: 'u1', nom: 'Bo Li' });
    expect(magasin.getItem('zelmo.identite')).toBe('{"id":"u1","nom":"Bo Li"}');
    magasin.setItem('dnmade.fiches', '[{"id":"n"}]');
    expect(JSON.parse(planifies.at(-1)![CLE_JOURNAL]!).n.par).toBe('Bo Li');
    expect(acces.renommer('   ')).toBe(false);
    expect(acces.identite.nom).toBe('Bo Li');
  });
});

describe('remplacerEntrees', () => {
  it('writes the new map (journal last, missing keys removed), then reloads', async () => {
    const { magasin, acces, recharger, enregistreur } = monter({ 'dnmade.fiches': '[]', 'dnmade.vieux': 'x', 'zelmo.identite': 'i' });
    const journal = JSON.stringify({ a: { le: '2020-01-01T00:00:00.000Z', par: 'Collègue' } });
    await acces.remplacerEntrees({ [CLE_JOURNAL]: journal, 'dnmade.fiches': '[{"id":"a"}]', 'zelmo.identite': undefined as never });
    const ecrit = (enregistreur.remplacer.mock.calls[0] as unknown as [Entrees])[0];
    expect(Object.keys(ecrit)).toEqual(['dnmade.fiches', 'zelmo.identite', CLE_JOURNAL]);
    expect(ecrit[CLE_JOURNAL]).toBe(journal); // the given journal wins
    expect(ecrit['zelmo.identite']).toBe('i'); // given without a value: the store's is kept
    expect(magasin.entrees()).toEqual(ecrit);
    expect(recharger).toHaveBeenCalledOnce();
  });

  it('a failed write is answered with its error; nothing reloads and nothing changes', async () => {
    const avant = { 'dnmade.data': '{"v":1}', 'dnmade.fiches': '[{"id":"a"}]' };
    const { acces, recharger, magasin, planifies } = monter({ ...avant }, async () => ({ reussi: false, erreur: 'disque-inaccessible' }));
    await expect(acces.remplacerEntrees({ 'dnmade.data': '{}' })).rejects.toBe('disque-inaccessible');
    expect(recharger).not.toHaveBeenCalled();
    expect(magasin.entrees()).toEqual(avant);
    expect(planifies).toEqual([]);
  });
  it('lireEntree reads one stored text as it is, null when absent', () => {
    const { acces } = monter({ a: '1' });
    acces.ecrireEntree('b', '{"x":2}');
    expect([acces.lireEntree('a'), acces.lireEntree('b'), acces.lireEntree('c')]).toEqual(['1', '{"x":2}', null]);
  });
  it('lireEntrees is a copy', () => {
    const { acces, magasin } = monter({ a: '1' });
    acces.lireEntrees()['a'] = '2';
    acces.ecrireEntree('b', '3');
    expect(magasin.entrees()).toEqual({ a: '1', b: '3' });
  });
});
