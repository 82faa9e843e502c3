// In the browser: paints the two views of "Progression" for a promotion of 35 students in its
// second year, with 30 saved sheets over S1–S3 (8 lines each, a grouping in some, every student
// entered, some "Non rendu" or exempted, on two scales); each measure includes the layout it
// causes. The floor is JSON.parse of the stored sheets plus a bare render of the same rows' text
// (one element per row). Measures are interleaved; the medians are left in `window.resultatsBanc`.
import { render } from 'lit-html';
import { detecterAppareil } from '../../../espace/modele/appareil';
import { chargerEspace } from '../../../espace/modele/espace';
import { creerUi } from '../../../espace/modele/interface';
import { cadreProg } from '../../../espace/modele/progression';
import { ETAT_EVAL_LBL, vueEleve } from '../../../espace/modele/progression-eleve';
import { ETAT_COMP_LBL, vuePromo } from '../../../espace/modele/progression-promo';
import { compsFor } from '../../../espace/modele/referentiel';
import { REF_DEFAULT } from '../../../espace/modele/referentiel-defaut';
import type { Fiche, Item } from '../../../espace/modele/types';
import type { Contexte } from '../../../espace/vues/contexte';
import { paintProg } from '../../../espace/vues/progression';
import { chronoPageVide, med, neuf, plancherListe } from '../page-banc';

const ANNEE = new Date().getMonth() >= 8 ? new Date().getFullYear() : new Date().getFullYear() - 1;
const ELEVES = 35;
const FICHES = 30;
const LIGNES = 8;

const iso = (a: number, m: number, j: number) => `${a}-${String(m).padStart(2, '0')}-${String(j).padStart(2, '0')}`;

function entrees(): Record<string, string> {
  // The semesters' competencies, read from the default framework's source.
  const parSem = new Map<string, string[]>();
  const E0 = chargerEspace({ getItem: (k) => (k === 'dnmade.ref' ? JSON.stringify(REF_DEFAULT) : null), setItem() {}, removeItem() {} });
  for (const s of ['S1', 'S2', 'S3']) parSem.set(s, compsFor(E0.REF, s).map((c) => c.code));
  const eleves = Array.from({ length: ELEVES }, (_, i) => ({ id: `s${i}`, nom: `Élève ${i} Nom-de-famille` }));
  const nom = `DNO-${ANNEE - 1}-${ANNEE + 2}`;
  const item = (code: string, op = ''): Item => ({ code, ecs: [], libelle: '', livrables: [], op, coef: 1 });
  const fiches: Fiche[] = Array.from({ length: FICHES }, (_, i) => {
    const sem = ['S1', 'S2', 'S3'][i % 3]!;
    const codes = parSem.get(sem)!;
    const choisis = Array.from({ length: LIGNES }, (_, k) => codes[(i * 3 + k * 5) % codes.length]!).filter((c, k, t) => t.indexOf(c) === k);
    const groupe = i % 4 === 0;
    const items = choisis.map((c, k) => item(c, groupe && k < 2 ? 'o1' : ''));
    const niveaux = i % 5 === 0 ? ['Non acquis', 'En cours', 'Acquis'] : ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'];
    const cles = [...new Set(items.map((it) => (it.op ? 'op:o1' : `one:${it.code}`)))];
    const res = Object.fromEntries(eleves.map((e, k) => {
      if ((i + k) % 17 === 0) return [e.id, { nr: iso(ANNEE, 10, 2), n: {} }];
      if ((i + k) % 23 === 0) return [e.id, { disp: iso(ANNEE, 10, 2), n: {} }];
      return [e.id, { n: Object.fromEntries(cles.slice(0, LIGNES - (k % 3)).map((cle, j) => [cle, (i + j + k) % niveaux.length])) }];
    }));
    const annee = sem === 'S3' ? ANNEE : ANNEE - 1;
    return {
      id: `f${i}`, titre: `Projet ${i}`, consignes: '', livrables: [], classes: [nom], classe: nom, promoId: 'p2', semestre: sem,
      date: iso(annee, sem === 'S2' ? 3 : 10, 1 + (i % 27)), distribPrev: iso(annee, sem === 'S2' ? 3 : 10, 2 + (i % 25)), profs: [], prof: '',
      ues: [], ecCodes: [], compCode: '', items, ops: groupe ? [{ id: 'o1', libelle: 'Regroupement', livrables: [] }] : [], preset: 'maitrise',
      niveaux, opts: { crit: true, obs: true, coef: false }, eleves: '', eleveIds: [], res, suivi: { saisie: iso(annee, 9, 20), evalue: iso(annee, 11, 20) },
    };
  });
  return {
    'dnmade.ref': JSON.stringify(REF_DEFAULT),
    'dnmade.modules': JSON.stringify({ eleves: true, dn: true }),
    'dnmade.promos': JSON.stringify([{ id: 'p2', diplomeId: 'd0', debut: ANNEE - 1, liste: eleves }]),
    'dnmade.fiches': JSON.stringify(fiches),
  };
}

