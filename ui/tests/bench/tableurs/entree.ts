// What the spreadsheet benchmark runs, bundled as the interface ships it: a workspace holding one
// saved sheet of 35 students and 12 lines (two groupings, observations, appreciations), and the
// export's own steps (the sheet made current, its content read, the workbook built and written).
import { buildXlsx, feuilleClasse, feuilleCompetences, feuilleEvaluation, texteCellule } from '../../../espace/documents/tableur';
import { chargerEspace } from '../../../espace/modele/espace';
import { avecFicheExportee, contenuDocument } from '../../../espace/modele/export';
import { REF_DEFAULT } from '../../../espace/modele/referentiel-defaut';
import type { Espace, Fiche, Item } from '../../../espace/modele/types';

export { buildXlsx };

export const ELEVES = 35;
export const LIGNES = 12;

/** The workspace: the default framework, one promotion of 35 students, one sheet evaluated for all but two. */
export function espaceBanc(): Espace {
  const annee = new Date().getMonth() >= 8 ? new Date().getFullYear() : new Date().getFullYear() - 1;
  const nom = `DNO-${annee - 1}-${annee + 2}`;
  const codes = REF_DEFAULT.competences.map((c) => String(c.code));
  const eleves = Array.from({ length: ELEVES }, (_, i) => ({ id: `s${i}`, nom: `Élève ${i + 1} Nom-de-famille` }));
  const item = (code: string, op = ''): Item => ({ code, ecs: [], libelle: op ? '' : `Critère observable pour ${code}, formulé par l'enseignant`, livrables: ['Carnet de projet'], op, coef: 1 });
  // Two groupings of two competences, then eight single lines: twelve lines in all.
  const items = [item(codes[0]!, 'g1'), item(codes[1]!, 'g1'), item(codes[2]!, 'g2'), item(codes[3]!, 'g2'), ...codes.slice(4, 4 + LIGNES - 2).map((c) => item(c))];
  const fiche = {
    id: 'fB', titre: 'Rendu de projet « Objet lumineux »', semestre: 'S3', date: `${annee}-10-01`, distribPrev: `${annee}-10-06`,
    classes: [nom], classe: nom, promoId: 'p2', livrables: ['Carnet de projet'], profs: [], prof: 'Claire Fontaine, Marc Dupuis',
    consignes: 'Réaliser une maquette à l’échelle 1/2.\nPrésenter la démarche en dix planches.', preset: 'maitrise',
    niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'], opts: { crit: true, obs: true, coef: false },
    ues: [], ecCodes: [], compCode: '', eleves: '', eleveIds: [],
    ops: [{ id: 'g1', libelle: 'Concevoir un objet usuel et le situer', livrables: ['Carnet de projet'], coef: 1 }, { id: 'g2', libelle: 'Communiquer sa démarche', livrables: ['Carnet de projet'], coef: 1 }],
    items,
    res: {} as Record<string, unknown>,
    suivi: { saisie: `${annee}-10-01` },
  };
  const cles = ['op:g1', 'op:g2', ...items.slice(4).map((it) => `one:${it.code}`)];
  for (const [k, e] of eleves.slice(0, ELEVES - 2).entries()) {
    fiche.res[e.id] = {
      n: Object.fromEntries(cles.map((c, j) => [c, (k + j) % 4])),
      p: Object.fromEntries(cles.map((c, j) => [c, ((k * 7 + j * 13) % 100) + 1])),
      obs: Object.fromEntries(cles.map((c, j) => [c, `Observation ${j + 1} : démarche « soignée », à approfondir sur les finitions.`])),
      appr: `Bon travail d'ensemble, « sérieux ».\nÀ poursuivre au semestre suivant.`,
    };
  }
  const entrees: Record<string, string> = {
    'dnmade.ref': JSON.stringify(REF_DEFAULT),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.promos': JSON.stringify([{ id: 'p2', diplomeId: 'd0', debut: annee - 1, nom, liste: eleves }]),
    'dnmade.fiches': JSON.stringify([fiche as unknown as Fiche]),
  };
  return chargerEspace({ getItem: (k) => entrees[k] ?? null, setItem() {}, removeItem() {} });
}

/** The export's reading step: the saved sheet made current under its framework, its restitutions' content read. */
export function contenuBanc(E: Espace) {
  return avecFicheExportee(E, E.fiches[0]!, () => contenuDocument(E, true));
}

/** The cell values the workbook holds, sheet by sheet: what the floor hands to the library as they are. */
export function valeursBanc(E: Espace) {
  const c = contenuBanc(E);
  const net = (l: (string | number | null)[][]) => l.map((r) => r.map((v) => (typeof v === 'string' ? texteCellule(v) : v)));
  return { contenu: c, feuilles: [net(feuilleEvaluation(c).lignes), net(feuilleClasse(c)), net(feuilleCompetences(c))] };
}
