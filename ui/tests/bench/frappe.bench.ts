// A keystroke in the sheet being edited ("dnmade.draft") with 2,000 saved sheets in the store: the
// whole change path (store, change handler with its journal check, saver scheduling) against the
// floor of a bare Map.set plus the same timer scheduling. Saved sheets must not be parsed when their
// text did not change. Target: at most 2 times the floor.
// Run: cd ui && npx vitest bench --run tests/bench/frappe.bench.ts
import { bench, describe } from 'vitest';
import { MagasinEntrees, type Entrees } from '../../socle/magasin';
import { EnregistreurDiffere, minuterie } from '../../coffre/enregistreur';
import { creerGestionnaireChangement } from '../../coffre/acces';

const fiches = JSON.stringify(
  Array.from({ length: 2000 }, (_, i) => ({
    id: 'f' + i,
    titre: `Évaluation ${i}`,
    items: Array.from({ length: 6 }, (_, k) => ({ code: `C${k}.1`, libelle: 'Présenter le principe retenu' })),
    res: Object.fromEntries(Array.from({ length: 14 }, (_, e) => [`e${e}`, { n: { a: 2, b: 3 } }])),
  })),
);
const entrees: Entrees = {
  'dnmade.data': '{}', 'dnmade.fiches': fiches, 'dnmade.promos': '[]', 'dnmade.settings': '{}',
  'dnmade.mod': '{}', 'zelmo.identite': '{"id":"u","nom":"Ana"}', 'zelmo.modifications': '{}',
};

const enregistreur = new EnregistreurDiffere(async () => {}, 400, minuterie, () => {});
const magasin: MagasinEntrees = new MagasinEntrees(
  entrees,
  creerGestionnaireChangement({
    fichesInitiales: fiches,
    enregistreur,
    nomCourant: () => 'Ana',
    magasin: () => magasin,
  }),
);

const plancher = new Map(Object.entries(entrees));
let poignee: ReturnType<typeof setTimeout> | undefined;
let n = 0;

describe('frappe dans le brouillon', () => {
  bench('plancher : Map.set + minuterie', () => {
    plancher.set('dnmade.draft', `{"titre":"Évaluation ${n++}"}`);
    clearTimeout(poignee);
    poignee = setTimeout(() => {}, 400);
  });
  bench('magasin + journal + enregistreur', () => {
    magasin.setItem('dnmade.draft', `{"titre":"Évaluation ${n++}"}`);
  });
});
