import { describe, expect, it } from 'vitest';
import { norm, type RefFilter } from '../../espace/modele/explorateur';
import { correspond, groupPairs, marquer, rechercheVide, refPairs, type CritereRecherche } from '../../espace/modele/recherche-referentiel';
import type { Espace, Vue } from '../../espace/modele/types';
import { projectRef } from '../../espace/modele/vue';
import { atelier } from './atelier';

const vueDe = (E: Espace) => E.DATA as unknown as Vue;
const SANS: RefFilter = { kind: '', value: '' };

describe('the search', () => {
  const critere = (q: string, autre: Partial<CritereRecherche> = {}): CritereRecherche => ({ q, filtre: SANS, sems: [], annee: 0, ...autre });
  const codes = (E: Espace, k: CritereRecherche) => [...new Set(refPairs(E.REF, vueDe(E), k).map((p) => p.comp.code))];

  it.each([
    ['  ÉTHIQUE ', ['C5.2']],
    ['c 5.2', ['C5.2']],
    ['DÉMARCHE DE RECHERCHE', null],
    ['zzz', []],
  ])('matches %j with accents and case ignored', (q, attendu) => {
    const { E } = atelier();
    const trouves = codes(E, critere(q));
    if (attendu) expect(trouves).toEqual(attendu);
    else {
      // Matching only by a link: every pair shown is a link to that EC.
      expect(trouves.length).toBeGreaterThan(0);
      expect(refPairs(E.REF, vueDe(E), critere(q)).every((p) => p.lien.nom.startsWith('Démarche'))).toBe(true);
    }
  });

  it('a competency that matches keeps all its links, within the semesters and year chosen', () => {
    const { E } = atelier();
    // "C2.2" would also find the links of "EC 2.2" (their squashed text holds "c2.2").
    const p = refPairs(E.REF, vueDe(E), critere('langue vivante étrangère'));
    expect(p.map((x) => x.lien.sem)).toEqual(['S1', 'S2', 'S3', 'S4', 'S5', 'S6']);
    expect(refPairs(E.REF, vueDe(E), critere('langue vivante étrangère', { annee: 2 })).map((x) => x.lien.sem)).toEqual(['S3', 'S4']);
    expect(refPairs(E.REF, vueDe(E), critere('langue vivante étrangère', { sems: ['S6'] })).map((x) => x.lien.ec)).toEqual(['EC 18.4']);
  });

  it('groups by semester in order, each competency once per group', () => {
    const { E } = atelier();
    const g = groupPairs(E.REF, refPairs(E.REF, vueDe(E), critere('', { filtre: { kind: 'bloc', value: '2' } })), 'sem');
    expect(g.map((x) => `${x.label} ${x.compte}`)).toEqual(['Semestre 1 2 comp.', 'Semestre 2 2 comp.', 'Semestre 3 2 comp.', 'Semestre 4 2 comp.', 'Semestre 5 2 comp.', 'Semestre 6 2 comp.']);
    const plat = groupPairs(E.REF, refPairs(E.REF, vueDe(E), critere('', { filtre: { kind: 'bloc', value: '2' } })), 'plat');
    expect(plat[0]!.lignes.map((l) => [l.comp.code, l.sems.length])).toEqual([['C2.1', 6], ['C2.2', 6]]);
    expect(rechercheVide('  zzz ')).toBe('Aucune compétence ne correspond à « zzz » avec ces filtres.');
    expect(rechercheVide('')).toBe('Aucune compétence ne correspond avec ces filtres.');
  });

  it.each([
    ['Démarche de recherche', 'DEMARCHE', ['', 'Démarche', ' de recherche']],
    ['Cre\u0301ation', 'création', ['', 'Cre\u0301ation', '']],
    ['la <b>Œuvre</b>', '<b>', ['la ', '<b>', 'Œuvre</b>']],
    ['rien', 'x', null],
  ] as const)('marks the first match of %j', (t, q, attendu) => {
    expect(marquer(t, q)).toEqual(attendu);
  });

  it('a hostile wording is searched and marked as the text it is', () => {
    const { E } = atelier();
    const c = E.DATA.competences!.find((x) => x.code === 'C2.2')!;
    c.libelle = '<img src=x onerror=alert(1)>';
    const ref = projectRef(E.DATA);
    const p = refPairs(ref, vueDe(E), critere('onerror'));
    expect(new Set(p.map((x) => x.comp.libelle))).toEqual(new Set(['<img src=x onerror=alert(1)>']));
    expect(marquer(c.libelle, 'onerror')).toEqual(['<img src=x ', 'onerror', '=alert(1)>']);
    expect(correspond(c.libelle, norm('IMG'))).toBe(true);
  });
});
