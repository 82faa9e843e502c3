// In the browser: paints "Mes évaluations" with 2,000 saved sheets (statuses of every kind, read
// from dates, hand-backs and results) and step 4's grid of a 35-student, 12-line sheet; each
// measure includes the layout it causes and the work of the two frames that follow it (style,
// layout and paint of what comes into view; the wait for the frame itself is not counted). The floor is a bare render of the same rows' text in as
// many text elements as the view shows it (one list item per row, one span per piece of text). Also one gauge keystroke: the level stored, the draft saved, step 4 repainted.
// Measures are interleaved; the medians are left in `window.resultatsBanc`.
import { render } from 'lit-html';
import { detecterAppareil } from '../../../espace/modele/appareil';
import { studentsOf } from '../../../espace/modele/eleves-fiche';
import { chargerEspace, save } from '../../../espace/modele/espace';
import { classesDisp } from '../../../espace/modele/etablissement';
import { lignesOf } from '../../../espace/modele/formulation';
import { creerUi } from '../../../espace/modele/interface';
import { REF_DEFAULT } from '../../../espace/modele/referentiel-defaut';
import { EST_LBL, estOf, nbNiveaux, pasClavier, pctOf, pctTxt, setPct } from '../../../espace/modele/resultats';
import { ST_LBL, statutOf } from '../../../espace/modele/statuts';
import { friseTexte } from '../../../espace/modele/suivi';
import type { Fiche, Item } from '../../../espace/modele/types';
import type { Contexte } from '../../../espace/vues/contexte';
import { etapeEleves } from '../../../espace/vues/etape-eleves';
import { paintList } from '../../../espace/vues/liste';
import { chronoPageVide, med, neuf } from '../page-banc';

const ANNEE = new Date().getMonth() >= 8 ? new Date().getFullYear() : new Date().getFullYear() - 1;
const FICHES = 2000;
const ELEVES = 35;
const LIGNES = 12;

const iso = (m: number, j: number) => `${ANNEE}-${String(m).padStart(2, '0')}-${String(j).padStart(2, '0')}`;

function entrees(): Record<string, string> {
  const codes = REF_DEFAULT.competences.map((c) => String(c.code));
  const eleves = Array.from({ length: ELEVES }, (_, i) => ({ id: `s${i}`, nom: `Élève ${i} Nom-de-famille` }));
  const nom = `DNO-${ANNEE - 1}-${ANNEE + 2}`;
  const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: ['Carnet de projet'], op: '', coef: 1 });
  const fiche = (id: string, i: number, items: Item[], champs: Partial<Fiche> = {}): Fiche => ({
    id, titre: `Rendu de projet ${id}`, consignes: '', livrables: ['Carnet de projet', 'Planches'], classes: [nom], classe: nom, promoId: 'p2',
    semestre: ['S3', 'S4', 'S1'][i % 3]!, date: iso(10, 1), profs: [], prof: '', ues: [], ecCodes: [], compCode: '', items, ops: [],
    preset: 'maitrise', niveaux: ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'], opts: { crit: true, obs: true, coef: false },
    eleves: '', eleveIds: [], res: {}, suivi: { saisie: iso(10, 1) }, ...champs,
  });
  // Sheets at every stage: planned dates, finished, handed back, cancelled, with results for some.
  const fiches = Array.from({ length: FICHES }, (_, i) => {
    const choisis = Array.from({ length: 4 }, (_, k) => codes[(i + k * 7) % codes.length]!);
    const res = i % 4 === 0 ? Object.fromEntries(eleves.slice(0, i % 36).map((e) => [e.id, { n: Object.fromEntries(choisis.map((c) => [`one:${c}`, i % 4])) }])) : {};
    const stade: Partial<Fiche>[] = [
      {}, { distribPrev: iso(10, 3) }, { distribPrev: iso(10, 3), renduPrev: iso(10, 20) }, { suivi: { saisie: iso(10, 1), evalue: iso(11, 2) } },
      { restit: { [nom]: iso(11, 20) } }, { annulee: iso(11, 3) },
    ];
    return fiche(`f${i}`, i, choisis.map(item), { res, ...stade[i % stade.length] });
  });
  const grille = fiche('brouillon', 1, codes.slice(0, LIGNES).map(item), {
    res: Object.fromEntries(eleves.slice(0, 20).map((e, k) => [e.id, { n: Object.fromEntries(codes.slice(0, LIGNES - (k % 3)).map((c, j) => [`one:${c}`, (k + j) % 4])) }])),
  });
  return {
    'dnmade.ref': JSON.stringify(REF_DEFAULT),
    'dnmade.modules': JSON.stringify({ eleves: true }),
    'dnmade.promos': JSON.stringify([{ id: 'p2', diplomeId: 'd0', debut: ANNEE - 1, liste: eleves }]),
    'dnmade.fiches': JSON.stringify(fiches),
    'dnmade.draft': JSON.stringify(grille),
  };
}

