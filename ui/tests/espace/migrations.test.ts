import { describe, expect, it } from 'vitest';
import { buildData, refVideSource } from '../../espace/modele/construction';
import { migrateData } from '../../espace/modele/migrations';
import { projectRef, sansVue } from '../../espace/modele/vue';
import { ecsOf } from '../../espace/modele/referentiel';
import ancienPlat from './fixtures/ancien-plat.json';
import intermediaire from './fixtures/intermediaire-matieres.json';

const fixture = <T>(f: T): any => structuredClone(f);

describe('building a record', () => {
  it('from the empty framework gives one diploma "Diplôme" (d0) with an empty framework', () => {
    const d = migrateData(buildData(refVideSource(), ['Carnet']));
    expect(d.diplomes).toEqual([{ id: 'd0', nom: 'Diplôme', mention: '', code: '' }]);
    expect(d.activeDiplome).toBe('d0');
    expect(d.refs).toEqual({ d0: { ues: [], ecs: [], blocs: [], competences: [] } });
    expect(d.livrables).toEqual([{ nom: 'Carnet', type: '' }]);
  });

  it('numbers ECs in source order, ignores a second family of the same name, creates unknown ones under the first UE', () => {
    const d = buildData({
      ues: [{ nom: 'UE A', couleur: '#111' }],
      familles: [
        { nom: 'EC Un', ue: 'UE A' },
        { nom: 'EC Deux', ue: 'UE B', couleur: '#222' },
        { nom: 'EC Un', ue: 'UE B' },
      ],
      competences: [{ code: 'C1', ecs: [
        { ec: 'EC 1', famille: 'EC Un', sem: 'S3' },
        { ec: 'EC 9', famille: 'EC Un', sem: 'S4' },
        { ec: 'EC 7', famille: 'EC Trois', sem: 'S1' },
        { ec: 'EC 2', famille: 'EC Un', sem: 'S1' },
      ] }],
    }, []);
    expect(d.ues.map((u: any) => [u.id, u.nom, u.couleur])).toEqual([['u0', 'UE A', '#111'], ['u1', 'UE B', '#9aa2ae']]);
    expect(d.ecs.map((e: any) => [e.id, e.nom, e.ueId, e.sems, e.codes])).toEqual([
      ['e0', 'Un', 'u0', ['S1', 'S3', 'S4'], { 2: 'EC 1', 1: 'EC 2' }],
      ['e1', 'Deux', 'u1', [], {}],
      ['e2', 'Trois', 'u0', ['S1'], { 1: 'EC 7' }],
    ]);
    expect(d.competences[0].ecs).toEqual([{ id: 'e0', sems: ['S1', 'S3', 'S4'] }, { id: 'e2', sems: ['S1'] }]);
  });
});

describe('diplomas from the older single label', () => {
  it.each([
    ['DN MADE mention Objet', 'DN MADE', 'Objet'],
    ['Licence MENTION Design graphique ', 'Licence', 'Design graphique'],
    ['BTS Design', 'BTS Design', ''],
    ['mention Espace', 'Diplôme', 'Espace'],
    ['', 'Diplôme', ''],
  ])('%j gives %j mention %j', (diplome, nom, mention) => {
    const d = migrateData({ diplome });
    expect(d.diplomes[0]).toMatchObject({ id: 'd0', nom, mention });
  });

  it('repairs an active mention that is not a diploma', () => {
    const d = migrateData({ diplomes: [{ id: 'dA', nom: 'X' }], activeDiplome: 'zz', dico: {}, refs: {} });
    expect(d.activeDiplome).toBe('dA');
    expect(d.refs.dA).toEqual({ ues: [], ecs: [], blocs: [], competences: [] });
  });
});

