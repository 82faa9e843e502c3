// The school's identity: created empty (and stored) the first time it is read, each field stored
// as typed, a record's existing identity left as it is.
import { describe, expect, it } from 'vitest';
import { etabDe, saisirEtab } from '../../espace/modele/identite-etablissement';
import { espace, lire } from './outils';

describe('the school\'s identity', () => {
  it.each<[string, unknown, number, Record<string, string>]>([
    ['none yet: created empty and stored', undefined, 1, { nom: '', uai: '', ville: '', academie: '' }],
    ['a damaged one is replaced', 'Lycée', 1, { nom: '', uai: '', ville: '', academie: '' }],
    ['an existing one is read as it is', { nom: 'Lycée Pasteur', uai: '0000000A', ville: 'Lille', academie: 'Lille' }, 0,
      { nom: 'Lycée Pasteur', uai: '0000000A', ville: 'Lille', academie: 'Lille' }],
  ])('%s', (_, etab, ecritures, attendu) => {
    const { E, m } = espace();
    if (etab !== undefined) E.DATA.etab = etab as never;
    const avant = m.ecritures.length;
    expect(etabDe(E)).toEqual(attendu);
    expect(m.ecritures.length - avant).toBe(ecritures);
  });

  it('a field typed is stored at each keystroke', () => {
    const { E, m } = espace();
    saisirEtab(E, 'ville', 'Roubaix');
    saisirEtab(E, 'uai', '0590000X');
    expect(lire(m, 'dnmade.data').etab).toEqual({ nom: '', uai: '0590000X', ville: 'Roubaix', academie: '' });
  });
});
