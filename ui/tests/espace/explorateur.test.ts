import { describe, expect, it } from 'vitest';
import {
  comptesTuiles, fitN, groupesRadial, hueOf, norm, refFilter, squash, tableCompSemestres, tableEcSemestres, tidy, wrapN, type RefFilter,
} from '../../espace/modele/explorateur';
import { refRemove } from '../../espace/modele/referentiel';
import type { Espace, Vue } from '../../espace/modele/types';
import { atelier } from './atelier';

const vueDe = (E: Espace) => E.DATA as unknown as Vue;
const ecNomme = (E: Espace, debut: string) => E.DATA.ecs!.find((e) => e.nom.startsWith(debut))!;
const SANS: RefFilter = { kind: '', value: '' };

describe('text keys and colours', () => {
  it.each([
    ['Démarche', 'demarche', 'demarche'],
    ['ŒUVRE É.1 — x', 'œuvre e.1 — x', 'uvree.1x'],
    ['C 5.2', 'c 5.2', 'c5.2'],
  ])('norm and squash of %j', (t, n, s) => {
    expect([norm(t), squash(t)]).toEqual([n, s]);
  });

  it('tidy joins a word cut between capitals; hueOf is stable', () => {
    expect(tidy(' UE PROFESSIONNALISA-TION ')).toBe('UE PROFESSIONNALISATION');
    expect(tidy('Arts-plastiques')).toBe('Arts-plastiques');
    expect(hueOf('')).toBe('hsl(0, 52%, 60%)');
    expect(hueOf('EC 1')).toBe(hueOf('EC 1'));
    // h = ((69 × 31 + 67) mod 360) for "EC".
    expect(hueOf('EC')).toBe(`hsl(${(69 * 31 + 67) % 360}, 52%, 60%)`);
  });
});

describe('label fitting', () => {
  it.each([
    ['short words packed', 'Outils et langages numériques', 10, 3, true, ['Outils et', 'langages', 'numériques']],
    ['a long word cut in cut mode', 'Professionnalisation', 8, 2, true, ['Profess…']],
    ['a long word split otherwise', 'Professionnalisation', 8, 4, false, ['Profess-', 'ionnali-', 'sation']],
    ['beyond the maximum the last line is cut', 'un deux trois quatre cinq six', 9, 2, true, ['un deux', 'trois…']],
  ] as const)('%s', (_cas, t, n, max, coupe, attendu) => {
    expect(wrapN(t, n, max, coupe)).toEqual(attendu);
  });

  it('fitN takes n from the box and the size, lines from the height when no maximum is given', () => {
    // n = round(60 / 5.5) = 11; lines = floor(60 / 11) = 5.
    expect(fitN('Ateliers de création et de recherche appliquée', 10, 11, 60)).toEqual(['Ateliers de', 'création et', 'de', 'recherche', 'appliquée']);
    expect(fitN('abcdef', 10, 11, 1)).toEqual(['ab…']);
  });
});

describe('the tiles and the filter', () => {
  it('counts the default framework, and follow a UE filter', () => {
    const { E } = atelier();
    expect(comptesTuiles(vueDe(E), SANS)).toEqual({ ue: '4 UE', ec: '13 EC', bloc: '11 blocs', comp: '37 compétences' });
    const ue = E.DATA.ues![0]!.nom;
    expect(comptesTuiles(vueDe(E), { kind: 'ue', value: ue })).toMatchObject({ ue: '1 UE', ec: '2 EC' });
  });

  it('an EC filter on an EC since removed is cleared', () => {
    const { E } = atelier();
    const stage = ecNomme(E, 'Stage');
    const f: RefFilter = { kind: 'ec', value: stage.id };
    expect(refFilter(vueDe(E), f)).toBe(f);
    refRemove(E.DATA, 'ecs', stage.id);
    expect(refFilter(vueDe(E), f)).toEqual(SANS);
  });
});

describe('the ECs grouped by UE', () => {
  it('one group per UE with ECs; "Sans UE" last unless a UE filter is set; a UE without EC is dropped', () => {
    const { E } = atelier();
    const v = vueDe(E);
    const hum = v.ues[0]!;
    for (const e of v.ecs) if (e.ueId === hum.id) e.ueId = '';
    const noms = (f: RefFilter) => groupesRadial(v, f).map((g) => `${g.nom}:${g.ecs.length}`);
    expect(noms(SANS)).toEqual([
      'UE METHODOLOGIES, TECHNIQUES ET LANGUES:5', 'UE ATELIERS DE CREATION:4', 'UE PROFESSIONNALISATION:2', 'Sans UE:2',
    ]);
    expect(noms({ kind: 'ue', value: 'UE ATELIERS DE CREATION' })).toEqual(['UE ATELIERS DE CREATION:4']);
  });
});

describe('the tables', () => {
  it.each([
    ['Démarche', [['·', 1], ['·', 1], ['11.4', 2], ['19.4', 2]]],
    ['Stage', [['·', 1], ['·', 1], ['·', 1], ['NE', 1], ['20.2', 1], ['·', 1]]],
    ['Humanités', [['1.1', 2], ['9.1', 2], ['17.1', 2]]],
  ] as const)('"EC × semestres": the cells of %s', (nom, cellules) => {
    const { E } = atelier();
    const ligne = tableEcSemestres(vueDe(E), SANS).flatMap((b) => b.lignes).find((l) => l.ec.nom.startsWith(nom))!;
    expect(ligne.cellules.map((c) => [c.texte, c.span])).toEqual(cellules);
  });

  it('"EC × semestres": a band per UE with its counts', () => {
    const { E } = atelier();
    const bandes = tableEcSemestres(vueDe(E), SANS);
    expect(bandes.map((b) => b.lignes.length)).toEqual([2, 5, 4, 2]);
    expect(bandes[3]!.sous).toMatch(/^2 EC · \d+ compétences$/);
  });

  it('"compétences × semestres": bands by block, per semester the distinct EC codes', () => {
    const { E } = atelier();
    const bandes = tableCompSemestres(vueDe(E), E.REF, SANS);
    expect(bandes).toHaveLength(11);
    expect(bandes[1]!.titre).toBe("Bloc 2 · S'exprimer et communiquer à l'oral, à l'écrit et dans au moins une langue étrangère");
    expect(bandes[1]!.sous).toBe('2 compétences');
    const c22 = bandes[1]!.lignes.find((l) => l.comp.code === 'C2.2')!;
    expect(c22.sems.map((s) => s.codes.join(','))).toEqual(['EC 2.4', 'EC 2.4', 'EC 10.4', 'EC 10.4', 'EC 18.4', 'EC 18.4']);
    expect(c22.total).toBe(3);
  });
});
