import { describe, expect, it } from 'vitest';
import { persistData, saveFiches, savePromos } from '../../espace/modele/espace';
import { texteExempleCharge } from '../../espace/modele/exemple/bilan';
import { loadDemo } from '../../espace/modele/exemple/chargement';
import { FICHES_EXEMPLE } from '../../espace/modele/exemple/fiches-travaillees';
import { demoRng, genEtendu } from '../../espace/modele/exemple/generateurs';
import { CLE_EXEMPLE } from '../../socle/cles';
import { ajouterJours } from '../../espace/modele/exemple/jours';
import { ELEVES_ANNEE1, ELEVES_ANNEE2, ENSEIGNANTS_ETENDU, ENSEIGNANTS_EXEMPLE, nomGenere } from '../../espace/modele/exemple/personnes';
import { lignesOf } from '../../espace/modele/formulation';
import type { Espace, Fiche, Promotion } from '../../espace/modele/types';
import { espace, lire, type MagasinEssai } from './outils';

// Expected values computed once, apart from this code, by a Python script that rounds the product
// to a double (float(x * 1103515245)), adds in doubles and takes math.fmod; exact integers shown
// beside them for the second state.
const ETATS_DEMO: readonly [seed: number, etats: number[]][] = [
  [11, [1401261800, 819509504, 1789195520, 685932800]],
  [29, [1937183378, 1615303680, 1167209472]],
  [47, [325621308, 263614400, 1966753024]],
  [0, [1282168116, 642666240, 1164563200]],
];
const ETATS_ETENDU = [340358557, 1657315538, 1639345576, 265904822, 148873947];

