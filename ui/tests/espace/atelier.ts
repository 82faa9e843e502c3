// A school for the editor's tests, in the school year 2025-2026: the default DN MADE framework
// (mention Objet "d0", code DNO), a second mention Espace ("dE", code DNE) and a five-year diploma
// ("d5", code DSA); promotions of Objet in years 1 and 2 with their students, of Espace in year 2,
// of the five-year diploma in year 4; three teachers, Claire being "C'est moi".
import { buildData, SUPPORTS_DEF } from '../../espace/modele/construction';
import { migrateData } from '../../espace/modele/migrations';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import type { Fiche, Promotion } from '../../espace/modele/types';
import { sansVue } from '../../espace/modele/vue';
import { espace } from './outils';

export const ELEVES_O2 = [
  { id: 's1', nom: 'Ana Lopez' }, { id: 's2', nom: 'Bruno Petit' }, { id: 's3', nom: 'Chloé Martin' },
];

export function promotions(): Partial<Promotion>[] {
  return [
    { id: 'pO2', diplomeId: 'd0', debut: 2024, liste: ELEVES_O2 },
    { id: 'pO1', diplomeId: 'd0', debut: 2025, liste: [{ id: 's4', nom: 'Dylan Moreau' }] },
    { id: 'pE2', diplomeId: 'dE', debut: 2024, liste: [{ id: 's5', nom: 'Emma Roussel' }, { id: 's1', nom: 'Ana Lopez' }] },
    { id: 'p54', diplomeId: 'd5', debut: 2022, liste: [] },
    { id: 'pOfin', diplomeId: 'd0', debut: 2021, liste: [] },
  ];
}

let texteDonnees: string | undefined;

/** The workspace record of that school (built once, copied for every test). */
export function donnees(): Record<string, unknown> {
  texteDonnees ??= JSON.stringify(construire());
  return JSON.parse(texteDonnees);
}

function construire(): Record<string, unknown> {
  const d = migrateData(buildData(structuredClone(REF_DEFAULT), [...SUPPORTS_DEF]));
  d.diplomes.push({ id: 'dE', nom: 'DN MADE', mention: 'Espace', code: 'DNE' }, { id: 'd5', nom: 'DSAA', mention: '', code: 'DSA', duree: 5 });
  d.refs.dE = structuredClone(d.refs.d0!);
  d.refs.d5 = structuredClone(d.refs.d0!);
  d.enseignants = [
    { id: 'tC', nom: 'Claire Fontaine', discipline: '' },
    { id: 'tM', nom: 'Marc Dupuis', discipline: '' },
    { id: 'tI', nom: 'Inès Bernard', discipline: '' },
  ];
  d.moi = 'tC';
  return sansVue(d);
}

/** A workspace of that school; `brouillon` overrides fields of the draft (its date is in October 2025 by default). */
export function atelier(options: { brouillon?: Partial<Fiche>; entrees?: Record<string, unknown> } = {}) {
  const r = espace({
    'dnmade.data': donnees(),
    'dnmade.promos': promotions(),
    'dnmade.modules': { eleves: true },
    ...options.entrees,
  });
  Object.assign(r.E.F, { date: '2025-10-14', semestre: 'S1' }, options.brouillon);
  return r;
}

/** The id of the diploma's EC whose name is given, and a helper to fill the service assignment. */
export function idEc(E: ReturnType<typeof atelier>['E'], nom: string): string {
  return E.DATA.dico.ecs.find((e) => e.nom === nom)!.id;
}
