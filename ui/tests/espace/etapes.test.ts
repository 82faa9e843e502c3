// Steps 1 and 2 of the editor: what each group offers and what each choice changes; the progress
// of the promotions on each competency; the statuses it reads; the stepper's summaries.
import { describe, expect, it } from 'vitest';
import {
  barreProgres, cadrePick, filtreTexte, parBloc, passeFiltreProgres, pickProgress, resumeCompetences, toggleComp, toutDecocher,
} from '../../espace/modele/etape-competences';
import {
  aideRattachement, aideSemestre, ajouterAuxLivrablesEtab, ajouterLivrableSaisi, ajusterEchelleFiche, ajusterEtapeEvaluation,
  boutonsSemestre, changerDatePrevue, couleurUe, ecsAffectes, hueOf, livrablesOfferts, profsOfferts, promosOffertes, rattachement,
  resumeEvaluation, toggleClasse, toggleEc, toggleLivrable, toggleProf, toggleUe, validerLivrableSaisi,
} from '../../espace/modele/etape-evaluation';
import { DATE_INVALIDE, RENDU_AVANT } from '../../espace/modele/semestre-fiche';
import { compsFor } from '../../espace/modele/referentiel';
import { statutOf, type Statut } from '../../espace/modele/statuts';
import type { Fiche, Item } from '../../espace/modele/types';
import { lire } from './outils';
import { atelier, idEc } from './atelier';

const item = (code: string, autres: Partial<Item> = {}): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1, ...autres });

describe('step 1: deliverables', () => {
  it('offers the establishment\'s names then the sheet\'s own; turning one off takes it off every line', () => {
    const { E } = atelier({
      brouillon: {
        livrables: ['Carnet de projet', 'Affiche'],
        items: [item('C1.1', { livrables: ['Affiche', 'Carnet de projet'] })],
        ops: [{ id: 'g', libelle: '', livrables: ['Affiche'] }],
      },
    });
    const offerts = livrablesOfferts(E, E.F);
    expect([offerts.length, offerts[0], offerts.at(-1)]).toEqual([11, 'Carnet de projet', 'Affiche']);
    expect(toggleLivrable(E.F, 'Affiche')).toBe(false);
    expect([E.F.livrables, E.F.items[0]!.livrables, E.F.ops[0]!.livrables]).toEqual([['Carnet de projet'], ['Carnet de projet'], []]);
    expect(toggleLivrable(E.F, 'Diaporama')).toBe(true);
    expect(E.F.livrables).toEqual(['Carnet de projet', 'Diaporama']);
  });

  it.each([
    ['an empty name', '   ', 'vide', ['Carnet de projet']],
    ['a name of the establishment', ' Diaporama ', 'ajoute', ['Carnet de projet', 'Diaporama']],
    ['a name already on the sheet', 'Carnet de projet', 'deja', ['Carnet de projet']],
    ['a name outside the list, shown as typed', '<b>Affiche</b>', 'hors-liste', ['Carnet de projet', '<b>Affiche</b>']],
  ])('"Autre livrable…" with %s', (_cas, saisie, resultat, livrables) => {
    const { E } = atelier({ brouillon: { livrables: ['Carnet de projet'] } });
    expect(ajouterLivrableSaisi(E, E.F, saisie)).toBe(resultat);
    expect(E.F.livrables).toEqual(livrables);
  });

  it('"Oui, l\'ajouter" appends the name to the establishment\'s list once and stores the record', () => {
    const { E, m } = atelier();
    expect(ajouterAuxLivrablesEtab(E, 'Affiche A2')).toBe('« Affiche A2 » ajouté aux livrables.');
    ajouterAuxLivrablesEtab(E, 'Affiche A2');
    expect(lire(m, 'dnmade.data').livrables.filter((l: { nom: string }) => l.nom === 'Affiche A2')).toEqual([{ nom: 'Affiche A2', type: '' }]);
  });
});

