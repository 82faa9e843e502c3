// Test workspaces for the exchange: two installations' entries built from one small framework,
// loaded by the workspace layer itself so that the catalogue projects frameworks as the app does.
import { chargerEspace } from '../../espace/modele/espace';
import { migrateData } from '../../espace/modele/migrations';
import { projeterReferentiel } from '../../espace/modele/versions';
import { sansVue } from '../../espace/modele/vue';
import { dresserCatalogue, type Catalogue } from '../../coffre/catalogue';
import type { Entrees } from '../../socle/magasin';

export type Brut = Record<string, any>;

/** One diploma "DN MADE — Objet" with one UE, two ECs, one block and two competencies. */
export function donnees(): Brut {
  return {
    diplomes: [{ id: 'd1', nom: 'DN MADE', mention: 'Objet', code: 'DNO', duree: 3 }],
    activeDiplome: 'd1',
    dico: {
      ues: [{ id: 'u1', nom: 'Enseignements génériques', code: 'UE 1', couleur: '#aa0000' }],
      ecs: [
        { id: 'e1', nom: 'Humanités', couleur: '#00aa00' },
        { id: 'e2', nom: 'Atelier', couleur: '#0000aa' },
      ],
      blocs: [{ id: 'b1', num: '1', nom: 'Concevoir' }],
      competences: [
        { id: 'c1', code: 'C1.1', libelle: 'Analyser une demande' },
        { id: 'c2', code: 'C1.2', libelle: 'Formuler une intention' },
      ],
    },
    refs: {
      d1: {
        ues: [{ id: 'u1', sems: ['S1', 'S2'] }],
        ecs: [
          { id: 'e1', ueId: 'u1', sems: ['S1', 'S2'], ects: '', codes: { 1: 'EC 1.1' } },
          { id: 'e2', ueId: 'u1', sems: ['S1', 'S2'], ects: '', codes: { 1: 'EC 1.2' } },
        ],
        blocs: [{ id: 'b1' }],
        competences: [
          { id: 'c1', bloc: '1', ecs: [{ id: 'e1', sems: ['S1'] }] },
          { id: 'c2', bloc: '1', ecs: [{ id: 'e2', sems: ['S1', 'S2'] }] },
        ],
      },
    },
    niveaux: [
      { annee: 1, code: '', label: 'Initié', semestres: ['S1', 'S2'] },
      { annee: 2, code: '', label: 'Confirmé', semestres: ['S3', 'S4'] },
      { annee: 3, code: '', label: 'Expert', semestres: ['S5', 'S6'] },
    ],
    blocTint: '#D1F1DA',
    livrables: [],
    enseignants: [],
    versions: {},
    valide: {},
    ecv2: true,
    nvv2: true,
  };
}

/** Entries holding a workspace record in its migrated, stored shape, and the other keys given. */
export function entreesDe(record: Brut, autres: Record<string, unknown> = {}): Entrees {
  const entrees: Entrees = { 'dnmade.data': JSON.stringify(sansVue(migrateData(structuredClone(record)))) };
  for (const [k, v] of Object.entries(autres)) entrees[k] = typeof v === 'string' ? v : JSON.stringify(v);
  return entrees;
}

/** The catalogue of these entries, projected by the workspace layer loaded on them. */
export function catalogueDe(entrees: Entrees): Promise<Catalogue> {
  const m = new Map(Object.entries(entrees));
  const E = chargerEspace({ getItem: (k) => m.get(k) ?? null, setItem: (k, v) => void m.set(k, v), removeItem: (k) => void m.delete(k) });
  return dresserCatalogue(entrees, (d, v) => projeterReferentiel(E, d, v));
}

export function lire(entrees: Entrees, cle: string): any {
  const t = entrees[cle];
  return t === undefined ? undefined : JSON.parse(t);
}
