import { describe, expect, it } from 'vitest';
import {
  chargerEspace, modifierBrouillon, modifierBrouillonSi, persistData, persisterChargement, saveData, vueMention,
} from '../../espace/modele/espace';
import { ajouterMention, nouveauDiplome, supprimerDiplome } from '../../espace/modele/mentions';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { espace, lire, magasin } from './outils';

describe('loading the workspace', () => {
  it('an empty store gives one diploma "Diplôme" (d0), an empty framework, no sheets, no promotions, a blank draft', () => {
    const { E, m } = espace();
    expect(E.DATA.diplomes).toEqual([{ id: 'd0', nom: 'Diplôme', mention: '', code: '' }]);
    expect(E.REF).toMatchObject({ meta: { diplome: 'Diplôme', niveaux: [] }, blocs: [], ues: [], ecs: [], competences: [] });
    expect([E.fiches, E.promos]).toEqual([[], []]);
    expect(E.F).toMatchObject({ titre: '', semestre: 'S1', items: [], preset: 'maitrise' });
    expect(E.DATA.livrables).toHaveLength(10);
    expect(E.MOD).toMatchObject({ base: true, eleves: false, dn: false });
    expect(E.PREFS).toEqual({ critLabel: 'Critère observable' });
    // Loading writes nothing; the entry module stores the record once the views are up.
    expect(m.ecritures).toEqual([]);
    persistData(E);
    expect(m.ecritures.map((e) => e.cle)).toEqual(['dnmade.data']);
    expect(lire(m, 'dnmade.data').diplomes).toEqual([{ id: 'd0', nom: 'Diplôme', mention: '', code: '' }]);
  });

  it('an older installation builds its record from "dnmade.ref" and "dnmade.supports", and loses "dnmade.hist"', () => {
    const { E, m } = espace({ 'dnmade.ref': REF_DEFAULT, 'dnmade.supports': ['Maquette'], 'dnmade.hist': [1] });
    expect(E.DATA.diplomes[0]).toMatchObject({ nom: 'DN MADE', mention: 'Objet' });
    expect(E.REF.competences).toHaveLength(37);
    expect(E.DATA.livrables).toEqual([{ nom: 'Maquette', type: '' }]);
    expect(m.entrees.has('dnmade.hist')).toBe(false);
  });

  it.each([
    ['unreadable JSON', '{"diplomes":['],
    ['a number', '42'],
    ['a list', '[]'],
  ])('a "dnmade.data" holding %s counts as absent', (_nom, texte) => {
    const { E } = espace({ 'dnmade.data': texte, 'dnmade.fiches': 'pas du JSON', 'dnmade.promos': '{}', 'dnmade.draft': '"x"' });
    expect(E.DATA.diplomes[0]!.id).toBe('d0');
    expect([E.fiches, E.promos]).toEqual([[], []]);
    expect(E.F.items).toEqual([]);
  });

  it('reads the user as the teacher of a fresh draft, and keeps stored preferences and modules', () => {
    const { E } = espace({
      'dnmade.data': { diplomes: [{ id: 'd0', nom: 'X' }], enseignants: [{ id: 't1', nom: 'Camille Roy' }], moi: 't1' },
      'dnmade.prefs': { critLabel: 'Attendu' },
      'dnmade.modules': { eleves: true, dn: true },
      'dnmade.echelles': { actifs: ['acq'] },
    });
    expect(E.F).toMatchObject({ profs: ['Camille Roy'], preset: 'acq' });
    expect(E.PREFS.critLabel).toBe('Attendu');
    expect(E.MOD).toMatchObject({ eleves: true, dn: true });
  });
});

describe('promotions migrated at load', () => {
  const data = { diplomes: [{ id: 'd0', nom: 'DN MADE', mention: 'Objet', code: 'DNO' }] };

  it('an older promotion keeps the student ids and start year it got at the first load', () => {
    const m = magasin({ 'dnmade.data': data, 'dnmade.promos': [{ id: 'p1', diplomeId: 'd0', eleves: 'Ana\nLéo' }] });
    const premier = chargerEspace(m);
    persisterChargement(premier);
    const ids = premier.promos[0]!.liste.map((e) => e.id);
    expect(lire(m, 'dnmade.promos')[0]).toMatchObject({ liste: [{ id: ids[0], nom: 'Ana' }, { id: ids[1], nom: 'Léo' }], debut: premier.promos[0]!.debut });
    const second = chargerEspace(m);
    expect(second.promos[0]!.liste.map((e) => e.id)).toEqual(ids);
    const ecrits = m.ecritures.length;
    persisterChargement(second);
    expect(m.ecritures.slice(ecrits).map((e) => e.cle)).toEqual(['dnmade.data']); // nothing more to store
  });

  it('promotions already in shape are not rewritten', () => {
    const m = magasin({ 'dnmade.data': data });
    const E = chargerEspace(m);
    persisterChargement(E);
    expect(m.ecritures.map((e) => e.cle)).toEqual(['dnmade.data']);
  });
});