describe('the older flat record', () => {
  const d = migrateData(fixture(ancienPlat));
  const ref = d.refs.d0!;

  it('splits into dictionary and associations with one EC per name and UE, carrying a code per year', () => {
    expect(d.dico.ecs).toEqual([
      { id: 'e1', nom: 'Pratique du projet', couleur: '#112233' },
      { id: 'e3', nom: 'Techniques', couleur: '#8DABC7' },
    ]);
    expect(ref.ecs).toEqual([
      { id: 'e1', ueId: 'u1', sems: ['S1', 'S2', 'S3', 'S4'], ects: '', codes: { 1: 'EC 3.2', 2: 'EC 11.2' } },
      { id: 'e3', ueId: 'u1', sems: ['S1', 'S2', 'S3'], ects: '', codes: { 1: 'EC 3.1', 2: 'EC 11.1' } },
    ]);
    expect(ref.ues).toEqual([{ id: 'u1', sems: ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'] }]);
  });

  it('turns links into merged, sorted semesters per EC and drops unknown ECs', () => {
    expect(ref.competences).toEqual([
      { id: 'k1', bloc: '1', ecs: [{ id: 'e1', sems: ['S1', 'S2', 'S3', 'S4'] }, { id: 'e3', sems: ['S1', 'S2'] }] },
      { id: 'k2', bloc: '1', ecs: [{ id: 'e3', sems: ['S3'] }] },
    ]);
  });

  it('merges blocks that differ only by case and spaces', () => {
    expect(d.dico.blocs).toHaveLength(1);
    expect(d.dico.blocs[0]).toMatchObject({ num: '1', nom: 'Créer' });
    expect(ref.blocs).toEqual([{ id: d.dico.blocs[0]!.id }]);
  });

  it('clears the "DN n" year codes once, keeps the others, and leaves no older field', () => {
    expect(d.niveaux.map((n) => n.code)).toEqual(['', '', 'G3']);
    expect(d.livrables).toEqual([{ nom: 'Carnet de projet', type: '' }, { nom: 'Oral', type: 'Oral' }]);
    const stocke = sansVue(d);
    for (const k of ['diplome', 'source', 'matieres', 'ues', 'ecs', 'blocs', 'competences', '_viewOf']) expect(stocke).not.toHaveProperty(k);
    expect(d).toMatchObject({ ecv2: true, nvv2: true, blocTint: '#EEEEEE', enseignants: [] });
  });

  it('projects the year-2 code in S3 and both year-1 codes in S1', () => {
    const REF = projectRef(d);
    const c = REF.competences.find((x) => x.code === 'C1.1')!;
    expect(ecsOf(c, 'S3').map((e) => [e.ec, e.dn])).toEqual([['EC 11.2', 'DNG2']]);
    expect(ecsOf(c, 'S1').map((e) => e.ec)).toEqual(['EC 3.2', 'EC 3.1']);
  });

  it('is stable: migrating the migrated record again changes nothing', () => {
    const une = JSON.stringify(sansVue(d));
    expect(JSON.stringify(sansVue(migrateData(JSON.parse(une))))).toBe(une);
  });
});

describe('year codes', () => {
  it.each([
    ['DN1', ''], ['dn 2', ''], ['DN  3', ''], [' DN3 ', ''], ['DNO1', 'DNO1'], ['DN12', 'DN12'], ['Année 1', 'Année 1'],
  ])('%j becomes %j', (code, attendu) => {
    const d = migrateData({ niveaux: [{ annee: 1, code, label: '' }] });
    expect(d.niveaux[0]!.code).toBe(attendu);
  });

  it('are cleared only once (marker nvv2)', () => {
    const d = migrateData({ niveaux: [{ annee: 1, code: 'DN1' }] });
    d.niveaux[0]!.code = 'DN1';
    expect(migrateData(JSON.parse(JSON.stringify(sansVue(d)))).niveaux[0]!.code).toBe('DN1');
  });
});

describe('the older subject level and one EC per year', () => {
  const d = migrateData(fixture(intermediaire));
  const ref = d.refs.dA!;

  it('gives ECs the UE, name and colour of their subject, then merges them by name and UE', () => {
    expect(ref.ecs).toEqual([{ id: 'e1', ueId: 'u1', sems: ['S1', 'S2', 'S3'], ects: '', codes: { 1: 'EC 3.2', 2: 'EC 11.2' } }]);
    expect(d.dico.ecs).toEqual([
      { id: 'e1', nom: 'Projet', couleur: '#222222' },
      { id: 'e7', nom: 'Orpheline', couleur: '#9aa2ae' },
    ]);
    expect(d.dico).not.toHaveProperty('matieres');
    expect(ref).not.toHaveProperty('matieres');
  });

  it('turns a competency\'s EC ids into links to the kept EC with the old semesters', () => {
    expect(ref.competences).toEqual([{ id: 'c1', bloc: '', ecs: [{ id: 'e1', sems: ['S3'] }] }]);
    expect(d.ecv2).toBe(true);
    expect(d.niveaux[0]!.code).toBe('DN1'); // nvv2 was already set
  });
});

describe('damaged records', () => {
  it.each([
    ['null', null],
    ['a list', [1, 2]],
    ['wrong types everywhere', { diplomes: 'x', dico: 3, refs: [], niveaux: {}, livrables: 'a', ues: [null, 4, { id: 'u', nom: null }] }],
  ])('%s loads as a usable record', (_nom, brut) => {
    const d = migrateData(brut);
    expect(d.diplomes.length).toBe(1);
    expect(d.refs[d.activeDiplome]).toBeDefined();
    expect(() => projectRef(d)).not.toThrow();
  });
});

describe('two older flat diplomas that reuse the same element ids', () => {
  // Each diploma was numbered from u1, e1, k1: links must stay within their own diploma.
  const brut = () => ({
    diplomes: [{ id: 'dA', nom: 'DN MADE', mention: 'Objet' }, { id: 'dB', nom: 'DN MADE', mention: 'Espace' }],
    activeDiplome: 'dA',
    ues: [
      { id: 'u1', nom: 'UE Ateliers', diplomeId: 'dA', sems: ['S2', 'S1', 'S2'] },
      { id: 'u1', nom: 'UE Culture', diplomeId: 'dB' },
    ],
    ecs: [
      { id: 'e1', nom: 'Projet', ueId: 'u1', diplomeId: 'dA', code: 'EC 1.1', sems: ['S1'] },
      { id: 'e1', nom: 'Histoire', ueId: 'u1', diplomeId: 'dB', code: 'EC 2.1', sems: ['S3'] },
      { id: 'e2', nom: 'Sans semestre', ueId: 'u1', diplomeId: 'dA', code: 'EC 9.9' },
    ],
    competences: [
      { id: 'k1', code: 'C1', libelle: 'Concevoir', diplomeId: 'dA', ecIds: ['e1'] },
      { id: 'k1', code: 'C1', libelle: 'Analyser', diplomeId: 'dB', ecIds: ['e1'] },
    ],
  });
  const d = migrateData(brut());
  const nom = (kind: 'ues' | 'ecs' | 'competences', id: string) =>
    d.dico[kind].find((x) => x.id === id)![kind === 'competences' ? 'libelle' : 'nom'];

  it('keeps every EC under its own diploma and its own UE', () => {
    expect(d.refs.dA!.ecs.map((a) => [nom('ecs', a.id), nom('ues', a.ueId)])).toEqual([
      ['Projet', 'UE Ateliers'],
      ['Sans semestre', 'UE Ateliers'],
    ]);
    expect(d.refs.dB!.ecs.map((a) => [nom('ecs', a.id), nom('ues', a.ueId), a.codes])).toEqual([
      ['Histoire', 'UE Culture', { 2: 'EC 2.1' }],
    ]);
  });

  it('links each competency to the EC of its own diploma, with that EC\'s semesters', () => {
    const liens = (dip: string) => d.refs[dip]!.competences.map((c) => [nom('competences', c.id), c.ecs.map((l) => [nom('ecs', l.id), l.sems])]);
    expect(liens('dA')).toEqual([['Concevoir', [['Projet', ['S1']]]]]);
    expect(liens('dB')).toEqual([['Analyser', [['Histoire', ['S3']]]]]);
  });

  it('keeps a UE\'s semesters sorted and without duplicates', () => {
    expect(d.refs.dA!.ues[0]!.sems).toEqual(['S1', 'S2']);
  });

  it('keeps the single code of an EC without semesters', () => {
    const a = d.refs.dA!.ecs.find((x) => nom('ecs', x.id) === 'Sans semestre')!;
    expect(a.codes).toEqual({ 1: 'EC 9.9' });
  });
});

describe('single codes of ECs without semesters', () => {
  it('go under the year of the competency links that use them (flat record)', () => {
    const d = migrateData({
      ues: [{ id: 'u1', nom: 'UE' }],
      ecs: [{ id: 'e1', nom: 'Atelier', ueId: 'u1', code: 'EC 12.1' }],
      competences: [{ id: 'k1', code: 'C1', libelle: 'X', ecs: [{ id: 'e1', sems: ['S4'] }] }],
    });
    expect(d.refs.d0!.ecs[0]!.codes).toEqual({ 2: 'EC 12.1' });
  });

  it('survive the merge of one EC per year', () => {
    const d = migrateData({
      diplomes: [{ id: 'dA', nom: 'DN MADE', mention: 'Objet', code: '' }],
      activeDiplome: 'dA',
      dico: { ues: [{ id: 'u1', nom: 'UE' }], ecs: [{ id: 'e1', nom: 'Atelier', code: 'EC 3.1' }, { id: 'e2', nom: 'Atelier', code: 'EC 11.1' }], blocs: [], competences: [{ id: 'k1', code: 'C1', libelle: 'X' }] },
      refs: { dA: { ues: [{ id: 'u1' }], ecs: [{ id: 'e1', ueId: 'u1', sems: ['S1'] }, { id: 'e2', ueId: 'u1', sems: [] }], blocs: [], competences: [{ id: 'k1', ecs: [{ id: 'e2', sems: ['S3'] }] }] } },
      nvv2: true,
    });
    expect(d.refs.dA!.ecs).toEqual([{ id: 'e1', ueId: 'u1', sems: ['S1'], ects: '', codes: { 1: 'EC 3.1', 2: 'EC 11.1' } }]);
  });
});

describe('a record with frameworks but no dictionary', () => {
  it('keeps its associations usable: every linked element is in the view', () => {
    const d = migrateData({
      diplomes: [{ id: 'dA', nom: 'DN MADE', mention: 'Objet', code: '' }],
      activeDiplome: 'dA',
      refs: { dA: {
        ues: [{ id: 'u1', sems: ['S1'] }],
        ecs: [{ id: 'e1', ueId: 'u1', sems: ['S1'], ects: '', codes: { 1: 'EC 1.1' } }],
        blocs: [{ id: 'b1' }],
        competences: [{ id: 'k1', bloc: '1', ecs: [{ id: 'e1', sems: ['S1'] }] }],
      } },
    });
    expect(d.dico.ues.map((x) => x.id)).toEqual(['u1']);
    expect(d.dico.ecs.map((x) => x.id)).toEqual(['e1']);
    expect(d.competences!.map((c) => c.id)).toEqual(['k1']);
    expect(d.ecs!.map((e) => [e.id, e.ueId])).toEqual([['e1', 'u1']]);
    const une = JSON.stringify(sansVue(d));
    expect(JSON.stringify(sansVue(migrateData(JSON.parse(une))))).toBe(une);
  });
});
