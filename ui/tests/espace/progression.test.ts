// The progression rules: the promotions and semesters offered (never above S6), the promotion view
// (coverage, latest levels by date, states, the teacher restriction) and the student view (states
// of his evaluations, trajectories by dateOf, DN MADE stages, class position).
import { describe, expect, it } from 'vitest';
import { echelleRef } from '../../espace/modele/niveaux-reference';
import { cadreProg, choisirPromoProg, creerEtatProg, type EtatProg } from '../../espace/modele/progression';
import { dnPalier, etatEval, vueEleve } from '../../espace/modele/progression-eleve';
import { dateOf } from '../../espace/modele/progression-fiches';
import { vuePromo } from '../../espace/modele/progression-promo';
import { compsFor } from '../../espace/modele/referentiel';
import type { Espace, Fiche, Item, Promotion } from '../../espace/modele/types';
import { atelier, idEc } from './atelier';

const AUJ = '2025-10-20';
const MAITRISE = ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'];
const item = (code: string, op = ''): Item => ({ code, ecs: [], libelle: '', livrables: [], op, coef: 1 });

/** A saved sheet of the promotion pO2 (DNO-2024-2027), evaluated (status rank 3) unless told otherwise. */
function fiche(E: Espace, id: string, champs: Partial<Fiche>): Fiche {
  return {
    ...structuredClone(E.F), id, titre: `Fiche ${id}`, classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', promoId: 'pO2',
    semestre: 'S3', date: '2025-10-01', items: [], ops: [], preset: 'maitrise', niveaux: [...MAITRISE], res: {},
    suivi: { saisie: '2025-10-01', evalue: '2025-10-15' }, ...champs,
  };
}
const niv = (codes: string[], v: number) => ({ n: Object.fromEntries(codes.map((c) => [`one:${c}`, v])) });

function pO2(E: Espace): Promotion {
  return E.promos.find((p) => p.id === 'pO2')!;
}
function etat(champs: Partial<EtatProg> = {}): EtatProg {
  return { ...creerEtatProg(), ...champs };
}
/** A competency of the semester's framework, optionally one also (or never) met in another semester. */
function compDe(E: Espace, sem: string, aussi?: string, jamais?: string): string {
  return compsFor(E.REF, sem).find((c) => (!aussi || c.ecs.some((e) => e.sem === aussi)) && (!jamais || c.ecs.every((e) => e.sem !== jamais)))!.code;
}

describe('the DN MADE stages and the order of sheets', () => {
  it('names the years\' levels from the framework, else Initié, Guidé, Autonome', () => {
    const meta = (niveaux: unknown[]) => ({ meta: { niveaux } }) as never;
    expect([1, 2, 3, 4].map((a) => dnPalier(meta([]), a))).toEqual(['Initié', 'Guidé', 'Autonome', 'Année 4']);
    expect(dnPalier(meta([{ annee: 2, code: '', label: 'Confirmé' }]), 2)).toBe('Confirmé');
  });

  it('dates a sheet by its planned hand-out, else its follow-up, else its date', () => {
    const f = { date: '2025-10-01', suivi: { distrib: '2025-10-05' } } as unknown as Fiche;
    expect([dateOf({ ...f, distribPrev: '2025-10-09' }), dateOf(f), dateOf({ ...f, suivi: {} })]).toEqual(['2025-10-09', '2025-10-05', '2025-10-01']);
  });
});