describe('step 1: the draft stored only when an operation changed it', () => {
  type Atelier = ReturnType<typeof atelier>;
  const eleves = { classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', promoId: 'pO2' };
  it.each<[string, Partial<Fiche>, (E: Atelier['E']) => unknown, unknown, boolean]>([
    ['a typed deliverable joins the sheet', { livrables: [] }, (E) => validerLivrableSaisi(E, ' Diaporama '), 'ajoute', true],
    ['a deliverable outside the list joins it too', { livrables: [] }, (E) => validerLivrableSaisi(E, 'Maquette'), 'hors-liste', true],
    ['an empty name changes nothing', { livrables: [] }, (E) => validerLivrableSaisi(E, '  '), 'vide', false],
    ['a name already there changes nothing', { livrables: ['Affiche'] }, (E) => validerLivrableSaisi(E, 'Affiche'), 'deja', false],
    ['a planned hand-out is set', {}, (E) => changerDatePrevue(E, 'distribPrev', '2025-11-03'), null, true],
    ['a planned date removed', { renduPrev: '2025-12-01' }, (E) => changerDatePrevue(E, 'renduPrev', ''), null, true],
    ['a date that does not exist is refused', {}, (E) => changerDatePrevue(E, 'distribPrev', '2025-02-30'), DATE_INVALIDE, false],
    ['a deadline before the hand-out is refused', { distribPrev: '2025-11-03' }, (E) => changerDatePrevue(E, 'renduPrev', '2025-11-01'), RENDU_AVANT, false],
    ['a UE of another semester leaves the sheet when shown', { ues: ['UE inconnue'] }, ajusterEtapeEvaluation, undefined, true],
    ['a student no longer in the promotion leaves it', { ...eleves, eleveIds: ['parti'] }, ajusterEtapeEvaluation, undefined, true],
    ['a sheet that holds what step 1 shows is left alone', { ...eleves, eleveIds: ['s1'] }, ajusterEtapeEvaluation, undefined, false],
    ['a sheet without a scale takes the default one', { preset: '', niveaux: [] }, ajusterEchelleFiche, undefined, true],
    ['a sheet on an active scale keeps it', {}, ajusterEchelleFiche, undefined, false],
  ])('%s', (_, brouillon, operation, resultat, stocke) => {
    const { E, m } = atelier({ brouillon });
    const avant = m.ecritures.length;
    expect(operation(E)).toBe(resultat);
    expect(m.ecritures.length - avant).toBe(stocke ? 1 : 0);
    if (stocke) expect(lire(m, 'dnmade.draft')).toEqual(JSON.parse(JSON.stringify(E.F)));
  });
});

describe('step 1: promotions', () => {
  const puces = (E: ReturnType<typeof atelier>['E']) =>
    promosOffertes(E).map((p) => `${p.label}${p.choisie ? ' ✓' : ''}${p.desactivee ? ' ✗' : ''}`);

  it('offers the current promotions of every mention of the active diploma\'s name, by year then diploma order', () => {
    const { E } = atelier();
    expect(puces(E)).toEqual(['DNO1', 'DNO2', 'DNE2']);
  });

  it('disables the promotions of another year once one is chosen, and keeps chosen names that are no promotion', () => {
    const { E } = atelier();
    toggleClasse(E, 'DNO-2024-2027');
    toggleClasse(E, 'Groupe du jeudi 2');
    expect(puces(E)).toEqual(['DNO1 ✗', 'DNO2 ✓', 'DNE2', 'Groupe du jeudi 2 ✓']);
    expect(promosOffertes(E)[0]!.titre).toBe('DNO-2025-2028 · DN MADE mention Objet — autre année de formation que la promotion déjà choisie');
    expect([E.F.classe, E.F.promoId]).toEqual(['DNO-2024-2027, Groupe du jeudi 2', 'pO2']);
  });

  it('narrows to the promotions the user teaches', () => {
    const { E } = atelier();
    E.DATA.affectH = { '2025-2026': { pO1: { [idEc(E, 'Humanités')]: ['tC'] } } };
    expect(puces(E)).toEqual(['DNO1']);
  });

  it('shows what the sheet names even when that promotion is no longer current', () => {
    const { E } = atelier({ brouillon: { classes: ['DNO-2021-2024'], classe: 'DNO-2021-2024', promoId: 'pOfin' } });
    // It has left (year 5, counted as its last year 3): the current promotions are of another year.
    expect(puces(E)).toEqual(['DNO1 ✗', 'DNO2 ✗', 'DNE2 ✗', 'DNO-2021-2024 ✓']);
  });

  it('a promotion of another mention makes that mention active; the first name that is a promotion gives promoId', () => {
    const { E, m } = atelier();
    toggleClasse(E, 'Atelier libre');
    expect(E.F.promoId).toBe('');
    toggleClasse(E, 'DNE-2024-2027');
    expect([E.F.promoId, E.DATA.activeDiplome, lire(m, 'dnmade.data').activeDiplome]).toEqual(['pE2', 'dE', 'dE']);
    toggleClasse(E, 'DNE-2024-2027');
    expect([E.F.classes, E.F.promoId]).toEqual([['Atelier libre'], '']);
  });
});

describe('step 1: teachers and semester', () => {
  it('offers the teachers and the names already on the sheet; prof follows profs', () => {
    const { E } = atelier({ brouillon: { profs: ['Jean Ancien'], prof: 'Jean Ancien' } });
    expect(profsOfferts(E, E.F)).toEqual(['Claire Fontaine', 'Marc Dupuis', 'Inès Bernard', 'Jean Ancien']);
    toggleProf(E.F, 'Marc Dupuis');
    toggleProf(E.F, 'Jean Ancien');
    expect([E.F.profs, E.F.prof]).toEqual([['Marc Dupuis'], 'Marc Dupuis']);
  });

  it('disables the semesters outside the year of training, naming it and the promotions', () => {
    const { E } = atelier({ brouillon: { classes: ['DNO-2024-2027'], promoId: 'pO2', semestre: 'S3' } });
    const b = boutonsSemestre(E, E.F);
    expect(b.filter((x) => !x.desactive).map((x) => x.sem)).toEqual(['S3', 'S4']);
    expect(b[0]!.titre).toBe("Hors de l'année 2 (DNO2)");
    const libre = atelier().E;
    expect(boutonsSemestre(libre, libre.F).every((x) => !x.desactive)).toBe(true);
  });

  it('the semester hint: DN MADE label with that module, competencies mobilised, year, school year', () => {
    const { E } = atelier({ brouillon: { classes: ['DNO-2024-2027'], promoId: 'pO2', semestre: 'S3' } });
    expect(aideSemestre(E, E.F, E.REF)).toBe("36 compétences mobilisées · semestres d'année 2 · année scolaire 2025-2026");
    E.MOD.dn = true;
    expect(aideSemestre(E, E.F, E.REF)).toBe("DNO2 · Guidé · 36 compétences mobilisées · semestres d'année 2 · année scolaire 2025-2026");
  });

  it.each([['S1', 27], ['S2', 31], ['S3', 36], ['S4', 33], ['S5', 33], ['S6', 29]])(
    'the default framework mobilises in %s %i competencies',
    (sem, n) => {
      const { E } = atelier();
      expect(compsFor(E.REF, sem)).toHaveLength(n);
    },
  );
});

describe('step 1: UEs and ECs', () => {
  const enS3 = () => atelier({ brouillon: { semestre: 'S3', classes: ['DNO-2024-2027'], promoId: 'pO2', items: [item('C1.1')] } });

  it('EC 11.1 selects its UE; deselecting it, the last of its UE, deselects the UE; items follow', () => {
    const { E } = enS3();
    toggleEc(E.F, 'EC 11.1', E.REF);
    expect([E.F.ues, E.F.ecCodes, E.F.items[0]!.ecs]).toEqual([['UE ATELIERS DE CREATION'], ['EC 11.1'], ['EC 11.1']]);
    toggleEc(E.F, 'EC 9.1', E.REF);
    toggleEc(E.F, 'EC 11.1', E.REF);
    expect([E.F.ues, E.F.ecCodes, E.F.items[0]!.ecs]).toEqual([['UE HUMANITES et CULTURE'], ['EC 9.1'], ['EC 10.3', 'EC 11.1', 'EC 11.3']]);
    toggleEc(E.F, 'EC 9.1', E.REF);
    expect([E.F.ues, E.F.ecCodes, E.F.items[0]!.ecs]).toEqual([[], [], ['EC 10.3', 'EC 11.1', 'EC 11.3']]);
  });

  it('a UE selects its ECs of the semester, sorted by number, and shows their count; deselecting it clears them', () => {
    const { E } = enS3();
    toggleEc(E.F, 'EC 11.3', E.REF);
    let r = rattachement(E, E.F, E.REF);
    expect(r.ues.find((u) => u.ue === 'UE ATELIERS DE CREATION')).toMatchObject({ choisie: true, choisis: 1, total: 4, partielle: true });
    toggleUe(E.F, 'UE METHODOLOGIES, TECHNIQUES ET LANGUES', r, E.REF);
    expect(E.F.ecCodes).toEqual(['EC 10.1', 'EC 10.2', 'EC 10.3', 'EC 10.4', 'EC 10.5', 'EC 11.3']);
    expect(aideRattachement(E.F, (r = rattachement(E, E.F, E.REF)))).toBe('2 UE · 6 EC sélectionnés');
    toggleUe(E.F, 'UE ATELIERS DE CREATION', r, E.REF);
    expect(aideRattachement(E.F, rattachement(E, E.F, E.REF))).toBe('1 UE · 5 EC sélectionnés');
  });

  it('with teachers and an assignment this school year, only their ECs are offered (and what is selected)', () => {
    const { E } = enS3();
    E.DATA.affectH = { '2025-2026': { pO2: { [idEc(E, 'Humanités')]: ['tM'], [idEc(E, 'Stage')]: ['tM'], [idEc(E, 'Langues vivantes')]: ['tI'] } } };
    toggleProf(E.F, 'Claire Fontaine');
    expect(ecsAffectes(E, E.F)).toBeNull();
    toggleProf(E.F, 'Marc Dupuis');
    toggleEc(E.F, 'EC 11.1', E.REF);
    const r = rattachement(E, E.F, E.REF);
    expect(r.ecs.map((e) => e.ec)).toEqual(['EC 9.1', 'EC 11.1']);
    expect(r.ues.map((u) => u.ue)).toEqual(['UE HUMANITES et CULTURE', 'UE ATELIERS DE CREATION']);
    expect(aideRattachement(E.F, r)).toBe('1 UE · 1 EC sélectionné · EC limités à ceux de Marc Dupuis (2 sur 12)');
  });

  it.each([
    [[], 'Aucune UE ni EC précisé — toutes les compétences du semestre sont proposées'],
  ])('hint without choice', (ecCodes, aide) => {
    const { E } = enS3();
    E.F.ecCodes = ecCodes;
    expect(aideRattachement(E.F, rattachement(E, E.F, E.REF))).toBe(aide);
  });

  it('colours: the framework UE of that name, hyphens between capitals ignored, else a hue of the name', () => {
    const { E } = atelier();
    expect(couleurUe(E.REF, 'UE PROFESSIONNALISA-TION')).toBe('#D394B5');
    expect(hueOf('AB')).toBe((65 * 31 + 66) % 360);
    expect(couleurUe(E.REF, 'UE Inconnue')).toBe(`hsl(${hueOf('UE Inconnue')} 52% 60%)`);
  });
});

describe('step 2: the frame, the filter, the blocks, ticking', () => {
  const fiche = (champs: Partial<Fiche>) => atelier({ brouillon: { semestre: 'S3', ...champs } });

  it.each<[string, Partial<Fiche>, boolean, string, string | null]>([
    ['no EC chosen', {}, false,
      'Les 36 compétences du S3 — choisis des unités ou des enseignements à l\'étape 1 pour n\'en voir que la part concernée.', null],
    ['one EC chosen', { ecCodes: ['EC 11.4'], ues: ['UE ATELIERS DE CREATION'] }, false,
      "5 compétences portées par l'enseignement choisi à l'étape 1 (1 unité d'enseignement)", 'voir les 36 du semestre'],
    ['two ECs chosen', { ecCodes: ['EC 9.1', 'EC 11.4'], ues: ['UE HUMANITES et CULTURE', 'UE ATELIERS DE CREATION'] }, false,
      "9 compétences portées par les 2 enseignements choisis à l'étape 1 (2 unités d'enseignement)", 'voir les 36 du semestre'],
    ['every competency asked for', { ecCodes: ['EC 11.4'] }, true, 'Les 36 compétences du semestre', 'revenir aux 5 de la sélection'],
  ])('%s', (_cas, champs, tous, ligne, lien) => {
    const { E } = fiche(champs);
    const c = cadrePick(E, E.F, E.REF, tous);
    expect([c.ligne, c.lien]).toEqual([ligne, lien]);
  });

  it('shows ticked competencies even outside the frame; the filter reads code, wording and block', () => {
    const { E } = fiche({ ecCodes: ['EC 11.4'], items: [item('C2.2'), item('C11.1')] });
    const codes = cadrePick(E, E.F, E.REF, false).comps.map((c) => c.code);
    expect(codes).toContain('C2.2');
    expect(codes).toHaveLength(7);
    const c22 = E.REF.competences.find((c) => c.code === 'C2.2')!;
    expect(['c2.2', 'LANGUE VIVANTE', 'étrangère', 's\'exprimer et communiquer', ' ', 'C3'].map((q) => filtreTexte(q, c22, E.REF)))
      .toEqual([true, true, true, true, true, false]);
  });

  it('lists blocks in numeric order, competencies by number', () => {
    const { E } = fiche({});
    const blocs = parBloc(compsFor(E.REF, 'S3'), E.REF);
    expect(blocs.map((b) => b.num)).toEqual(['1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11']);
    expect(blocs[9]!.comps.map((c) => c.code)).toEqual(['C10.1', 'C10.2', 'C10.3', 'C10.4', 'C10.5', 'C10.6', 'C10.7']);
  });

  it('ticking appends an item with its EC codes; unticking removes it and restores the groupings', () => {
    const { E } = fiche({ ecCodes: ['EC 11.1'], items: [item('C4.1', { op: 'g' }), item('C4.3', { op: 'g' })], ops: [{ id: 'g', libelle: 'Corpus', livrables: [] }] });
    expect(toggleComp(E.F, 'C1.1', E.REF)).toBe(true);
    expect(E.F.items[2]).toEqual({ code: 'C1.1', ecs: ['EC 11.1'], critere: '', coef: 1, op: '', libelle: '', livrables: [] });
    expect(toggleComp(E.F, 'C4.3', E.REF)).toBe(false);
    expect([E.F.items.map((i) => i.code), E.F.ops, E.F.items[0]!.libelle]).toEqual([['C4.1', 'C1.1'], [], 'Corpus']);
    expect(resumeCompetences(E.F, E.REF)).toBe('2 retenues sur 36 au S3');
    toutDecocher(E.F);
    expect(resumeCompetences(E.F, E.REF)).toBe('aucune compétence cochée');
  });

  it.each([
    [[], 'aucun livrable attendu'], [['Carnet'], '1 livrable attendu'], [['Carnet', 'Oral'], '2 livrables attendus'],
  ])('summary of step 1 with %j', (livrables, resume) => {
    expect(resumeEvaluation({ livrables } as unknown as Fiche)).toBe(resume);
  });
});

describe('the status of a saved sheet', () => {
  const T = '2025-11-15';
  const base = { classes: ['DNO-2024-2027'], promoId: 'pO2', items: [item('C1.1')] } as Partial<Fiche>;
  const n = (niv: number | null) => ({ n: { 'one:C1.1': niv } });
  it.each<[string, Partial<Fiche>, boolean, Statut]>([
    ['nothing yet', {}, true, 'prep'],
    ['hand-out planned yesterday', { distribPrev: '2025-11-14' }, true, 'distrib'],
    ['deadline yesterday too', { distribPrev: '2025-11-10', renduPrev: '2025-11-14' }, true, 'rendu'],
    ['deadline tomorrow', { distribPrev: '2025-11-10', renduPrev: '2025-11-16' }, true, 'distrib'],
    ['older planned deadline in the follow-up', { suivi: { butoir: '2025-11-01' } }, true, 'rendu'],
    ['one student entered', { res: { s1: n(2) } }, true, 'evalcours'],
    ['a null level is not entered', { res: { s1: n(null) } }, true, 'prep'],
    ['everyone entered or exempted', { res: { s1: n(2), s2: n(0), s3: { n: {}, disp: '2025-11-01' } } }, true, 'eval'],
    ['without the module, the blank grid exported', { suivi: { exporte: '2025-11-02' } }, false, 'evalcours'],
    ['without the module, entered results do not count', { res: { s1: n(2) } }, false, 'prep'],
    ['finished by hand', { suivi: { evalue: '2025-11-12' } }, true, 'eval'],
    ['one student handed back', { res: { s1: { ...n(2), rest: '2025-11-13' } } }, true, 'restpart'],
    ['handed back to the promotion', { restit: { 'DNO-2024-2027': '2025-11-13' } }, true, 'restit'],
    ['one of two promotions handed back', { classes: ['DNO-2024-2027', 'Groupe B'], restit: { 'DNO-2024-2027': '2025-11-13' } }, true, 'restpart'],
    ['cancelled whatever its dates', { annulee: '2025-11-10', suivi: { restitue: '2025-11-12' } }, true, 'annulee'],
  ])('%s', (_cas, champs, eleves, statut) => {
    const { E } = atelier();
    E.MOD.eleves = eleves;
    expect(statutOf(E, { ...E.F, ...base, ...champs } as Fiche, T)).toBe(statut);
  });
});

describe('step 2: progress of the promotions', () => {
  const T = '2025-11-15';
  const autre = (id: string, semestre: string, codes: string[], champs: Partial<Fiche> = {}): Fiche => ({
    ...atelier().E.F, id, titre: `Fiche ${id}`, date: '2025-10-01', semestre, classes: ['DNO-2024-2027'], promoId: 'pO2',
    items: codes.map((c) => item(c)), ...champs,
  });

  it('gives each competency of the semester its state and pill, from the other sheets of the promotion', () => {
    const { E } = atelier({ brouillon: { id: 'moi', semestre: 'S3', classes: ['DNO-2024-2027'], promoId: 'pO2', items: [item('C1.1')] } });
    const toutes = { s1: { n: { 'one:C2.1': 1, 'op:g': 2 } }, s2: { n: { 'one:C2.1': 0, 'op:g': 3 } }, s3: { n: { 'one:C2.1': 3, 'op:g': 1 } } };
    E.fiches = [
      autre('moi', 'S3', ['C3.1']),
      autre('a', 'S1', ['C3.1', 'C4.1']),
      autre('b', 'S2', ['C4.1']),
      autre('c', 'S3', ['C1.1'], { distribPrev: '2025-11-01' }),
      autre('d', 'S3', ['C2.1', 'C4.3', 'C4.4'], {
        items: [item('C2.1'), item('C4.3', { op: 'g' }), item('C4.4', { op: 'g' })], ops: [{ id: 'g', libelle: '', livrables: [] }],
        res: { s1: toutes.s1, s2: { n: { 'one:C2.1': 2 } } }, suivi: { evalue: '2025-11-10' },
      }),
      autre('x', 'S3', ['C5.1'], { classes: ['DNE-2024-2027'], promoId: 'pE2', suivi: { evalue: '2025-11-10' } }),
    ];
    const prog = pickProgress(E, E.F, E.REF, T)!;
    const p = (code: string) => prog.parCode.get(code)!;
    expect([p('C3.1').etat, p('C3.1').pastille]).toEqual(['autre', 'Vue au S1']);
    expect(p('C4.1').pastille).toBe('Vue au S1, S2');
    expect([p('C1.1').etat, p('C1.1').pastille, p('C1.1').feuilles]).toEqual(['prevue', 'Prévue · distribuée', [{ titre: 'Fiche c', date: '2025-10-01' }]]);
    expect([p('C2.1').etat, p('C2.1').pastille]).toEqual(['part', 'En cours · 2/3']);
    expect([p('C4.3').etat, p('C4.3').pastille]).toEqual(['part', 'En cours · 1/3']);
    expect([p('C5.1').etat, p('C5.1').pastille]).toEqual(['todo', 'À évaluer']);
    expect(prog.promotions).toBe('DNO2');
    E.fiches.push(autre('e', 'S3', [], { items: [item('C4.3', { op: 'g' }), item('C4.4', { op: 'g' })], ops: [{ id: 'g', libelle: '', livrables: [] }], res: toutes, suivi: { evalue: '2025-11-10' } }));
    expect(pickProgress(E, E.F, E.REF, T)!.parCode.get('C4.3')!.pastille).toBe('Évaluée');
    E.MOD.eleves = false;
    expect(pickProgress(E, E.F, E.REF, T)!.parCode.get('C2.1')!.pastille).toBe('Évaluée');

    const comps = compsFor(E.REF, 'S3');
    expect(barreProgres(prog, comps)).toEqual({ couvertes: 4, montrees: 36, aEvaluer: 32 });
    expect(comps.filter((c) => passeFiltreProgres('fait', prog.parCode.get(c.code))).map((c) => c.code)).toEqual(['C1.1', 'C2.1', 'C4.3', 'C4.4']);
    expect(comps.filter((c) => passeFiltreProgres('todo', prog.parCode.get(c.code)))).toHaveLength(32);
  });

  it('is absent without promotion', () => {
    const { E } = atelier();
    expect(pickProgress(E, E.F, E.REF)).toBeNull();
  });
});
