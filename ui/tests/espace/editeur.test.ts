// The sheet's life in the editor: new, open, duplicate, save, the steps' limits, the line above
// the stepper and the summaries.
import { describe, expect, it } from 'vitest';
import { isoToday } from '../../espace/modele/calendrier';
import {
  aideEnregistrement, borneEtape, dupliquerFiche, ligneEtat, nouvelleFiche, ouvrirFiche, rapportEnregistrement, resumeEleves,
  resumesEtapes, saveFiche,
} from '../../espace/modele/editeur';
import { validerVersion } from '../../espace/modele/gestion-versions';
import { creerUi } from '../../espace/modele/interface';
import type { Fiche, Item } from '../../espace/modele/types';
import { lire } from './outils';
import { atelier } from './atelier';

const item = (code: string, autres: Partial<Item> = {}): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1, ...autres });

const enregistree = (champs: Partial<Fiche> = {}): Fiche => ({
  ...atelier().E.F, id: 'f1', titre: 'Rendu de projet', date: '2025-10-01', semestre: 'S3', classes: ['DNE-2024-2027'], classe: 'DNE-2024-2027',
  promoId: 'pE2', distribPrev: '2025-10-06', renduPrev: '2025-11-20', items: [item('C4.1', { op: 'g' }), item('C4.3', { op: 'g' })],
  ops: [{ id: 'g', libelle: 'Corpus', livrables: [] }], res: { s5: { n: { 'op:g': 2 } } }, suivi: { saisie: '2025-10-01', distrib: '2025-10-06' },
  restit: { 'DNE-2024-2027': '2025-12-01' }, refV: 'v1', ...champs,
});

describe('a new sheet', () => {
  it('takes the semester the sheet edited until now suggests, the user as teacher, step 1, nothing ticked', () => {
    const { E, m } = atelier({ brouillon: { promoId: 'pO2', classes: ['DNO-2024-2027'], date: '2026-03-10' } });
    const ui = creerUi();
    Object.assign(ui, { step: 3, eleve: 's1' });
    ui.sel.add('one:C1.1');
    const f = nouvelleFiche(E, ui);
    expect(f).toMatchObject({ semestre: 'S4', profs: ['Claire Fontaine'], prof: 'Claire Fontaine', classes: [], items: [], date: isoToday() });
    expect([ui.step, ui.sel.size, ui.eleve]).toEqual([1, 0, null]);
    expect(lire(m, 'dnmade.draft').id).toBe(f.id);
  });

  it('is on S1 when nothing suggests a semester, with no teacher when nobody is "C\'est moi"', () => {
    const { E } = atelier();
    delete E.DATA.moi;
    expect(nouvelleFiche(E, creerUi())).toMatchObject({ semestre: 'S1', profs: [], prof: '' });
  });
});

describe('opening, duplicating, saving', () => {
  it('opening deep-copies the saved sheet into the draft, makes its mention active and keeps the step', () => {
    const { E, m } = atelier();
    E.fiches = [enregistree()];
    const ui = creerUi();
    ui.step = 2;
    const f = ouvrirFiche(E, ui, 'f1')!;
    f.items[0]!.libelle = 'modifié';
    expect(E.fiches[0]!.items[0]!.libelle).toBe('');
    expect([E.DATA.activeDiplome, ui.step, lire(m, 'dnmade.draft').id]).toEqual(['dE', 2, 'f1']);
    expect(ouvrirFiche(E, ui, 'absent')).toBeUndefined();
  });

  it('duplicating keeps the work and results, renews identity and dates, and drops the example mark', () => {
    const { E } = atelier();
    E.fiches = [enregistree({ demo: true })];
    const f = dupliquerFiche(E, creerUi(), 'f1', '2026-01-05')!;
    expect(f.id).not.toBe('f1');
    expect(f).toMatchObject({
      titre: 'Rendu de projet (copie)', date: '2026-01-05', suivi: { saisie: '2026-01-05', distrib: '2025-10-06' },
      res: { s5: { n: { 'op:g': 2 } } }, restit: { 'DNE-2024-2027': '2025-12-01' }, refV: 'v1', ops: [{ id: 'g', libelle: 'Corpus' }],
    });
    for (const champ of ['distribPrev', 'renduPrev', 'demo']) expect(f).not.toHaveProperty(champ);
    expect(E.fiches).toHaveLength(1);
    expect(saveFiche(E)).toBe(false);
    expect(E.fiches.map((x) => x.titre)).toEqual(['Rendu de projet (copie)', 'Rendu de projet']);
  });

  it('a first save creates the follow-up, pins the version that applies and comes first; an update stays in place', () => {
    const { E, m } = atelier();
    E.fiches = [enregistree()];
    const v = validerVersion(E, '2025-09-01', '').version;
    E.F.classes = ['DNO-2024-2027'];
    E.F.promoId = 'pO2';
    E.F.titre = 'Nouvelle';
    expect(saveFiche(E)).toBe(false);
    expect(lire(m, 'dnmade.fiches').map((x: Fiche) => x.titre)).toEqual(['Nouvelle', 'Rendu de projet']);
    expect(E.fiches[0]).toMatchObject({ refV: v.id, suivi: { saisie: '2025-10-14' } });
    E.F.titre = 'Nouvelle, revue';
    expect(saveFiche(E)).toBe(true);
    expect(lire(m, 'dnmade.fiches').map((x: Fiche) => x.titre)).toEqual(['Nouvelle, revue', 'Rendu de projet']);
    E.F.items.push(item('C1.1'));
    expect(E.fiches[0]!.items).toHaveLength(0);
  });

  it.each([
    [1, false, 'Évaluation enregistrée dans « Mes évaluations ».'],
    [2, true, 'Évaluation mise à jour.'],
    [3, false, "Évaluation enregistrée — le Word et l'Excel se génèrent d'ici, quand tu veux."],
    [3, true, "Évaluation mise à jour — le Word et l'Excel se génèrent d'ici, quand tu veux."],
    [4, false, 'Évaluation enregistrée.'],
    [4, true, 'Évaluation et résultats mis à jour.'],
  ])('the report of a save at step %i (update: %s)', (etape, maj, rapport) => {
    expect(rapportEnregistrement(etape, maj)).toBe(rapport);
  });
});