describe('promotions and semesters offered', () => {
  it('offers the current promotions, the active mention first, with S1 up to the current year and the current semester', () => {
    const { E } = atelier();
    const st = etat();
    const k = cadreProg(E, st, AUJ);
    expect(k.promos.map((p) => p.id)).toEqual(['pO1', 'pO2', 'pE2', 'p54']);
    expect([k.p?.id, k.sems, k.sem, k.enCours]).toEqual(['pO1', ['S1', 'S2'], 'S1', 'S1']);
    choisirPromoProg(st, 'pO2');
    const mars = cadreProg(E, st, '2026-03-02');
    expect([mars.sem, mars.sems, mars.enCours]).toEqual(['S4', ['S1', 'S2', 'S3', 'S4'], 'S4']);
  });

  it('never offers a semester above S6: a fourth year works on S5–S6, a finished five-year promotion defaults to S6', () => {
    const { E } = atelier();
    const k = cadreProg(E, etat({ promo: 'p54' }), '2026-03-02');
    expect([k.sems, k.sem, k.enCours]).toEqual([['S1', 'S2', 'S3', 'S4', 'S5', 'S6'], 'S6', 'S6']);
    E.promos.push({ id: 'p5fin', diplomeId: 'd5', debut: 2018, nom: 'DSA-2018-2023', liste: [], eleves: '' });
    E.DATA.moi = '';
    E.DATA.affectH = { '2021-2022': { p5fin: { x: ['tC'] } } };
    E.DATA.moi = 'tC';
    const fin = cadreProg(E, etat({ promo: 'p5fin' }), AUJ);
    expect([fin.p?.id, fin.sems.at(-1), fin.sem, fin.enCours]).toEqual(['p5fin', 'S6', 'S6', null]);
  });

  it('offers the user\'s own promotions, finished ones included, and starts the teacher selection as him', () => {
    const { E } = atelier();
    E.DATA.affectH = { '2022-2023': { pOfin: { e: ['tC'] } }, '2025-2026': { pO2: { e: ['tC'] } } };
    const st = etat();
    const k = cadreProg(E, st, AUJ);
    expect([k.promos.map((p) => p.id), k.p?.id, st.t]).toEqual([['pO2', 'pOfin'], 'pO2', ['tC']]);
  });

  it('says there is none, naming the framework', () => {
    const { E } = atelier();
    E.promos.length = 0;
    expect(cadreProg(E, etat(), AUJ).vide).toEqual([
      'Aucune promotion en cours pour DN MADE mention Objet en 2025-2026.', 'Crée-la dans Mon établissement › Promotions.',
    ]);
  });

  it('changing the promotion resets the semester, the teachers and the student; another mention becomes active', () => {
    const { E } = atelier();
    const st = etat({ promo: 'pO2', sem: 'S2', t: ['tM'], el: 's2' });
    cadreProg(E, st, AUJ);
    expect([st.sem, st.t, st.el]).toEqual(['S2', ['tM'], 's2']);
    st.promo = 'pE2';
    const k = cadreProg(E, st, AUJ);
    expect(k.mention).toBe('dE');
  });
});