const donnees = entrees();
const E = chargerEspace({ getItem: (k) => donnees[k] ?? null, setItem() {}, removeItem() {} });
const ui = creerUi();
ui.tab = 'prog';
ui.prog.promo = 'p2';
ui.prog.sem = 'S3';
ui.prog.el = 's0';
const c: Contexte = {
  E, ui, peindre() {}, afficher() {}, rapport() {},
  DEVICE: detecterAppareil({ parametre: null, agent: '', pointeurGrossier: false, survol: true, pointeurFin: true, largeur: 1280, hauteur: 900 }),
};

// The rows' text, as the floor shows it.
const k = cadreProg(E, ui.prog);
const p = k.p!;
const vp = vuePromo(E, ui.prog, p, 'S3');
const textesPromo = [vp.resume, ...vp.blocs.flatMap((b) => [b.titre, ...b.lignes.map((l) =>
  `${ETAT_COMP_LBL[l.etat]} ${l.code} ${l.libelle} ${l.ecs} ${l.inSem.map((f) => `${f.titre} ${f.date}`).join(' ')} ${l.ailleurs.map((f) => `${f.sem} · ${f.titre}`).join(' ')} ${l.done}/${vp.eleves} élèves`)])];
const ve = vueEleve(E, ui.prog, p, 'S3');
const textesEleve = [ve.resume, ...ve.evals.map((e) => `${e.titre} ${e.dates} ${ETAT_EVAL_LBL[e.etat]} ${e.detail} ${e.promo}`), ve.entete,
  ...ve.blocs.flatMap((b) => [b.titre, ...b.lignes.map((l) =>
    `${l.actuel} ${l.code} ${l.libelle} ${l.classe?.texte ?? ''} ${l.classe?.position ?? ''} ${l.trajectoire.map((r) => `${r.sem} · ${r.niv}`).join(' → ')} ${l.tendance} ${l.paliers.map((x) => x.titre).join(' ')}`)])];

/** The floor reads the stored sheets as the view does, then lays their texts out bare. */
function plancher(textes: string[]): number {
  JSON.parse(donnees['dnmade.fiches']!);
  return plancherListe(textes);
}

function peindre(vue: 'promo' | 'eleve'): number {
  ui.prog.view = vue;
  const hote = neuf();
  paintProg(c, hote);
  return hote.offsetHeight;
}

const chrono = chronoPageVide;
const regles = (vue: 'promo' | 'eleve') => (vue === 'promo' ? vuePromo(E, ui.prog, p, 'S3') : vueEleve(E, ui.prog, p, 'S3'));

for (let i = 0; i < 2; i++) {
  plancher(textesPromo);
  peindre('promo');
  plancher(textesEleve);
  peindre('eleve');
}
const m = { fp: [] as number[], pp: [] as number[], rp: [] as number[], fe: [] as number[], pe: [] as number[], re: [] as number[] };
for (let i = 0; i < 9; i++) {
  m.fp.push(chrono(() => plancher(textesPromo)));
  m.pp.push(chrono(() => peindre('promo')));
  m.rp.push(chrono(() => regles('promo')));
  m.fe.push(chrono(() => plancher(textesEleve)));
  m.pe.push(chrono(() => peindre('eleve')));
  m.re.push(chrono(() => regles('eleve')));
}
(window as unknown as { resultatsBanc: unknown }).resultatsBanc = {
  eleves: p.liste.length,
  fiches: E.fiches.length,
  competences: vp.attendues,
  lignesEleve: ve.blocs.reduce((n, b) => n + b.lignes.length, 0),
  evaluations: ve.evals.length,
  ...Object.fromEntries(Object.entries(m).map(([cle, v]) => [cle, med(v)])),
};
