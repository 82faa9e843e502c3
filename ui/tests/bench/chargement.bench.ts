// Benchmark of the workspace load: a generated workspace of 8 mentions, 40 promotions and 2,000
// saved sheets is loaded from its entries up to the state ready to paint (`chargerEspace`, then the
// one write of "dnmade.data"), against JSON.parse of the same entries, the floor no load can beat.
// Prints the ratio (target: at most 3) and the cost of `computeREF` on the default framework.
// Run: cd ui && npx vitest bench --run tests/bench/chargement.bench.ts
import { writeFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { buildData } from '../../espace/modele/construction';
import { chargerEspace, persistData } from '../../espace/modele/espace';
import { migrateData } from '../../espace/modele/migrations';
import { addMention } from '../../espace/modele/referentiel';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import type { Stockage } from '../../espace/modele/stockage';
import { computeREF } from '../../espace/modele/versions';
import { KINDS, sansVue } from '../../espace/modele/vue';

const MENTIONS = 8;
const PROMOTIONS = 40;
const FICHES = 2000;
const ELEVES = 14;

// A fixed generator, so that every run measures the same workspace.
let graine = 20251;
const tirage = () => (graine = (graine * 16807) % 2147483647) / 2147483647;
const choix = <T>(l: readonly T[]): T => l[Math.floor(tirage() * l.length)]!;

function genererEntrees(): Record<string, string> {
  const data = migrateData(buildData(structuredClone(REF_DEFAULT), []));
  const noms = ['Espace', 'Graphisme', 'Matériaux', 'Textile', 'Numérique', 'Patrimoine', 'Livre'];
  for (let i = 1; i < MENTIONS; i++) {
    const m = addMention(data, 'd0', 'DN MADE');
    m.mention = noms[i - 1]!;
  }
  data.versions = {};
  data.valide = {};
  for (const dip of data.diplomes) {
    const snap = Object.fromEntries(KINDS.map((k) => [k, structuredClone(data.refs[dip.id]![k])]));
    data.versions[dip.id] = [{ id: 'v' + dip.id, date: '2025-09-01', note: 'Rentrée', snap: snap as never }];
    data.valide[dip.id] = 'v' + dip.id;
  }
  data.enseignants = Array.from({ length: 12 }, (_, i) => ({ id: 't' + i, nom: `Enseignant ${i}`, discipline: 'Atelier' }));

  const promos = Array.from({ length: PROMOTIONS }, (_, i) => {
    const dip = data.diplomes[i % MENTIONS]!;
    const debut = 2021 + Math.floor(i / MENTIONS);
    const liste = Array.from({ length: ELEVES }, (_, j) => ({ id: `s${i}x${j}`, nom: `Élève ${j} de la promotion ${i}` }));
    return { id: 'p' + i, diplomeId: dip.id, debut, nom: `DN${i}-${debut}-${debut + 3}`, liste, eleves: liste.map((e) => e.nom).join('\n') };
  });

  const codes = data.dico.competences.map((c) => c.code);
  const fiches = Array.from({ length: FICHES }, (_, i) => {
    const p = choix(promos);
    const items = Array.from({ length: 6 }, (_, k) => ({
      code: choix(codes), ecs: ['EC 10.3', 'EC 11.1'], libelle: k % 2 ? 'Présenter le principe retenu sur deux planches lisibles' : '',
      livrables: ['Carnet de projet'], op: k < 2 ? 'g' + i : '', coef: 1, critere: '',
    }));
    const cles = ['op:g' + i, ...items.slice(2).map((it) => 'one:' + it.code)];
    const res = Object.fromEntries(p.liste.map((e) => [e.id, {
      n: Object.fromEntries(cles.map((c) => [c, Math.floor(tirage() * 4)])),
      p: {},
      obs: tirage() < 0.4 ? { [cles[0]!]: 'Progrès net depuis la dernière séance.' } : {},
      appr: tirage() < 0.5 ? 'Travail régulier, le carnet suit vraiment le projet.' : '',
      rendu: '2025-11-20',
    }]));
    return {
      id: 'f' + i, titre: `Rendu de projet ${i} — le mobilier`, consignes: 'Rendu intermédiaire du projet : carnet de projet, trois maquettes et deux planches A2.',
      livrables: ['Carnet de projet', 'Planches de projet'], classes: [p.nom], classe: p.nom, promoId: p.id,
      semestre: choix(['S1', 'S2', 'S3', 'S4', 'S5', 'S6']), date: '2025-11-12', profs: ['Enseignant 1'], prof: 'Enseignant 1',
      ues: ['UE ATELIERS DE CREATION'], ecCodes: ['EC 11.1'], compCode: '', items,
      ops: [{ id: 'g' + i, libelle: 'Éprouver les assemblages par la maquette', livrables: ['Carnet de projet'] }],
      preset: 'maitrise', niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'],
      opts: { crit: true, obs: true, coef: false }, eleves: '', eleveIds: [], res,
      suivi: { saisie: '2025-10-30', distrib: '2025-11-03', rendu: '2025-11-20', evalue: '2025-11-25', mode: 'zelmo' },
      refV: 'v' + p.diplomeId,
    };
  });

  return {
    'dnmade.data': JSON.stringify(sansVue(data)),
    'dnmade.fiches': JSON.stringify(fiches),
    'dnmade.promos': JSON.stringify(promos),
    'dnmade.draft': JSON.stringify({ ...fiches[7], promoId: 'p3' }),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.echelles': JSON.stringify({ actifs: ['maitrise', 'acq'], def: 'maitrise' }),
    'dnmade.prefs': JSON.stringify({ critLabel: 'Critère observable' }),
  };
}

const entrees = genererEntrees();
// The start-up benchmark stores this same workspace in a vault, to time unlocking it.
if (process.env.ZELMO_BANC_ENTREES) writeFileSync(process.env.ZELMO_BANC_ENTREES, JSON.stringify(entrees));
const stockage: Stockage = {
  getItem: (cle) => entrees[cle] ?? null,
  setItem: () => {},
  removeItem: () => {},
};

function plancher(): unknown[] {
  return Object.values(entrees).map((t) => JSON.parse(t));
}

function charger() {
  const E = chargerEspace(stockage);
  persistData(E);
  return E;
}

const E0 = charger();
const espaceDefaut = chargerEspace({ getItem: (c) => (c === 'dnmade.ref' ? JSON.stringify(REF_DEFAULT) : null), setItem() {}, removeItem() {} });

function mediane(f: () => unknown, tours: number): number {
  const t: number[] = [];
  for (let i = 0; i < tours; i++) {
    const t0 = performance.now();
    f();
    t.push(performance.now() - t0);
  }
  return t.sort((a, b) => a - b)[Math.floor(tours / 2)]!;
}

// One interleaved measurement, printed as the ratio to the floor.
for (let i = 0; i < 3; i++) { plancher(); charger(); }
const tPlancher: number[] = [];
const tCharge: number[] = [];
for (let i = 0; i < 15; i++) {
  tPlancher.push(mediane(plancher, 1));
  tCharge.push(mediane(charger, 1));
}
const med = (l: number[]) => l.sort((a, b) => a - b)[Math.floor(l.length / 2)]!;
const octets = Object.values(entrees).reduce((n, t) => n + t.length, 0);
const tRef = mediane(() => computeREF(espaceDefaut), 200);
console.log(
  [
    `espace : ${MENTIONS} mentions, ${PROMOTIONS} promotions, ${E0.fiches.length} évaluations, ${(octets / 1e6).toFixed(1)} Mo d'entrées`,
    `plancher JSON.parse : ${med(tPlancher).toFixed(1)} ms`,
    `chargement prêt à peindre : ${med(tCharge).toFixed(1)} ms`,
    `ratio : ${(med(tCharge) / med(tPlancher)).toFixed(2)} (objectif ≤ 3)`,
    `computeREF du référentiel par défaut : ${(tRef * 1000).toFixed(0)} µs`,
  ].join('\n'),
);

describe('chargement de l’espace de travail', () => {
  bench('plancher : JSON.parse des entrées', () => { plancher(); }, { iterations: 10 });
  bench('chargement prêt à peindre', () => { charger(); }, { iterations: 10 });
});

describe('référentiel', () => {
  bench('computeREF du référentiel par défaut', () => { computeREF(espaceDefaut); });
});
