import { describe, expect, it } from 'vitest';
import { migrateData } from '../../espace/modele/migrations';
import { absorb, cloneV, materialize, projectRef, sansVue } from '../../espace/modele/vue';
import type { Donnees } from '../../espace/modele/types';

const TOUS = ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'];

/** A record with one mention: UE "u" (its semesters given), EC "e" in it, EC "x" without UE, competency "c". */
function record(semsUe: string[], semsEc: string[], liens: { id: string; sems: string[] }[]): Donnees {
  return migrateData({
    diplomes: [{ id: 'd', nom: 'DN MADE', mention: 'Objet', code: '' }],
    activeDiplome: 'd',
    ecv2: true,
    nvv2: true,
    dico: {
      ues: [{ id: 'u', nom: 'UE A', code: '', couleur: '#111111' }],
      ecs: [{ id: 'e', nom: 'Projet', couleur: '' }, { id: 'x', nom: 'Seul', couleur: '#333333' }],
      blocs: [{ id: 'b', num: '1', nom: 'Bloc un' }],
      competences: [{ id: 'c', code: 'C1', libelle: 'Faire' }],
    },
    refs: {
      d: {
        ues: [{ id: 'u', sems: semsUe }],
        ecs: [
          { id: 'e', ueId: 'u', sems: semsEc, ects: '', codes: { 1: 'EC 2.3', 2: 'EC 10.3' } },
          { id: 'x', ueId: '', sems: TOUS, ects: '', codes: { 1: 'EC 7' } },
        ],
        blocs: [{ id: 'b' }],
        competences: [{ id: 'c', bloc: '1', ecs: liens }],
      },
    },
  });
}

describe('the visibility rule of REF', () => {
  it.each([
    ['an EC of S1–S6 in a UE of S1–S2, linked in S1–S3', ['S1', 'S2'], TOUS, [{ id: 'e', sems: ['S1', 'S2', 'S3'] }], ['S1', 'S2']],
    ['a link without semesters takes those of the EC', TOUS, ['S2', 'S3'], [{ id: 'e', sems: [] }], ['S2', 'S3']],
    ['link semesters outside the EC give nothing', TOUS, ['S1'], [{ id: 'e', sems: ['S4'] }], []],
    ['a link to an EC without UE gives nothing', TOUS, TOUS, [{ id: 'x', sems: TOUS }], []],
    ['a link to an unknown EC gives nothing', TOUS, TOUS, [{ id: 'zz', sems: TOUS }], []],
  ])('%s', (_nom, semsUe, semsEc, liens, attendus) => {
    const REF = projectRef(record(semsUe, semsEc, liens));
    expect(REF.competences[0]!.ecs.map((e) => e.sem)).toEqual(attendus);
    expect(REF.ecs.map((e) => e.id)).toEqual(['e']);
  });

  it('gives each entry the code of its year, the EC details and the year identifier', () => {
    const REF = projectRef(record(TOUS, TOUS, [{ id: 'e', sems: ['S1', 'S3', 'S5'] }]));
    expect(REF.competences[0]!.ecs).toEqual([
      { ec: 'EC 2.3', id: 'e', nom: 'Projet', couleur: '#9aa2ae', ue: 'UE A', sem: 'S1', dn: 'DNO1' },
      { ec: 'EC 10.3', id: 'e', nom: 'Projet', couleur: '#9aa2ae', ue: 'UE A', sem: 'S3', dn: 'DNO2' },
      { ec: 'EC 2.3', id: 'e', nom: 'Projet', couleur: '#9aa2ae', ue: 'UE A', sem: 'S5', dn: 'DNO3' },
    ]);
    expect(REF.meta).toMatchObject({ diplome: 'DN MADE mention Objet', diplomeNom: 'DN MADE', mention: 'Objet', blocTint: '#D1F1DA' });
    expect(REF.blocs).toEqual([{ num: '1', nom: 'Bloc un' }]);
  });

  it('names an EC by its codes when its name is blank, and a UE without name "UE non précisée"', () => {
    const d = record(TOUS, TOUS, []);
    d.ecs![0]!.nom = ' ';
    d.ues![0]!.nom = '';
    const REF = projectRef(d);
    expect(REF.ecs[0]).toMatchObject({ nom: 'EC 2.3 · EC 10.3', ue: 'UE non précisée' });
  });
});

describe('the materialised view', () => {
  it('joins dictionary entries and associations, with defaults, and skips associations without entry', () => {
    const d = record(TOUS, TOUS, [{ id: 'e', sems: ['S1'] }, { id: '', sems: ['S2'] } as never]);
    d.refs.d!.ues.push({ id: 'perdu', sems: [] });
    d.refs.d!.ecs.push({ id: 'x2' } as never);
    d.dico.ecs.push({ id: 'x2', nom: 'Nu', couleur: '' });
    materialize(d);
    expect(d._viewOf).toBe('d');
    expect(d.ues!.map((u) => u.id)).toEqual(['u']);
    expect(d.ecs![2]).toEqual({ id: 'x2', nom: 'Nu', couleur: '#9aa2ae', ueId: '', sems: [], ects: '', codes: {} });
    expect(d.competences![0]).toMatchObject({ diplomeId: 'd', ecIds: ['e'], ecs: [{ id: 'e', sems: ['S1'] }], bloc: '1' });
  });

  it('absorb writes edits back: dictionary fields, associations, new items get ids', () => {
    const d = record(TOUS, TOUS, [{ id: 'e', sems: ['S1'] }]);
    d.ues![0]!.nom = 'UE renommée';
    d.competences!.push({ code: 'C2', libelle: 'Nouvelle', bloc: '', ecIds: ['e'] } as never);
    absorb(d);
    expect(d.dico.ues[0]!.nom).toBe('UE renommée');
    const nouvelle = d.refs.d!.competences[1]!;
    expect(nouvelle.id).toMatch(/^c[0-9a-z]+$/);
    expect(nouvelle.ecs).toEqual([{ id: 'e', sems: [] }]);
    expect(d.dico.competences.find((c) => c.id === nouvelle.id)).toEqual({ id: nouvelle.id, code: 'C2', libelle: 'Nouvelle' });
  });

  it('absorb does nothing for a view of an unknown diploma', () => {
    const d = record(TOUS, TOUS, []);
    d._viewOf = 'inconnu';
    d.ues![0]!.nom = 'X';
    absorb(d);
    expect(d.dico.ues[0]!.nom).toBe('UE A');
  });

  it('copies association fields without sharing arrays', () => {
    const liens = [{ id: 'e', sems: ['S1'] }];
    const c = cloneV(liens);
    c[0]!.sems.push('S2');
    expect(liens[0]!.sems).toEqual(['S1']);
    expect(cloneV('texte')).toBe('texte');
  });

  it('is never stored', () => {
    const stocke = sansVue(record(TOUS, TOUS, []));
    for (const k of ['ues', 'ecs', 'blocs', 'competences', '_viewOf']) expect(stocke).not.toHaveProperty(k);
  });
});
