import { describe, expect, it } from 'vitest';
import { buildData } from '../../espace/modele/construction';
import { ecCodeLbl, ecCodeShort, ecNum, ecOrd } from '../../espace/modele/codes-ec';
import { migrateData } from '../../espace/modele/migrations';
import {
  addMention, assocFor, blocName, compLabel, compsFor, ecEntry, ecLabel, ecsOfSem, refRemove, uesOfSem,
} from '../../espace/modele/referentiel';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { absorb, materialize, projectRef } from '../../espace/modele/vue';

describe('EC codes', () => {
  it.each([
    ['EC 2.3', 203], ['EC 10.3', 1003], ['C10.6', 1006], ['EC 4', 400], ['NE', 9999], ['', 9999],
  ])('%j sorts as %i', (code, n) => expect(ecNum(code)).toBe(n));

  it('"EC 2.3" sorts before "EC 10.3", a code without digits last', () => {
    expect(['NE', 'EC 10.3', 'EC 2.3'].sort((a, b) => ecNum(a) - ecNum(b))).toEqual(['EC 2.3', 'EC 10.3', 'NE']);
  });

  it.each([
    [{ 1: 'EC 2.3', 2: 'EC 10.3', 3: 'EC 18.3' }, 'EC 2.3 · EC 10.3 · EC 18.3', 'EC 2.3 · 10.3 · 18.3', 203],
    [{ 2: 'NE', 3: 'EC 20.2' }, 'NE · EC 20.2', 'NE · 20.2', 9999],
    [{}, '—', '—', 9999],
  ])('codes %j', (codes, lbl, court, ord) => {
    expect(ecCodeLbl({ codes })).toBe(lbl);
    expect(ecCodeShort({ codes })).toBe(court);
    expect(ecOrd({ codes })).toBe(ord);
  });
});

describe('queries on REF', () => {
  const REF = projectRef(migrateData(buildData(structuredClone(REF_DEFAULT), [])));

  it('lists the ECs of a semester once each, sorted by number, and their UEs in that order', () => {
    const s4 = ecsOfSem(REF, 'S4');
    expect(s4.map((e) => e.ec)).toEqual([
      'EC 9.1', 'EC 9.2', 'EC 10.1', 'EC 10.2', 'EC 10.3', 'EC 10.4', 'EC 10.5',
      'EC 11.1', 'EC 11.2', 'EC 11.3', 'EC 11.4', 'EC 12', 'NE',
    ]);
    expect(uesOfSem(REF, 'S4')).toEqual([
      'UE HUMANITES et CULTURE', 'UE METHODOLOGIES, TECHNIQUES ET LANGUES', 'UE ATELIERS DE CREATION', 'UE PROFESSIONNALISATION',
    ]);
    expect(ecsOfSem(REF, 'S1').map((e) => e.ec)).not.toContain('EC 11.4');
  });

  it('finds entries and writes labels', () => {
    const e = ecEntry(REF, 'EC 11.1', 'S3')!;
    expect(ecLabel(e)).toBe('EC 11.1 · Techniques et savoir-faire');
    expect(ecEntry(REF, 'EC 11.1', 'S1')).toBeUndefined();
    expect(compLabel(REF, 'C2.2')).toMatch(/^C2\.2 · Communiquer par oral/);
    expect(blocName(REF, 11)).toBe("Concevoir, conduire et superviser une production relevant du design d'objet");
    expect(blocName(REF, '12')).toBe('Bloc 12');
  });

  it('counts the competencies mobilised in a semester', () => {
    expect(compsFor(REF, 'S1').length).toBeGreaterThan(0);
    expect(compsFor(REF, 'S1').every((c) => c.ecs.some((e) => e.sem === 'S1'))).toBe(true);
    expect(compsFor(REF, 'S7')).toEqual([]);
  });
});

describe('changing what a mention retains', () => {
  function deuxMentions() {
    const d = migrateData(buildData(structuredClone(REF_DEFAULT), []));
    const autre = addMention(d, 'd0', 'DN MADE');
    return { d, autre: autre.id };
  }

  it('a new mention copies the framework without sharing it', () => {
    const { d, autre } = deuxMentions();
    expect(d.diplomes[1]).toMatchObject({ nom: 'DN MADE', mention: '', code: '' });
    expect(d.refs[autre]).toEqual(d.refs.d0);
    d.refs[autre]!.ecs[0]!.sems.pop();
    expect(d.refs.d0!.ecs[0]!.sems).toHaveLength(6);
  });

  it('removing a UE leaves its ECs without UE; removing an EC drops the links to it', () => {
    const { d, autre } = deuxMentions();
    const ref = d.refs[autre]!;
    const ue = ref.ues[0]!.id;
    const ec = ref.ecs[0]!.id;
    refRemove(ref, 'ues', ue);
    refRemove(ref, 'ecs', ec);
    expect(ref.ues.map((u) => u.id)).not.toContain(ue);
    expect(ref.ecs.filter((e) => e.ueId === ue)).toEqual([]);
    expect(ref.competences.flatMap((c) => c.ecs).some((l) => l.id === ec)).toBe(false);
    expect(d.dico.ecs.some((e) => e.id === ec)).toBe(true);
  });

  it('adding a competency from another mention keeps only the links to ECs the target retains', () => {
    const { d, autre } = deuxMentions();
    const ref = d.refs[autre]!;
    const c11 = d.dico.competences.find((c) => c.code === 'C1.1')!.id;
    const gardee = ref.ecs[4]!.id; // "Outils et langages numériques", linked to C1.1
    ref.ecs = ref.ecs.filter((e) => e.id === gardee);
    ref.competences = [];
    const a = assocFor(d, autre, 'competences', c11);
    expect(a).toEqual({ id: c11, bloc: '1', ecs: [{ id: gardee, sems: ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'] }] });
  });

  it.each([
    ['a UE gets all semesters and no ects', 'ues', { sems: ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'] }],
    ['an EC takes the first UE of the target and empty fields', 'ecs', { sems: [], ects: '', codes: {} }],
  ])('an element no mention retains: %s', (_nom, kind, attendu) => {
    const { d, autre } = deuxMentions();
    d.dico[kind as 'ues'].push({ id: 'neuf', nom: 'Neuf', code: '', couleur: '' });
    const a = assocFor(d, autre, kind as 'ues', 'neuf');
    expect(a).toMatchObject({ id: 'neuf', ...attendu });
    if (kind === 'ecs') expect(a.ueId).toBe(d.refs[autre]!.ues[0]!.id);
  });

  it('reads the active mention from its view, edits included', () => {
    const { d, autre } = deuxMentions();
    d.activeDiplome = autre;
    materialize(d);
    d.ecs!.splice(0, d.ecs!.length); // every EC removed in the view, not yet written back
    const c11 = d.dico.competences.find((c) => c.code === 'C1.1')!.id;
    expect(assocFor(d, autre, 'competences', c11).ecs).toEqual([]);
    absorb(d);
    expect(d.refs[autre]!.ecs).toEqual([]);
  });
});