describe('seeded generators', () => {
  it.each(ETATS_DEMO)('demoRng(%i) gives the double-precision states', (seed, etats) => {
    const draw = demoRng(seed);
    expect(etats.map(() => draw() * 2147483648)).toEqual(etats);
  });

  it('exact integer arithmetic departs from the second state on', () => {
    let x = 11n;
    const exacts: bigint[] = [];
    for (let i = 0; i < 2; i++) exacts.push((x = (x * 1103515245n + 12345n) % 2147483648n));
    expect(exacts).toEqual([1401261800n, 819509505n]);
    const draw = demoRng(11);
    draw();
    expect(draw() * 2147483648).toBe(819509504);
  });

  it('the extended generator draws (state − 1) / 2147483646, and pick and shuffle follow it', () => {
    const g = genEtendu();
    expect(ETATS_ETENDU.map(() => g.draw())).toEqual(ETATS_ETENDU.map((s) => (s - 1) / 2147483646));
    const h = genEtendu();
    expect(h.pick(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'])).toBe('b'); // floor(0.158… × 10)
    // From the second draw: i = 4 swaps with floor(0.771… × 5) = 3, i = 3 with floor(0.763… × 4) = 3,
    // i = 2 with floor(0.123… × 3) = 0, i = 1 with floor(0.069… × 2) = 0.
    expect(h.shuffle([0, 1, 2, 3, 4])).toEqual([1, 2, 0, 4, 3]);
  });

  it('recognises drawn names only', () => {
    expect([nomGenere('Agathe Le Gall'), nomGenere('Zélie Vasseur'), nomGenere('Léa Fournier'), nomGenere('Agathe')]).toEqual([true, true, false, false]);
    expect([...ELEVES_ANNEE2, ...ELEVES_ANNEE1].some(nomGenere)).toBe(false);
  });
});

const AUJOURDHUI = '2026-12-16';

function charge(initiales: Record<string, unknown> = {}, jour = AUJOURDHUI): { E: Espace; m: MagasinEssai; rapport: string } {
  const { E, m } = espace(initiales);
  persistData(E);
  const b = loadDemo(E, jour);
  return { E, m, rapport: texteExempleCharge(b) };
}

function niveauxStockes(f: Fiche): number[] {
  return Object.values(f.res).flatMap((r) => Object.values((r as { n: Record<string, number> }).n));
}

describe('loading the example on a fresh installation', () => {
  const { E, m, rapport } = charge();
  const fiches: Fiche[] = lire(m, 'dnmade.fiches');
  const promos: Promotion[] = lire(m, 'dnmade.promos');
  const data = lire(m, 'dnmade.data');

  it('installs the default framework, four mentions, sixteen promotions and nine teachers', () => {
    expect(data.diplomes.map((x: { nom: string; mention: string }) => `${x.nom} ${x.mention}`)).toEqual([
      'DN MADE Objet', 'DN MADE Espace', 'DN MADE Graphisme', 'DN MADE Matériaux',
    ]);
    expect(data.diplomes.slice(1).map((x: { code: string }) => x.code)).toEqual(['DNE', 'DNG', 'DNM']);
    const ref = data.refs.d0;
    expect([ref.blocs.length, ref.ues.length, ref.ecs.length, ref.competences.length]).toEqual([11, 4, 13, 37]);
    expect(data.livrables).toHaveLength(10);
    expect(promos).toHaveLength(16);
    expect(promos.every((p) => p.demo === true)).toBe(true);
    expect(data.enseignants.map((t: { nom: string }) => t.nom)).toEqual([...ENSEIGNANTS_EXEMPLE, ...ENSEIGNANTS_ETENDU].map((t) => t.nom));
    expect(data.moi).toBe(data.enseignants[3].id);
    expect(lire(m, 'dnmade.modules').eleves).toBe(true);
    expect(rapport).toBe(`Exemple chargé : 4 mentions, 16 promotions, ${fiches.length} évaluations, résultats saisis · module Élèves activé.`);
  });

  it('gives the worked sheets their promotions, order and lines', () => {
    expect(fiches.slice(0, 3).map((f) => f.titre)).toEqual([FICHES_EXEMPLE[0]!.titre, FICHES_EXEMPLE[2]!.titre, FICHES_EXEMPLE[1]!.titre]);
    const o2 = promos.find((p) => p.diplomeId === 'd0' && p.debut === 2025)!;
    const o1 = promos.find((p) => p.diplomeId === 'd0' && p.debut === 2026)!;
    expect([o2.nom, o2.liste.map((e) => e.nom)]).toEqual(['DNO-2025-2028', ELEVES_ANNEE2]);
    expect([o1.nom, o1.liste.map((e) => e.nom)]).toEqual(['DNO-2026-2029', ELEVES_ANNEE1]);
    const [f1, f3, f2] = fiches as [Fiche, Fiche, Fiche];
    expect([f1.promoId, f3.promoId, f2.promoId]).toEqual([o2.id, o2.id, o1.id]);
    expect([f1.date, f2.date, f3.date]).toEqual(['2026-12-16', '2026-11-25', '2026-12-10']);
    expect(lignesOf(f1).map((l) => (l.kind === 'op' ? l.items.map((i) => i.code).join('+') : l.item.code))).toEqual(['C4.1+C4.3', 'C10.3+C11.2', 'C10.6', 'C2.1']);
    expect(f1.items.find((i) => i.code === 'C10.3')!.ecs).toEqual(['EC 11.1', 'EC 11.2']);
    expect([f1.preset, f1.niveaux.length, f1.demo]).toEqual(['acq', 4, true]);
    expect(lire(m, 'dnmade.draft').titre).toBe(f1.titre);
    expect(E.fiches).toHaveLength(fiches.length);
  });

  // Results of the first students, computed apart from this code: levels per line, then the
  // observation (line, text) and the appreciation when they were drawn.
  const PREMIERS: readonly [fiche: number, eleve: number, niveaux: number[], obs: [number, number] | null, appr: number | null][] = [
    [0, 0, [3, 3, 2, 3], [2, 3], 4],
    [0, 1, [1, 2, 3, 3], null, 2],
    [2, 0, [3, 3, 1], [2, 3], null],
    [2, 1, [3, 3, 2], [1, 0], 1],
    [1, 0, [1, 3, 3], null, 2],
    [1, 1, [3, 2, 3], [0, 2], 4],
  ];
  it.each(PREMIERS)('sheet %i, student %i: levels, observation and appreciation', (i, e, niveaux, obs, appr) => {
    const f = fiches[i]!;
    const cles = lignesOf(f).map((l) => l.cle);
    const eleve = promos.find((p) => p.id === f.promoId)!.liste[e]!;
    const r = f.res[eleve.id] as { n: Record<string, number>; p: Record<string, number>; obs: Record<string, string>; appr: string };
    expect(cles.map((k) => r.n[k])).toEqual(niveaux);
    expect(r.p).toEqual({});
    const textesObs = ['Progrès net depuis la dernière séance.', "À reprendre : la mise à l'échelle.", 'Très bonne tenue du carnet.', "Argumentation encore hésitante à l'oral."];
    expect(r.obs).toEqual(obs ? { [cles[obs[0]]!]: textesObs[obs[1]] } : {});
    expect(r.appr === '' ? null : r.appr.slice(0, 12)).toBe(appr === null ? null : [
      'Travail régu', 'Beaucoup d\'i', 'Les maquette', 'Rendu comple', 'Quelques fra',
    ][appr]);
  });

  it('leaves the unfinished students at the end of the list', () => {
    const etats = (f: Fiche, promo: Promotion) => promo.liste.map((e) => {
      const r = f.res[e.id] as { n: object } | undefined;
      return r ? Object.keys(r.n).length : '-';
    }).join('');
    const o2 = promos.find((p) => p.id === fiches[0]!.promoId)!;
    expect(etats(fiches[0]!, o2)).toBe('44444444444-2-');
    expect(etats(fiches[1]!, o2)).toBe('3333331-1-1-1-');
  });

  it('stores only levels of the sheets\' own scales, and marks every example sheet', () => {
    for (const f of fiches) expect(niveauxStockes(f).every((n) => Number.isInteger(n) && n >= 0 && n < f.niveaux.length)).toBe(true);
    expect(fiches.every((f) => f.demo === true)).toBe(true);
  });

  it('records the entries before and after for the removal of the example', () => {
    const snap = lire(m, CLE_EXEMPLE);
    expect(Object.keys(snap.avant)).toEqual(['dnmade.data']);
    for (const cle of ['dnmade.data', 'dnmade.fiches', 'dnmade.promos', 'dnmade.draft', 'dnmade.modules']) {
      expect(snap.apres[cle]).toBe(m.entrees.get(cle));
    }
  });
});

describe('the extended example on other scales', () => {
  it.each([
    ['note', { actifs: ['note', 'maitrise'], def: 'note' }, 1],
    ['libre (5)', { actifs: ['libre'], def: 'libre', libre: ['A', 'B', 'C', 'D', 'E'] }, 5],
  ] as const)('%s: every level is one of the sheet\'s', (_nom, echelles, n) => {
    const { m } = charge({ 'dnmade.echelles': echelles });
    const etendues = (lire(m, 'dnmade.fiches') as Fiche[]).slice(3);
    expect(etendues.every((f) => f.niveaux.length === n)).toBe(true);
    const niveaux = etendues.flatMap(niveauxStockes);
    expect(niveaux.length).toBeGreaterThan(100);
    expect(niveaux.every((x) => x >= 0 && x < n)).toBe(true);
    if (n === 5) expect(new Set(niveaux).size).toBeGreaterThan(2);
  });
});

describe('loading twice', () => {
  it('keeps one copy of each sheet, teacher, mention and promotion; the teacher\'s own sheets stay', () => {
    const { E, m } = charge();
    const premiers = new Set(E.fiches.map((f) => f.id));
    const mienne = { ...structuredClone(E.fiches[0]!), id: 'ma-fiche', titre: FICHES_EXEMPLE[1]!.titre } as Fiche;
    delete mienne.demo;
    E.fiches.push(mienne);
    const snap1 = lire(m, CLE_EXEMPLE);
    loadDemo(E, AUJOURDHUI);
    const fiches: Fiche[] = lire(m, 'dnmade.fiches');
    for (const t of FICHES_EXEMPLE) expect(fiches.filter((f) => f.titre === t.titre && f.demo)).toHaveLength(1);
    expect(fiches.filter((f) => premiers.has(f.id))).toEqual([]);
    expect(fiches.at(-1)).toEqual(mienne);
    const data = lire(m, 'dnmade.data');
    expect(data.diplomes).toHaveLength(4);
    const noms = data.enseignants.map((t: { nom: string }) => t.nom);
    expect(new Set(noms).size).toBe(noms.length);
    expect(noms).toHaveLength(9);
    expect(lire(m, 'dnmade.promos')).toHaveLength(16);
    expect(lire(m, CLE_EXEMPLE).avant).toEqual(snap1.avant);
  });
});

describe('loading again after the teacher worked in the example', () => {
  it('keeps an example sheet he changed, as his own, and a student he added, without results', () => {
    const { E, m } = charge();
    const [f1, f3] = E.fiches as [Fiche, Fiche];
    f1.res = { ...f1.res, note: { n: {}, p: {}, obs: {}, appr: 'Revu avec l\'élève.' } };
    const o2 = E.promos.find((p) => p.id === f1.promoId)!;
    o2.liste.push({ id: 'sMoi', nom: 'Bérénice Auclair' });
    saveFiches(E);
    savePromos(E);
    loadDemo(E, AUJOURDHUI);
    const fiches: Fiche[] = lire(m, 'dnmade.fiches');
    const gardee = fiches.find((f) => f.id === f1.id)!;
    expect(gardee.demo).toBeUndefined();
    expect((gardee.res.note as { appr: string }).appr).toBe('Revu avec l\'élève.');
    expect(fiches.find((f) => f.id === f3.id)).toBeUndefined();
    expect(fiches.filter((f) => f.titre === f1.titre)).toHaveLength(2);
    const promo = (lire(m, 'dnmade.promos') as Promotion[]).find((p) => p.id === o2.id)!;
    expect(promo.liste.map((e) => e.nom)).toEqual([...ELEVES_ANNEE2, 'Bérénice Auclair']);
    expect(fiches.filter((f) => f.demo).some((f) => 'sMoi' in f.res)).toBe(false);
  });
});

describe('loading over the teacher\'s own establishment', () => {
  const eleves = [{ id: 'sR1', nom: 'Agathe Le Gall' }, { id: 'sR2', nom: 'Mathis Roche' }];
  const data = {
    diplomes: [{ id: 'dR', nom: 'DN MADE', mention: 'Objet', code: '', duree: 3 }],
    activeDiplome: 'dR',
    etab: { nom: 'Lycée des Métiers du Bois', uai: '0000000X', ville: 'Saint-Aubin', academie: 'Rennes' },
    enseignants: [{ id: 'tR', nom: 'Hélène Vasseur', discipline: 'Bois' }, { id: 'tS', nom: 'Paul Martin', discipline: '' }],
    affectH: { '2026-2027': { pR: { e1: ['tR'] } } },
    versions: { dR: [{ id: 'v1', date: '2026-09-01', note: 'Rentrée', snap: { ues: [], ecs: [], blocs: [], competences: [] } }] },
    valide: { dR: 'v1' },
    livrables: [{ nom: 'Carnet de projet', type: 'Écrit' }],
  };
  const promoR = { id: 'pR', diplomeId: 'dR', debut: 2025, nom: 'DNO-2025-2028', liste: eleves, eleves: 'Agathe Le Gall\nMathis Roche' };
  const ficheR = {
    id: 'fR', titre: 'Mon évaluation', classes: ['DNO-2025-2028'], classe: 'DNO-2025-2028', promoId: 'pR', semestre: 'S3',
    items: [], ops: [], res: { sR1: { n: { 'one:C1.1': 2 }, p: {}, obs: {}, appr: 'Bien.' } },
  };
  const brouillon = { id: 'fB', titre: 'Brouillon en cours', items: [], ops: [], res: {} };
  const { E, m } = charge({ 'dnmade.data': data, 'dnmade.promos': [promoR], 'dnmade.fiches': [ficheR], 'dnmade.draft': brouillon });
  const apres = lire(m, 'dnmade.data');
  const promos: Promotion[] = lire(m, 'dnmade.promos');
  const fiches: Fiche[] = lire(m, 'dnmade.fiches');

  it('keeps the establishment, teachers, assignments, versions and deliverables', () => {
    expect(apres.etab).toEqual(data.etab);
    expect(apres.enseignants.slice(0, 2)).toEqual(data.enseignants);
    expect(apres.enseignants.filter((t: { nom: string }) => t.nom === 'Hélène Vasseur')).toHaveLength(1);
    expect(apres.affectH['2026-2027'].pR).toEqual({ e1: ['tR'] });
    expect([apres.versions, apres.valide, apres.livrables]).toEqual([data.versions, data.valide, data.livrables]);
    expect(apres.moi).toBeUndefined();
    expect(apres.diplomes[0]).toEqual(data.diplomes[0]);
    expect(apres.refs.dR.competences).toHaveLength(37);
  });

  it('keeps the real promotion, its students and their results; the example works in a mention of its own', () => {
    expect(promos[0]).toMatchObject({ id: 'pR', liste: eleves, nom: 'DNO-2025-2028' });
    expect(fiches.find((f) => f.id === 'fR')).toEqual(ficheR);
    const exemple = apres.diplomes.find((x: { mention: string }) => x.mention === 'Objet (exemple)');
    expect(exemple).toMatchObject({ code: 'DNOX', demo: true });
    const o2 = promos.find((p) => p.demo && p.diplomeId === exemple.id && p.debut === 2025)!;
    expect(o2.nom).toBe('DNOX-2025-2028');
    expect(promos.filter((p) => p.nom === 'DNO-2025-2028')).toHaveLength(1);
    const reels = new Set(eleves.map((e) => e.id));
    for (const f of fiches.filter((x) => x.demo)) expect(Object.keys(f.res).filter((id) => reels.has(id))).toEqual([]);
    expect(fiches.filter((x) => x.demo).every((f) => f.classes.every((n) => n !== 'DNO-2025-2028'))).toBe(true);
  });

  it('keeps a draft holding unsaved work', () => {
    expect(lire(m, 'dnmade.draft')).toMatchObject(brouillon);
    expect(E.F.id).toBe('fB');
  });
});

describe('dates of the example', () => {
  it('moves ISO dates by whole days across months, years and leap days, as the UTC calendar does', () => {
    const jours = [-800, -400, -366, -60, -21, -6, -1, 0, 1, 29, 59, 365, 1461];
    for (const depart of ['2026-12-16', '2024-02-28', '2000-03-01', '1999-12-31', '2100-02-28']) {
      for (const n of jours) {
        const attendu = new Date(Date.UTC(Number(depart.slice(0, 4)), Number(depart.slice(5, 7)) - 1, Number(depart.slice(8)) + n)).toISOString().slice(0, 10);
        expect(ajouterJours(depart, n), `${depart} ${n}`).toBe(attendu);
      }
    }
  });
});