const donnees = entrees();
const E = chargerEspace({ getItem: (k) => donnees[k] ?? null, setItem() {}, removeItem() {} });
const ui = creerUi();
ui.tab = 'saved';
ui.step = 4;
ui.emode = 'grille';
const c: Contexte = {
  E, ui, peindre() {}, afficher() {}, rapport() {},
  DEVICE: detecterAppareil({ parametre: null, agent: '', pointeurGrossier: false, survol: true, pointeurFin: true, largeur: 1280, hauteur: 900 }),
};

// The rows' text, as the floor shows it: each piece of text the view puts in an element of its own
// (a row of the list: promotions, semester, title, deliverables, count, status, next step, the
// menu's "⋯", and "Supprimer" for a cancelled sheet; a row of the grid: the name, the hand-in
// status, each gauge's label, the count).
const textesListe = E.fiches.map((f) => {
  const st = statutOf(E, f);
  return [classesDisp(E.DATA, E.promos, f), f.semestre, f.titre, `${f.livrables[0]} +1`, String(f.items.length), ST_LBL[st], friseTexte(E, f), '⋯',
    ...(st === 'annulee' ? ['Supprimer'] : [])];
});
const lignes = lignesOf(E.F);
const n = nbNiveaux(E.F);
const textesGrille = studentsOf(E, E.F).map((e) => {
  const r = E.F.res[e.id];
  const faits = lignes.filter((l) => pctOf(r, l.cle, n) !== undefined).length;
  return [e.nom, EST_LBL[estOf(r)], ...lignes.map((l) => pctTxt(pctOf(r, l.cle, n), E.F.niveaux)), `${faits} / ${lignes.length}`];
});

const app = document.getElementById('app')!;

function plancher(textes: string[][]): number {
  const hote = neuf();
  const liste = document.createElement('ul');
  for (const ligne of textes) {
    const li = document.createElement('li');
    for (const t of ligne) {
      const span = document.createElement('span');
      span.textContent = t;
      li.append(span, ' ');
    }
    liste.append(li);
  }
  hote.append(liste);
  return hote.offsetHeight;
}

function liste(): number {
  const hote = neuf();
  paintList(c, hote);
  return hote.offsetHeight;
}

function grille(hote: HTMLElement = neuf()): number {
  render(etapeEleves(c), hote);
  return hote.offsetHeight;
}

// One keystroke on a gauge of the persistent grid: stored, saved, repainted.
const persistant = document.createElement('div');
let tour = 0;
function frappe(): number {
  if (!persistant.isConnected) app.replaceChildren(persistant);
  const cle = lignes[tour % LIGNES]!.cle;
  const id = `s${tour++ % ELEVES}`;
  const v = pasClavier(pctOf(E.F.res[id], cle, n), n, 'ArrowRight');
  setPct(E.F, id, cle, v ?? null);
  save(E);
  return grille(persistant);
}

/** The rules the list reads for every row, without any DOM. */
function regles(): number {
  let x = 0;
  for (const f of E.fiches) x += statutOf(E, f).length + friseTexte(E, f).length + classesDisp(E.DATA, E.promos, f).length;
  return x;
}

/** A measure without layout nor frame: the rules alone, or a render into the document. */
const chronoSync = chronoPageVide;

/** The rendering work of the next frame: from its animation callbacks to the end of its paint. */
function image(): Promise<number> {
  return new Promise((ok) =>
    requestAnimationFrame(() => {
      const t = performance.now();
      setTimeout(() => ok(performance.now() - t));
    }),
  );
}

/**
 * Rows out of view are skipped until they come into view (`content-visibility`), and those in view
 * are laid out by the frames that follow: each measure counts the work of the next two frames.
 */
async function chrono(f: () => unknown, vider = true): Promise<number> {
  // What the previous measure left in the page is removed and painted before the clock starts.
  if (vider) {
    app.replaceChildren();
    void app.offsetHeight;
    await image();
  }
  const t0 = performance.now();
  f();
  const t = performance.now() - t0;
  return t + (await image()) + (await image());
}

for (let i = 0; i < 2; i++) {
  plancher(textesListe);
  liste();
  grille();
}
const m = { gr: [] as number[], r: [] as number[], fl: [] as number[], pl: [] as number[], fg: [] as number[], pg: [] as number[], k: [] as number[] };
for (let i = 0; i < 7; i++) {
  m.r.push(chronoSync(regles));
  m.gr.push(chronoSync(() => render(etapeEleves(c), neuf())));
  m.fl.push(await chrono(() => plancher(textesListe)));
  m.pl.push(await chrono(liste));
  m.fg.push(await chrono(() => plancher(textesGrille)));
  m.pg.push(await chrono(() => grille()));
  for (let k = 0; k < 4; k++) m.k.push(await chrono(frappe, false));
}
(window as unknown as { resultatsBanc: unknown }).resultatsBanc = {
  fiches: E.fiches.length,
  montrees: (liste(), document.querySelectorAll('.ligne-fiche').length),
  eleves: textesGrille.length,
  lignes: lignes.length,
  ...Object.fromEntries(Object.entries(m).map(([k, v]) => [k, med(v)])),
};