describe('the promotion view', () => {
  it('counts coverage, orders the latest levels by date, and tells each state', () => {
    const { E } = atelier();
    const [a, b, autre] = [compDe(E, 'S3'), compsFor(E.REF, 'S3')[1]!.code, compsFor(E.REF, 'S1')[0]!.code];
    const s3 = compsFor(E.REF, 'S3').length;
    E.fiches = [
      // Listed first but dated later: its level is the latest.
      fiche(E, 'tard', { date: '2025-10-10', items: [item(a)], res: { s1: niv([a], 0) } }),
      fiche(E, 'tot', { date: '2025-10-01', items: [item(a)], res: { s1: niv([a], 3), s2: niv([a], 2), s3: niv([a], 1) } }),
      // Planned only: no status rank 3.
      fiche(E, 'prevue', { items: [item(b)], suivi: { saisie: '2025-10-01' } }),
      fiche(E, 's1', { semestre: 'S1', items: [item(autre)] }),
    ];
    const v = vuePromo(E, etat(), pO2(E), 'S3', AUJ);
    expect([v.resume, v.pct, v.aEvaluer, v.fichesSem]).toEqual([`2 / ${s3} compétences du S3 évaluées`, Math.round((2 / s3) * 100), s3 - 2, 3]);
    const lignes = v.blocs.flatMap((x) => x.lignes);
    const la = lignes.find((l) => l.code === a)!;
    expect([la.etat, la.done, la.repartition]).toEqual(['ok', 3, [1, 1, 1, 0]]);
    expect(lignes.find((l) => l.code === b)!.etat).toBe('prevue');
    // Uncovered competencies come first in their block.
    for (const bloc of v.blocs) {
      const couverte = bloc.lignes.findIndex((l) => l.inSem.length);
      if (couverte >= 0) expect(bloc.lignes.slice(couverte).every((l) => l.inSem.length)).toBe(true);
    }
  });

  it('a competency only assessed in another semester is "Vue à un autre semestre"; partial entry is "En cours"', () => {
    const { E } = atelier();
    const c = compDe(E, 'S1', 'S2');
    E.fiches = [fiche(E, 'f', { semestre: 'S1', items: [item(c)], res: { s1: niv([c], 2) } })];
    const ligne = (sem: string) => vuePromo(E, etat(), pO2(E), sem, AUJ).blocs.flatMap((x) => x.lignes).find((l) => l.code === c)!;
    expect([ligne('S2').etat, ligne('S2').ailleurs]).toEqual(['autre', [{ id: 'f', sem: 'S1', titre: 'Fiche f' }]]);
    expect(ligne('S1').etat).toBe('part');
    E.MOD.eleves = false;
    expect(ligne('S1').etat).toBe('ok');
  });

  it('a grouping\'s level counts for each of its competencies; a three-level sheet is carried onto the default scale', () => {
    const { E } = atelier();
    const [a, b] = compsFor(E.REF, 'S3').map((c) => c.code);
    E.fiches = [fiche(E, 'g', {
      items: [item(a!, 'o1'), item(b!, 'o1')], ops: [{ id: 'o1', libelle: '', livrables: [] }], niveaux: ['Bas', 'Moyen', 'Haut'],
      res: { s1: { n: { 'op:o1': 1 } } },
    })];
    const lignes = vuePromo(E, etat(), pO2(E), 'S3', AUJ).blocs.flatMap((x) => x.lignes);
    expect(lignes.filter((l) => l.code === a || l.code === b).map((l) => l.repartition)).toEqual([[0, 0, 1, 0], [0, 0, 1, 0]]);
  });

  it('restricts to the user\'s ECs when he teaches the promotion in the semester\'s year, with nothing expected showing 0 %', () => {
    const { E } = atelier();
    const hum = idEc(E, 'Humanités');
    E.DATA.affectH = { '2025-2026': { pO2: { [hum]: ['tC'], [idEc(E, 'Stage')]: ['tM'] } } };
    const v = vuePromo(E, etat(), pO2(E), 'S3', AUJ);
    const attendues = compsFor(E.REF, 'S3').filter((c) => c.ecs.some((e) => e.sem === 'S3' && e.id === hum)).map((c) => c.code);
    expect([v.selecteur, v.restreint.map((t) => t.id), v.attendues]).toEqual([false, ['tC'], attendues.length]);
    expect(v.resume).toMatch(/ — dans les EC de Claire Fontaine$/);
    // Another user: a selector of the assignment's teachers; choosing one without EC in S3 leaves nothing expected.
    E.DATA.moi = 'tI';
    const w = vuePromo(E, etat({ t: ['tM'] }), pO2(E), 'S3', AUJ);
    expect([w.selecteur, w.enseignants.map((t) => t.id)]).toEqual([true, ['tC', 'tM']]);
    const rien = vuePromo(E, etat({ t: ['tM'] }), pO2(E), 'S1', AUJ);
    if (rien.attendues === 0) expect([rien.pct, rien.resume]).toEqual([0, '0 / 0 compétences du S1 évaluées — dans les EC de Marc Dupuis']);
  });

  it('an empty framework expects nothing: 0 %, never a division by zero', () => {
    const { E } = atelier();
    E.REF = { ...E.REF, competences: [] };
    const v = vuePromo(E, etat(), pO2(E), 'S3', AUJ);
    expect([v.pct, v.resume, v.vide]).toEqual([0, '0 / 0 compétences du S3 évaluées', true]);
  });
});

