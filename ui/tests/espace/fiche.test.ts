import { describe, expect, it } from 'vitest';
import { buildData } from '../../espace/modele/construction';
import { normaliserEchelles } from '../../espace/modele/echelles';
import { ajusterAuReferentiel, cleanOps, itemEcs, migF, migrerBrouillon, vierge } from '../../espace/modele/fiche';
import { migrateData } from '../../espace/modele/migrations';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { projectRef } from '../../espace/modele/vue';
import type { Fiche } from '../../espace/modele/types';
import ancienBrouillon from './fixtures/ancien-brouillon.json';

const REF = projectRef(migrateData(buildData(structuredClone(REF_DEFAULT), [])));
const ECH = normaliserEchelles({ actifs: ['acq', 'note'], def: 'note' });

describe('a fresh sheet', () => {
  it('takes the default scale, today, and the user as teacher', () => {
    const f = vierge(ECH, { prof: 'Camille Roy' });
    expect(f).toMatchObject({
      semestre: 'S1', preset: 'note', niveaux: ['Note / 20'], opts: { crit: true, obs: true, coef: true },
      profs: ['Camille Roy'], prof: 'Camille Roy', items: [], res: {},
    });
    expect(f.id).toMatch(/^[0-9a-z]{7}$/);
    expect(f.date).toBe(new Date().toISOString().slice(0, 10));
  });
});

describe('an older draft', () => {
  const f = migrerBrouillon(structuredClone(ancienBrouillon), ECH, REF);

  it('moves its older single fields into the current lists', () => {
    expect(f).toMatchObject({
      ues: ['UE ATELIERS DE CREATION'], classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027',
      livrables: ['Carnet de projet'], ecCodes: ['EC 11.1'], promoId: '', compCode: '', res: {},
    });
    for (const k of ['ue', 'support', 'ecCode', 'ec']) expect(f).not.toHaveProperty(k);
  });

  it('shows the criterion as the formulation where there was none', () => {
    expect(f.items[0]).toMatchObject({ code: 'C1.1', libelle: 'Tenir le carnet', op: '', livrables: ['Carnet de projet'] });
    expect(f.items[0]).not.toHaveProperty('critere');
    expect(f.items[1]).toMatchObject({ libelle: 'Déjà formulé', critere: 'ancien' });
    expect(f.ops[0]).toEqual({ id: 'g1', libelle: 'Regrouper les essais', livrables: [] });
  });

  it('leaves an unknown scale for the default one and recomputes EC codes for its semester', () => {
    expect([f.preset, f.niveaux]).toEqual(['note', ['Note / 20']]);
    expect(f.items[0]!.ecs).toEqual(['EC 11.1']);
    expect(f.items[2]!.ecs).toEqual([]);
  });

  it('is unchanged by a second migration', () => {
    const une = JSON.stringify(f);
    expect(JSON.stringify(migF(JSON.parse(une)))).toBe(une);
  });
});

describe('EC codes of an item', () => {
  const c11 = REF.competences.find((c) => c.code === 'C1.1');
  it.each([
    ['no EC chosen: all of the semester', [], ['EC 10.3', 'EC 11.1', 'EC 11.3']],
    ['restricted to the chosen ones', ['EC 11.3', 'EC 2.3'], ['EC 11.3']],
    ['none of the chosen ones: all', ['EC 2.3'], ['EC 10.3', 'EC 11.1', 'EC 11.3']],
  ])('%s', (_nom, ecCodes, attendu) => expect(itemEcs(c11, 'S3', ecCodes)).toEqual(attendu));
});

describe('groupings', () => {
  const fiche = (): Fiche => ({
    ...vierge(ECH),
    items: [
      { code: 'C1.1', ecs: [], libelle: '', livrables: ['A'], op: 'g', coef: 1 },
      { code: 'C2.1', ecs: [], libelle: 'propre', livrables: [], op: 'h', coef: 1 },
      { code: 'C2.2', ecs: [], libelle: '', livrables: [], op: 'h', coef: 1 },
      { code: 'C9.9', ecs: [], libelle: '', livrables: [], op: 'h', coef: 1 },
      { code: 'C3.1', ecs: [], libelle: '', livrables: [], op: 'disparu', coef: 1 },
    ],
    ops: [{ id: 'g', libelle: 'Formulation du groupe', livrables: ['A', 'B'] }, { id: 'h', libelle: '', livrables: [] }, { id: 'vide', libelle: '', livrables: [] }],
  });

  it('a grouping left with one item is dissolved into it; an empty one is removed', () => {
    const f = fiche();
    cleanOps(f);
    expect(f.ops.map((o) => o.id)).toEqual(['h']);
    expect(f.items[0]).toMatchObject({ op: '', libelle: 'Formulation du groupe', livrables: ['A', 'B'] });
    expect(f.items[4]!.op).toBe('');
  });

  it('after a framework edit, items whose competency left REF go and groupings are restored', () => {
    const f = fiche();
    f.semestre = 'S3';
    ajusterAuReferentiel(f, REF);
    expect(f.items.map((i) => i.code)).toEqual(['C1.1', 'C2.1', 'C2.2', 'C3.1']);
    expect(f.ops.map((o) => o.id)).toEqual(['h']);
    expect(f.items[0]!.ecs).toEqual(['EC 10.3', 'EC 11.1', 'EC 11.3']);
  });
});