describe('steps, the line above them, their summaries', () => {
  it.each([
    [0, true, 1], [-3, false, 1], [2, false, 2], [4, false, 3], [4, true, 4], [9, true, 4], [Number.NaN, true, 1], [2.7, true, 2],
  ])('goStep(%d) with the module Élèves %s goes to step %i', (n, eleves, etape) => {
    expect(borneEtape(n, eleves)).toBe(etape);
  });

  it('says whether the draft is saved, and which framework version it follows', () => {
    const { E } = atelier();
    expect(ligneEtat(E)).toBe('Nouvelle évaluation');
    expect(aideEnregistrement(E)).toBe("Enregistre-la pour la retrouver dans « Mes évaluations » : c'est de là que sortent le Word et l'Excel.");
    validerVersion(E, '2025-09-01', '');
    E.F.classes = ['DNO-2024-2027'];
    E.F.promoId = 'pO2';
    saveFiche(E);
    expect(ligneEtat(E)).toBe('Évaluation enregistrée — les modifications sont à ré-enregistrer · référentiel DN MADE mention Objet, version du 1 septembre 2025');
    expect(aideEnregistrement(E)).toBe("Déjà dans « Mes évaluations » — enregistre pour la mettre à jour, le Word et l'Excel se génèrent de là-bas.");
  });

  it.each<[string, Fiche['res'], string]>([
    ['nobody entered', {}, '0 / 3 évalué'],
    ['one complete, one partial', { s1: { n: { 'op:g': 1, 'one:C1.1': 2 } }, s2: { n: { 'one:C1.1': 0 } } }, '1 / 3 évalué · 1 en cours'],
    ['two complete', { s1: { n: { 'op:g': 1, 'one:C1.1': 2 } }, s2: { n: { 'op:g': 1, 'one:C1.1': 2 } } }, '2 / 3 évalués'],
    ['all complete', Object.fromEntries(['s1', 's2', 's3'].map((s) => [s, { n: { 'op:g': 0, 'one:C1.1': 3 } }])), '3 évalués — complet'],
  ])('step 4 summary: %s', (_cas, res, resume) => {
    const { E } = atelier({
      brouillon: {
        classes: ['DNO-2024-2027'], items: [item('C4.1', { op: 'g' }), item('C4.3', { op: 'g' }), item('C1.1')],
        ops: [{ id: 'g', libelle: '', livrables: [] }], res,
      },
    });
    expect(resumeEleves(E, E.F)).toBe(resume);
  });

  it('summarises the four steps', () => {
    const { E } = atelier({ brouillon: { semestre: 'S3', livrables: ['Carnet de projet'], items: [item('C1.1')] } });
    expect(resumesEtapes(E)).toEqual({
      1: '1 livrable attendu', 2: '1 retenue sur 36 au S3', 3: '1 ligne · 0 regroupement · 0 formulée', 4: 'aucun élève',
    });
  });
});