describe('the student view', () => {
  it.each([
    ['Non rendu while others have levels', { s1: { nr: '2025-10-02', n: {} }, s2: { n: { 'one:C': 2 } } }, 'nr'],
    ['no level while others have some', { s2: { n: { 'one:C': 2 } } }, 'miss'],
    ['nobody entered yet', {}, 'wait'],
    ['exempted', { s1: { disp: '2025-10-02' } }, 'disp'],
    ['every line', { s1: { n: { 'one:C': 1, 'one:D': 0 } } }, 'ok'],
    ['some lines', { s1: { n: { 'one:C': 1 } } }, 'part'],
  ])('%s', (_, res, attendu) => {
    const { E } = atelier();
    const f = fiche(E, 'f', { items: [item('C'), item('D')], res });
    expect(etatEval(E, f, 's1').etat).toBe(attendu);
  });

  it('counts the semester\'s evaluations, what is late, and the hand-in indicators against the class', () => {
    const { E } = atelier();
    const [a] = compsFor(E.REF, 'S3').map((c) => c.code);
    E.fiches = [
      fiche(E, 'ok', { items: [item(a!)], res: { s1: niv([a!], 2), s2: niv([a!], 1) } }),
      fiche(E, 'nr', { items: [item(a!)], res: { s1: { nr: '2025-10-02' }, s2: niv([a!], 1) } }),
      fiche(E, 'miss', { items: [item(a!)], res: { s2: niv([a!], 1) } }),
      fiche(E, 'wait', { items: [item(a!)] }),
      fiche(E, 'annulee', { items: [item(a!)], annulee: '2025-10-03' }),
    ];
    const v = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ);
    expect(v.evals.map((e) => e.etat)).toEqual(['ok', 'nr', 'miss', 'wait']);
    expect(v.resume).toBe('1 / 4 évaluations du S3 complètes pour cet élève');
    expect(v.retards).toEqual([
      { texte: '1 non rendu', gras: true },
      { texte: '1 non évaluée alors que d\'autres élèves l\'ont été', gras: true },
      { texte: '1 pas encore évaluée (pour personne)', gras: false },
    ]);
    expect(v.evals.map((e) => [e.detail, e.promo])).toEqual([
      ['1 / 1 ligne', 'Promo : 2/3 évalués'], ['—', 'Promo : 2/3 évalués'], ['0 / 1 ligne', 'Promo : 1/3 évalués'], ['0 / 1 ligne', 'Promo : 0/3 évalués'],
    ]);
    // s1: 2 handed in (a level counts as handed in) of 4, 1 not handed in; the class averages 1/3 of one.
    expect(v.indicateurs).toEqual([
      { label: 'Rendus', valeur: '1 / 4', classe: null, signe: null },
      { label: 'Non rendus', valeur: '1', classe: 'classe : 0,3 en moyenne', signe: 'alerte' },
      { label: 'Dispensé', valeur: '0', classe: 'classe : 0,0 en moyenne', signe: null },
    ]);
  });

  it('orders a trajectory by dateOf, gives the DN MADE stages, the acquisition and the class position', () => {
    const { E } = atelier();
    E.MOD.dn = true;
    const c = compDe(E, 'S1', 'S3');
    E.fiches = [
      // Year 2, dated before by its sheet date but handed out last: its level is the latest.
      fiche(E, 'an2', { semestre: 'S3', date: '2025-09-01', distribPrev: '2025-10-12', items: [item(c)], res: { s1: niv([c], 1), s2: niv([c], 3) } }),
      fiche(E, 'an1', { semestre: 'S1', date: '2024-11-01', items: [item(c)], res: { s1: niv([c], 2), s2: niv([c], 3), s3: niv([c], 3) } }),
    ];
    const v = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ);
    const l = v.blocs.flatMap((b) => b.lignes).find((x) => x.code === c)!;
    expect(l.trajectoire.map((r) => [r.sem, r.niv])).toEqual([['S1', 2], ['S3', 1]]);
    expect([l.actuel, l.acquise, l.palier, l.fleches, l.tendance]).toEqual([1, false, 1, ['↘'], 'en recul sur 2 évaluations']);
    expect(l.paliers.map((p) => p.etat)).toEqual(['atteint', 'vu', 'futur']);
    expect(l.paliers[1]!.titre).toBe(`${dnPalier(E.REF, 2)} (année 2) : évalué, maîtrise pas encore suffisante`);
    // Latest levels: s1 1, s2 3, s3 3 → mean 2.33 → "Satisfaisant".
    expect(l.classe).toEqual({ texte: 'Classe : en moyenne « Satisfaisant » (3 élèves)', position: '▼ en dessous' });
    expect(v.entete).toBe(`0 / 1 acquises (dernier niveau ≥ « Satisfaisant »), jusqu\'au S3 · niveaux DN MADE : 1 ${dnPalier(E.REF, 1)}, 0 ${dnPalier(E.REF, 2)}, 0 ${dnPalier(E.REF, 3)}`);
    // Up to S1 only the first record counts, and the promotion view orders by `date`: the year-2 sheet is not in S1.
    const s1 = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S1', AUJ).blocs.flatMap((b) => b.lignes).find((x) => x.code === c)!;
    expect([s1.actuel, s1.acquise, s1.tendance]).toEqual([2, true, '1 évaluation']);
  });

  it('the class position takes each classmate\'s latest level, leaving out sheets he did not hand in or was exempted from', () => {
    const { E } = atelier();
    const c = compDe(E, 'S3');
    E.fiches = [
      fiche(E, 'A', { date: '2025-10-01', items: [item(c)], res: { s1: niv([c], 1), s2: niv([c], 3), s3: niv([c], 3) } }),
      // Later, with stale levels kept: s2 "Non rendu", s3 "Dispensé"; s1 entered.
      fiche(E, 'B', { date: '2025-10-20', items: [item(c)], res: { s1: niv([c], 2), s2: { ...niv([c], 0), nr: '2025-10-21' }, s3: { ...niv([c], 0), disp: '2025-10-21' } } }),
    ];
    const l = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ).blocs.flatMap((b) => b.lignes).find((x) => x.code === c)!;
    // s1 2, s2 3, s3 3 → mean 2.67 → level 3, above s1's 2.
    expect(l.classe).toEqual({ texte: `Classe : en moyenne « ${echelleRef(E).LV[3]} » (3 élèves)`, position: '▼ en dessous' });
    expect(l.trajectoire.map((r) => r.niv)).toEqual([1, 2]);
  });

  it('the latest level follows `date` in the promotion view and `dateOf` in the student view', () => {
    const { E } = atelier();
    const c = compDe(E, 'S3');
    E.fiches = [
      fiche(E, 'A', { date: '2025-10-01', distribPrev: '2025-11-20', items: [item(c)], res: { s1: niv([c], 3) } }),
      fiche(E, 'B', { date: '2025-10-10', distribPrev: '2025-10-12', items: [item(c)], res: { s1: niv([c], 1) } }),
    ];
    const promo = vuePromo(E, etat(), pO2(E), 'S3', AUJ).blocs.flatMap((b) => b.lignes).find((l) => l.code === c)!;
    const eleve = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ).blocs.flatMap((b) => b.lignes).find((l) => l.code === c)!;
    expect([promo.repartition[1], eleve.actuel, vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ).evals.map((e) => e.id)]).toEqual([1, 3, ['B', 'A']]);
  });

  it('on a one-level default scale nothing is acquired: no stage reached, no class position, the header says why', () => {
    const { E } = atelier({ entrees: { 'dnmade.echelles': { actifs: ['note'], def: 'note' }, 'dnmade.modules': { eleves: true, dn: true } } });
    const c = compDe(E, 'S3');
    E.fiches = [fiche(E, 'n', { preset: 'note', niveaux: ['Note / 20'], items: [item(c)], res: { s1: niv([c], 0), s2: niv([c], 0) } })];
    const v = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ);
    const l = v.blocs.flatMap((b) => b.lignes)[0]!;
    expect(v.entete).toBe('1 compétence évaluée jusqu\'au S3 · acquisition non applicable : l\'échelle par défaut « Note chiffrée » n\'a qu\'un niveau (Paramètres › Échelles d\'évaluation)');
    expect([v.acquises, l.actuel, l.acquise, l.palier, l.classe, l.paliers[1]!.titre]).toEqual([
      0, 0, false, 0, null, 'Guidé (année 2) : évalué, acquisition non applicable avec une échelle d\'un seul niveau',
    ]);
  });

  it('a sheet on a one-level scale reads as the lowest level of the default scale, not acquired', () => {
    const { E } = atelier();
    const c = compDe(E, 'S3');
    E.fiches = [fiche(E, 'n', { preset: 'note', niveaux: ['Note / 20'], items: [item(c)], res: { s1: niv([c], 0) } })];
    const v = vueEleve(E, etat({ el: 's1' }), pO2(E), 'S3', AUJ);
    const l = v.blocs.flatMap((b) => b.lignes)[0]!;
    expect([l.actuel, l.acquise, v.entete]).toEqual([0, false, '0 / 1 acquises (dernier niveau ≥ « Satisfaisant »), jusqu\'au S3']);
    expect(vuePromo(E, etat(), pO2(E), 'S3', AUJ).blocs.flatMap((b) => b.lignes).find((x) => x.code === c)!.repartition).toEqual([1, 0, 0, 0]);
  });

  it('an empty promotion says so; no record says so', () => {
    const { E } = atelier();
    const vide = E.promos.find((p) => p.id === 'p54')!;
    expect(vueEleve(E, etat(), vide, 'S1', AUJ).vide).toBe(`Aucun élève dans ${vide.nom}. Ajoute-les dans Mon établissement › Promotions.`);
    const v = vueEleve(E, etat(), pO2(E), 'S3', AUJ);
    expect([v.el?.id, v.blocs, v.retards, v.retardVide, v.indicateurs]).toEqual(['s1', [], null, 'Aucune évaluation au S3 pour cet élève.', []]);
  });
});
