// Saved sheets for the export tests, in the school of `atelier` (S3, promotion DNO-2024-2027 with
// Ana, Bruno and Chloé). "projet": one grouping of two competences, three single lines in the wrong
// order and one code the framework does not know; Ana fully evaluated, Bruno on two lines, Chloé
// not handed in. "note": the mark scale, two deliverables shared differently between its lines.
import { contenuDocument, type ContenuDocument } from '../../espace/modele/export';
import { migF } from '../../espace/modele/fiche';
import { pctLvl } from '../../espace/modele/resultats';
import type { Espace, Fiche } from '../../espace/modele/types';
import { atelier } from './atelier';

export function ficheProjet(): Partial<Fiche> {
  return {
    id: 'fP',
    titre: 'Évaluation de projet',
    date: '2025-10-01',
    semestre: 'S3',
    classes: ['DNO-2024-2027'],
    promoId: 'pO2',
    livrables: ['Maquette'],
    profs: ['Claire Fontaine', 'Marc Dupuis'],
    prof: 'Claire Fontaine, Marc Dupuis',
    consignes: 'Réaliser une maquette\nà l’échelle 1/2.',
    preset: 'maitrise',
    niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'],
    ues: [],
    ecCodes: ['EC 11.1', 'EC 42.1'],
    distribPrev: '2025-10-06',
    ops: [
      { id: 'g1', libelle: 'Concevoir un objet usuel', livrables: ['Maquette'], coef: 2 },
      { id: 'g2', libelle: 'Groupe vide', livrables: [] },
    ],
    items: [
      { code: 'C10.6', ecs: ['EC 11.3'], libelle: 'Présenter sa démarche', livrables: ['Maquette'], op: '', coef: 1 },
      { code: 'C1.1', ecs: ['EC 10.3', 'EC 11.1'], libelle: '', livrables: ['Maquette'], op: 'g1', coef: 1 },
      { code: 'C99.9', ecs: ['EC 99.9'], libelle: '', livrables: ['Maquette'], op: '', coef: 1 },
      { code: 'C2.2', ecs: ['EC 10.4'], libelle: '', livrables: ['Maquette'], op: '', coef: 3 },
      { code: 'C3.1', ecs: ['EC 11.1'], libelle: '', livrables: ['Maquette'], op: 'g1', coef: 1 },
      { code: 'C10.1', ecs: [], libelle: '', livrables: ['Maquette'], op: '', coef: 1 },
    ],
    eleves: '',
    eleveIds: [],
    res: {
      s1: { n: { 'op:g1': 3, 'one:C2.2': 0, 'one:C10.1': 3, 'one:C10.6': 1, 'one:C99.9': 2 }, p: { 'op:g1': 92, 'one:C10.1': 85, 'one:C10.6': 90 }, obs: { 'op:g1': 'Très soigné' }, appr: 'Bon travail.' },
      s2: { n: { 'op:g1': 1, 'one:C2.2': '' }, p: {}, obs: {}, appr: '' },
      s3: { n: {}, p: {}, obs: {}, appr: '', nr: '2025-11-02' },
    },
  } as Partial<Fiche>;
}

export function ficheNote(): Partial<Fiche> {
  return {
    id: 'fN',
    titre: 'Rendu noté',
    date: '2025-10-01',
    semestre: 'S3',
    classes: ['DNO-2024-2027', 'Atelier libre'],
    promoId: '',
    livrables: ['Affiche', 'Carnet'],
    prof: 'Claire Fontaine',
    consignes: '',
    preset: 'note',
    niveaux: ['Note / 20'],
    ues: ['UE ATELIERS DE CREATION'],
    ecCodes: [],
    ops: [],
    items: [
      { code: 'C2.1', ecs: ['EC 9.1'], libelle: '', livrables: ['Affiche'], op: '', coef: 2 },
      { code: 'C1.1', ecs: ['EC 10.3'], libelle: '', livrables: ['Carnet'], op: '', coef: 1 },
    ],
    eleves: '',
    eleveIds: ['s2'],
    res: { s2: { n: { 'one:C1.1': 0 }, p: { 'one:C1.1': 100 }, obs: {}, appr: '' } },
  } as Partial<Fiche>;
}

/** The school with both sheets saved (in this order) and a draft of its own. */
export function atelierExport(options: { modules?: Record<string, boolean>; etab?: string } = {}) {
  const r = atelier({ entrees: { 'dnmade.fiches': [ficheProjet(), ficheNote()], 'dnmade.modules': { eleves: true, ...options.modules } } });
  if (options.etab !== undefined) r.E.DATA.etab = { nom: options.etab, uai: '', ville: '', academie: '' };
  return r;
}

/** The content of saved sheet i's document, in that school with an establishment name. */
export function contenu(i: number, restitution: boolean, modifier?: (E: Espace) => void): ContenuDocument {
  const { E } = atelierExport({ etab: 'Lycée Boulle' });
  E.F = migF(structuredClone(E.fiches[i]!));
  modifier?.(E);
  return contenuDocument(E, restitution);
}

/** The twelve framework competences of the twelve-line sheet. */
export const CODES_DOUZE = ['C1.1', 'C2.1', 'C2.2', 'C3.1', 'C3.2', 'C3.3', 'C4.1', 'C4.2', 'C4.3', 'C4.4', 'C5.1', 'C5.2'];
const CRITERE = 'Mettre en œuvre une démarche de projet argumentée, des recherches à la réalisation soignée du prototype';
const OBSERVATION = 'Démarche claire et bien documentée ; les recherches graphiques gagneraient à être plus variées avant le choix final, la maquette reste soignée et l’oral convaincant.';

/**
 * The project sheet's restitutions with twelve single lines of the framework's competences, each
 * with a criterion of 70 to 104 characters, every line evaluated for the promotion's three
 * students, observed at a usual length (100 to 159 characters) unless `obs` gives another text.
 */
export function contenuDouzeLignes(obs?: (eleve: number, ligne: number) => string): ContenuDocument {
  return contenu(0, true, (E) => {
    const modele = E.F.items[0]!;
    E.F.ops = [];
    E.F.items = CODES_DOUZE.map((code, j) => ({ ...modele, code, ecs: ['EC 11.1'], op: '', libelle: CRITERE.slice(0, 70 + ((j * 7) % 35)) }));
    const res: Record<string, unknown> = {};
    E.promos.find((p) => p.id === 'pO2')!.liste.forEach((e, i) => {
      const p: Record<string, number> = {};
      const n: Record<string, number> = {};
      const o: Record<string, string> = {};
      CODES_DOUZE.forEach((code, j) => {
        p[`one:${code}`] = (i * 17 + j * 23) % 101;
        n[`one:${code}`] = pctLvl(p[`one:${code}`]!, 4);
        o[`one:${code}`] = obs?.(i, j) ?? OBSERVATION.slice(0, 100 + (((i + j) * 13) % 60));
      });
      res[e.id] = { n, p, obs: o, appr: 'Bon semestre, à poursuivre.' };
    });
    E.F.res = res as Espace['F']['res'];
  });
}
