import { describe, expect, it } from 'vitest';
import { buildData, nettoyer } from '../../espace/modele/construction';
import { migrateData } from '../../espace/modele/migrations';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { ecsOf } from '../../espace/modele/referentiel';
import { projectRef } from '../../espace/modele/vue';
import type { Donnees } from '../../espace/modele/types';

function installer(): Donnees {
  return migrateData(buildData(structuredClone(REF_DEFAULT), []));
}

describe('source text clean-up', () => {
  it.each([
    ['UE PROFESSIONNALISA-TION', 'UE PROFESSIONNALISATION'],
    ['  A-B-C  ', 'ABC'],
    ['ÉCOLE-ÉTÉ', 'ÉCOLEÉTÉ'],
    ['Savoir-faire', 'Savoir-faire'],
    ['UE A - B', 'UE A - B'],
  ])('%j → %j', (brut, net) => expect(nettoyer(brut)).toBe(net));
});

describe('the default DN MADE framework', () => {
  const d = installer();
  const ref = d.refs[d.activeDiplome]!;
  const ecParNom = new Map(d.ecs!.map((e) => [e.nom, e]));

  it('installs one diploma "DN MADE" mention "Objet" with 11 blocks, 4 UEs, 13 ECs, 37 competencies', () => {
    expect(d.diplomes).toEqual([{ id: 'd0', nom: 'DN MADE', mention: 'Objet', code: '' }]);
    expect([ref.blocs.length, ref.ues.length, ref.ecs.length, ref.competences.length]).toEqual([11, 4, 13, 37]);
    expect(d.dico.competences).toHaveLength(37);
  });

  it('drops the hyphen of "UE PROFESSIONNALISA-TION" and clears the year codes', () => {
    expect(d.ues!.map((u) => u.nom)).toContain('UE PROFESSIONNALISATION');
    expect(d.niveaux.map((n) => [n.annee, n.code, n.label])).toEqual([[1, '', 'Initié'], [2, '', 'Guidé'], [3, '', 'Autonomie']]);
    expect(d.nvv2).toBe(true);
  });

  it.each([
    ['Humanités', { 1: 'EC 1.1', 2: 'EC 9.1', 3: 'EC 17.1' }, ['S1', 'S2', 'S3', 'S4', 'S5', 'S6']],
    ['Démarche de recherche en lien avec la pratique de projet', { 2: 'EC 11.4', 3: 'EC 19.4' }, ['S3', 'S4', 'S5', 'S6']],
    ["Parcours de professionnalisation et poursuite d'étude", { 1: 'EC 4', 2: 'EC 12', 3: 'EC 20.1' }, ['S1', 'S2', 'S3', 'S4', 'S5', 'S6']],
    ['Stage', { 2: 'NE', 3: 'EC 20.2' }, ['S4', 'S5']],
  ])('EC %s has its codes per year and its semesters', (nom, codes, sems) => {
    const ec = ecParNom.get(nom)!;
    expect(ec.codes).toEqual(codes);
    expect(ec.sems).toEqual(sems);
  });

  it('C1.1 carries EC 10.3, EC 11.1 and EC 11.3 in S3, and also EC 11.4 in S4', () => {
    const REF = projectRef(d);
    const c11 = REF.competences.find((c) => c.code === 'C1.1')!;
    expect(ecsOf(c11, 'S3').map((e) => e.ec)).toEqual(['EC 10.3', 'EC 11.1', 'EC 11.3']);
    expect(ecsOf(c11, 'S4').map((e) => e.ec)).toEqual(['EC 10.3', 'EC 11.1', 'EC 11.3', 'EC 11.4']);
    expect(ecsOf(c11, 'S3')[0]).toMatchObject({ nom: 'Outils et langages numériques', dn: 'DNO2', ue: 'UE METHODOLOGIES, TECHNIQUES ET LANGUES' });
    expect(REF.meta.diplome).toBe('DN MADE mention Objet');
  });

  it('every source link is the code of its EC for the year of its semester', () => {
    const codes = new Map(REF_DEFAULT.familles.map((f) => [f.nom, ecParNom.get(f.nom.slice(3))!.codes]));
    for (const c of REF_DEFAULT.competences) {
      for (const l of c.ecs) {
        expect(l.dn).toBe('DN' + (Math.floor((Number(l.sem[1]) - 1) / 2) + 1));
        expect(l.ec).toBe(codes.get(l.famille)![l.dn[2]!]);
      }
    }
  });
});
