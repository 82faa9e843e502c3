// In the browser: paints the radial map and the largest table ("compétences × semestres") of the
// default framework and of a framework four times its size (each UE, EC, block and competency
// copied three more times under new codes). Each measure includes the layout it causes. The floor
// is a bare render of the same elements' text: one element per segment for the map, the same rows
// and cells as plain text for the table. Measures are interleaved; the
// medians are left in `window.resultatsBanc`.
import { render } from 'lit-html';
import { detecterAppareil } from '../../../espace/modele/appareil';
import { chargerEspace } from '../../../espace/modele/espace';
import { segmentsRadial } from '../../../espace/modele/carte-radiale';
import { SANS_FILTRE, tableCompSemestres } from '../../../espace/modele/explorateur';
import { creerUi } from '../../../espace/modele/interface';
import { REF_DEFAULT } from '../../../espace/modele/referentiel-defaut';
import type { Espace, Vue } from '../../../espace/modele/types';
import type { Contexte } from '../../../espace/vues/contexte';
import { paintRadial, tableComp } from '../../../espace/vues/explorateur';
import { chrono, med, neuf, plancherListe as plancher } from '../page-banc';

type Source = {
  blocs: { num: string; nom: string }[];
  ues: { nom: string; couleur: string }[];
  familles: { nom: string; ue: string; couleur: string }[];
  competences: { code: string; libelle: string; bloc: string; ecs: { ec: string; famille: string; sem: string; dn: string }[] }[];
};

/** The default framework, with `fois` − 1 more copies of every element under shifted codes. */
function source(fois: number): Source {
  const s = structuredClone(REF_DEFAULT) as unknown as Source;
  const decale = (code: string, k: number, pas: number) => code.replace(/\d+/, (n) => String(Number(n) + k * pas));
  const base = structuredClone(s);
  for (let k = 1; k < fois; k++) {
    s.blocs.push(...base.blocs.map((b) => ({ num: String(Number(b.num) + k * 20), nom: `${b.nom} (${k + 1})` })));
    s.ues.push(...base.ues.map((u) => ({ ...u, nom: `${u.nom} ${k + 1}` })));
    s.familles.push(...base.familles.map((f) => ({ ...f, nom: `${f.nom} ${k + 1}`, ue: `${f.ue} ${k + 1}` })));
    s.competences.push(...base.competences.map((c) => ({
      code: decale(c.code, k, 20), libelle: c.libelle, bloc: String(Number(c.bloc) + k * 20),
      ecs: c.ecs.map((l) => ({ ...l, ec: decale(l.ec, k, 30), famille: `${l.famille} ${k + 1}` })),
    })));
  }
  return s;
}

function espace(fois: number): Espace {
  const t = JSON.stringify(source(fois));
  return chargerEspace({ getItem: (k) => (k === 'dnmade.ref' ? t : null), setItem() {}, removeItem() {} });
}

const DEVICE = detecterAppareil({ parametre: null, agent: '', pointeurGrossier: false, survol: true, pointeurFin: true, largeur: 1280, hauteur: 900 });

/** The table's floor: the same rows and cells as bare text, without buttons, styles or listeners. */
function plancherTable(lignes: string[][]): number {
  const hote = neuf();
  const table = document.createElement('table');
  for (const cellules of lignes) {
    const tr = document.createElement('tr');
    for (const t of cellules) {
      const td = document.createElement('td');
      td.textContent = t;
      tr.append(td);
    }
    table.append(tr);
  }
  hote.append(table);
  return hote.offsetHeight;
}


const resultats: Record<string, unknown> = {};
for (const fois of [1, 4]) {
  const E = espace(fois);
  const vue = E.DATA as unknown as Vue;
  const c: Contexte = { E, ui: creerUi(), DEVICE, peindre() {}, afficher() {}, rapport() {} };
  // The same elements' text: every segment's name and label; every row's cells.
  const textesRadial = segmentsRadial(vue, SANS_FILTRE).map((s) => `${s.nom} ${s.lignes.join(' ')}`);
  const textesTable = tableCompSemestres(vue, E.REF, SANS_FILTRE).flatMap((b) => [
    [`${b.titre} ${b.sous}`],
    ...b.lignes.map((l) => [`${l.comp.code} ${l.comp.libelle}`, ...l.sems.map((s) => s.codes.join(' ') || '·'), String(l.total)]),
  ]);
  const radial = () => {
    const hote = neuf();
    render(paintRadial(vue, E.REF, SANS_FILTRE, 1.65), hote);
    return hote.offsetHeight;
  };
  const table = () => {
    const hote = neuf();
    render(tableComp(c), hote);
    return hote.offsetHeight;
  };
  for (let i = 0; i < 5; i++) {
    plancher(textesRadial);
    radial();
    plancherTable(textesTable);
    table();
  }
  const m = { fr: [] as number[], pr: [] as number[], ft: [] as number[], pt: [] as number[] };
  for (let i = 0; i < 20; i++) {
    m.fr.push(chrono(() => plancher(textesRadial)));
    m.pr.push(chrono(radial));
    m.ft.push(chrono(() => plancherTable(textesTable)));
    m.pt.push(chrono(table));
  }
  resultats[`x${fois}`] = {
    segments: textesRadial.length,
    lignes: textesTable.length,
    ...Object.fromEntries(Object.entries(m).map(([k, v]) => [k, med(v)])),
  };
}
(window as unknown as { resultatsBanc: unknown }).resultatsBanc = resultats;
