// In the browser: paints step 2 (the competencies of the semester with the promotion's progress
// read from 60 saved sheets) and step 3 (the lines) of a sheet of 40 lines on the default
// framework, which holds 37 competencies (four more are added in S3 to reach 40 lines). Each
// measure includes the layout it causes. The floor is a bare render of the same rows' text, one
// element per row. Measures are interleaved; the medians are left in `window.resultatsBanc`.
import { render } from 'lit-html';
import { detecterAppareil } from '../../../espace/modele/appareil';
import { chargerEspace } from '../../../espace/modele/espace';
import { cadrePick, pickProgress, toggleComp } from '../../../espace/modele/etape-competences';
import { lignesOf, ligTitre, setLibelle } from '../../../espace/modele/formulation';
import { creerUi } from '../../../espace/modele/interface';
import { REF_DEFAULT } from '../../../espace/modele/referentiel-defaut';
import type { Fiche, Item } from '../../../espace/modele/types';
import type { Contexte } from '../../../espace/vues/contexte';
import { etapeCompetences } from '../../../espace/vues/etape-competences';
import { etapeFormulation } from '../../../espace/vues/etape-formulation';
import { chrono, med, neuf, plancherListe as plancher } from '../page-banc';

const ANNEE = new Date().getMonth() >= 8 ? new Date().getFullYear() : new Date().getFullYear() - 1;
const LIVRABLES = ['Carnet de projet', 'Maquettes de recherches', 'Planches de projet'];
const FICHES = 60;

function entrees(): Record<string, string> {
  const source = structuredClone(REF_DEFAULT) as unknown as { competences: Record<string, unknown>[] };
  for (let k = 7; k <= 10; k++) {
    source.competences.push({
      code: `C11.${k}`, bloc: '11', libelle: `Conduire l'étape ${k} du projet relevant de l'objet, de la maquette au prototype.`,
      ecs: [{ ec: 'EC 11.2', famille: 'EC Pratiques et mises en œuvre du projet', sem: 'S3', dn: 'DN2' }],
    });
  }
  const eleves = Array.from({ length: 14 }, (_, i) => ({ id: `s${i}`, nom: `Élève ${i}` }));
  const nom = `DNO-${ANNEE - 1}-${ANNEE + 2}`;
  const codes = source.competences.map((c) => String(c.code));
  const item = (code: string, i: number): Item => ({
    code, ecs: [], libelle: i % 3 ? '' : 'Présenter le principe retenu sur deux planches lisibles à un mètre', livrables: [LIVRABLES[i % 3]!], op: '', coef: 1,
  });
  const fiche = (id: string, i: number, semestre: string, items: Item[], res: Fiche['res'] = {}) => ({
    id, titre: `Rendu de projet ${id}`, consignes: '', livrables: LIVRABLES, classes: [nom], classe: nom, promoId: 'p2', semestre,
    date: `${ANNEE}-10-01`, profs: [], prof: '', ues: [], ecCodes: [], compCode: '', items, ops: [], preset: 'maitrise',
    niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'], opts: { crit: true, obs: true, coef: false },
    eleves: '', eleveIds: [], res, suivi: i % 2 ? { saisie: `${ANNEE}-10-01` } : { saisie: `${ANNEE}-10-01`, evalue: `${ANNEE}-11-01` },
  });
  const fiches = Array.from({ length: FICHES }, (_, i) => {
    const choisis = [...new Set(Array.from({ length: 6 }, (_, k) => codes[(i * 7 + k * 5) % codes.length]!))];
    const res = Object.fromEntries(eleves.slice(0, i % 15).map((e) => [e.id, { n: Object.fromEntries(choisis.map((c) => [`one:${c}`, (i + 1) % 4])) }]));
    return fiche(`f${i}`, i, ['S3', 'S4', 'S1'][i % 3]!, choisis.map(item), res);
  });
  return {
    'dnmade.ref': JSON.stringify(source),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.promos': JSON.stringify([{ id: 'p2', diplomeId: 'd0', debut: ANNEE - 1, liste: eleves }]),
    'dnmade.fiches': JSON.stringify(fiches),
    'dnmade.draft': JSON.stringify(fiche('brouillon', 1, 'S3', codes.slice(0, 40).map(item))),
  };
}

const donnees = entrees();
const E = chargerEspace({ getItem: (k) => donnees[k] ?? null, setItem() {}, removeItem() {} });
const ui = creerUi();
const c: Contexte = {
  E, ui, peindre() {}, afficher() {}, rapport() {},
  DEVICE: detecterAppareil({ parametre: null, agent: '', pointeurGrossier: false, survol: true, pointeurFin: true, largeur: 1280, hauteur: 900 }),
};

// The rows' text, as the floor shows it.
const prog = pickProgress(E, E.F, E.REF)!;
const textes2 = cadrePick(E, E.F, E.REF, false).comps.map((comp) => `${comp.code} ${comp.libelle} ${prog.parCode.get(comp.code)?.pastille ?? ''}`);
const textes3 = lignesOf(E.F).map((l) => {
  const p = l.kind === 'one' ? l.item : l.op;
  return `${ligTitre(l, E.REF)} ${p.libelle} ${p.livrables.join(' ')}`;
});

const app = document.getElementById('app')!;

const peintres = { 2: etapeCompetences, 3: etapeFormulation } as const;
function peindre(etape: 2 | 3, hote: HTMLElement = neuf()): number {
  ui.step = etape;
  render(peintres[etape](c), hote);
  return hote.offsetHeight;
}

// Repaints after an edit: a competency ticked or unticked at step 2, a formulation typed at step 3.
const persistants = { 2: document.createElement('div'), 3: document.createElement('div') };
let tours = 0;
function repeindre(etape: 2 | 3): number {
  const hote = persistants[etape];
  if (!hote.isConnected) app.replaceChildren(hote);
  if (etape === 2) toggleComp(E.F, 'C11.10', E.REF);
  else setLibelle(E.F, 'one:C1.1', `Présenter le principe ${tours++}`);
  return peindre(etape, hote);
}


for (let i = 0; i < 10; i++) {
  plancher(textes2);
  peindre(2);
  peindre(3);
}
const m = { f2: [] as number[], p2: [] as number[], r2: [] as number[], f3: [] as number[], p3: [] as number[], r3: [] as number[] };
for (let i = 0; i < 60; i++) {
  m.f2.push(chrono(() => plancher(textes2)));
  m.p2.push(chrono(() => peindre(2)));
  m.r2.push(chrono(() => repeindre(2)));
  m.f3.push(chrono(() => plancher(textes3)));
  m.p3.push(chrono(() => peindre(3)));
  m.r3.push(chrono(() => repeindre(3)));
}
(window as unknown as { resultatsBanc: unknown }).resultatsBanc = {
  lignes: lignesOf(E.F).length,
  competences: textes2.length,
  fiches: E.fiches.length,
  ...Object.fromEntries(Object.entries(m).map(([k, v]) => [k, med(v)])),
};