describe('writing after an edit', () => {
  it('saveData writes the view back, stores the record and the fitted draft, and repaints', () => {
    const { E, m } = espace({ 'dnmade.ref': REF_DEFAULT });
    let peint = 0;
    E.repeindre = () => { peint++; };
    E.F.semestre = 'S3';
    E.F.items = [{ code: 'C1.1', ecs: [], libelle: '', livrables: [], op: '', coef: 1 }, { code: 'C2.2', ecs: [], libelle: '', livrables: [], op: '', coef: 1 }];
    const c22 = E.DATA.competences!.findIndex((c) => c.code === 'C2.2');
    E.DATA.competences!.splice(c22, 1);
    saveData(E);
    expect(lire(m, 'dnmade.data').refs.d0.competences).toHaveLength(36);
    expect(lire(m, 'dnmade.draft').items).toEqual([expect.objectContaining({ code: 'C1.1', ecs: ['EC 10.3', 'EC 11.1', 'EC 11.3'] })]);
    expect(peint).toBe(1);
    saveData(E, false);
    expect(peint).toBe(1);
  });

  it('switching mentions keeps each one\'s framework and never stores the view', () => {
    const { E, m } = espace({ 'dnmade.ref': REF_DEFAULT });
    const copie = ajouterMention(E, 'd0')!;
    expect(copie.message).toBe('Mention ajoutée à DN MADE — référentiel recopié');
    expect(E.DATA.activeDiplome).toBe(copie.diplome.id);
    E.DATA.competences!.length = 0; // the new mention drops every competency
    saveData(E, false);
    const nouveau = nouveauDiplome(E);
    expect(nouveau.message).toBe('Diplôme ajouté — son référentiel est vide');
    expect(E.REF.competences).toEqual([]);
    vueMention(E, 'd0');
    expect(E.REF.competences).toHaveLength(37);
    const stocke = lire(m, 'dnmade.data');
    expect(stocke.refs[copie.diplome.id].competences).toEqual([]);
    expect(stocke.activeDiplome).toBe('d0');
    for (const k of ['ues', 'ecs', 'blocs', 'competences', '_viewOf']) expect(stocke).not.toHaveProperty(k);
  });

  it('deleting the active diploma activates the first remaining one; the last one stays', () => {
    const { E } = espace();
    const { diplome } = nouveauDiplome(E);
    expect(supprimerDiplome(E, diplome.id)).toBe(true);
    expect(E.DATA.activeDiplome).toBe('d0');
    expect(E.DATA.refs).not.toHaveProperty(diplome.id);
    expect(supprimerDiplome(E, 'd0')).toBe(false);
  });
});

describe('edits of the draft', () => {
  it.each<[string, (E: ReturnType<typeof espace>['E']) => unknown, unknown, number]>([
    ['an edit is stored at once, its result returned', (E) => modifierBrouillon(E, (f) => (f.titre = 'Affiche')), 'Affiche', 1],
    ['an edit that changed nothing is still stored', (E) => modifierBrouillon(E, () => undefined), undefined, 1],
    ['an edit that says it changed the draft is stored', (E) => modifierBrouillonSi(E, (f) => ((f.titre = 'Affiche'), true)), true, 1],
    ['an edit that says it changed nothing is not', (E) => modifierBrouillonSi(E, () => false), false, 0],
  ])('%s', (_, editer, resultat, ecritures) => {
    const { E, m } = espace();
    const avant = m.ecritures.length;
    expect(editer(E)).toBe(resultat);
    expect(m.ecritures.slice(avant).map((e) => e.cle)).toEqual(Array(ecritures).fill('dnmade.draft'));
    if (ecritures) expect(lire(m, 'dnmade.draft')).toEqual(JSON.parse(JSON.stringify(E.F)));
  });
});
