import { describe, expect, it } from 'vitest';
import {
  CHAINE, chainBind, chaineAllumee, chainModel, cleNoeud, hauteurNoeud, hauteurRoue, itemsFiltres, roueAide, roueAuRepos, roueMolette, roueTouche, roueVisibles,
  type EtatRoue, type NoeudChaine,
} from '../../espace/modele/carte-heuristique';
import type { RefFilter } from '../../espace/modele/explorateur';
import type { Espace, Vue } from '../../espace/modele/types';
import { atelier } from './atelier';

const SANS: RefFilter = { kind: '', value: '' };
const vueDe = (E: Espace) => E.DATA as unknown as Vue;
const ecNomme = (E: Espace, debut: string) => E.DATA.ecs!.find((e) => e.nom.startsWith(debut))!;

function modele(piv: { kind: string; id: string } | null = null) {
  const { E } = atelier();
  return { E, m: chainModel(vueDe(E), E.REF, SANS, piv, E.DATA)! };
}

describe('the mind-map', () => {
  const noms = (m: ReturnType<typeof chainModel>) => m!.colonnes.map((c) => c.noeuds.length);

  it('starts on the first competency; a pivot whose kind has no such element falls back to it', () => {
    const { E } = atelier();
    const m = chainModel(vueDe(E), E.REF, SANS, null, E.DATA);
    expect(m!.pivot.titre).toMatch(/^C1\.1 /);
    // C1.1: "5: S1–S6; 8: S3, S4; 10: S1–S6; 11: S4, S5", four ECs in one UE... and another.
    expect(m!.colonnes[1]!.noeuds.map((n) => n.id)).toEqual(['S1', 'S2', 'S3', 'S4', 'S5', 'S6']);
    expect(m!.colonnes[2]!.noeuds.map((n) => n.titre)).toEqual([
      'Outils et langages numériques', 'Techniques et savoir-faire', 'Communication et médiation du projet',
      'Démarche de recherche en lien avec la pratique de projet',
    ]);
    expect(m!.colonnes[3]!.noeuds).toHaveLength(2);
    expect(m!.colonnes[1]!.noeuds[2]).toMatchObject({ titre: 'Semestre 3', sous: 'Année 2 · DNO2' });
    expect(noms(chainModel(vueDe(E), E.REF, SANS, { kind: 'ue', id: 'absente' }, E.DATA))).toEqual(noms(m));
    expect(m!.colonnes[4]!.noeuds[0]!.titre).toBe('DN MADE · mention Objet');
  });

  it('from an EC pivot: its UE and the diploma to the right, its semesters and their competencies to the left', () => {
    const { E } = atelier();
    const stage = ecNomme(E, 'Stage');
    const m = chainModel(vueDe(E), E.REF, SANS, { kind: 'ec', id: stage.id }, E.DATA)!;
    expect(m.pivot.id).toBe(stage.id);
    expect(m.colonnes[1]!.noeuds.map((n) => n.id)).toEqual(['S4', 'S5']);
    expect(m.colonnes[3]!.noeuds.map((n) => n.titre)).toEqual(['UE PROFESSIONNALISATION']);
    expect(m.colonnes[2]!.noeuds).toEqual([m.pivot]);
    // Cut to the real triples: the competencies whose link to the Stage runs in S4 or S5, ordered
    // by the mean position of those semesters, then by code: C7.2, in S5 only, comes last.
    const gardees = m.colonnes[0]!.noeuds.map((n) => n.titre.split(' ')[0]);
    const attendues = E.DATA.competences!.filter((c) => c.ecs.some((l) => l.id === stage.id && l.sems.some((s) => s === 'S4' || s === 'S5')));
    expect(gardees).toEqual([...attendues.map((c) => c.code).filter((c) => c !== 'C7.2'), 'C7.2']);
  });
});

describe('the mind-map nodes', () => {
  it.each([
    ['a code, three lines and a subtitle', { code: 'C1', lignes: ['a', 'b', 'c'], sous: 'x' }, 13 + 37.5 + 13 + 14],
    ['one line only: the minimum', { code: '', lignes: ['a'], sous: '' }, 34],
  ])('height with %s', (_cas, n, h) => {
    expect(hauteurNoeud(n)).toBe(h);
  });

  it('texts: a competency by its code and wording, a semester in bold, an EC by its code in the only semester in view', () => {
    const { E, m } = modele();
    const c = m.colonnes[0]!.noeuds[0]!;
    expect(c).toMatchObject({ code: 'C1.1', gras: false });
    expect(c.lignes.length).toBeLessThanOrEqual(3);
    expect(m.colonnes[1]!.noeuds[0]).toMatchObject({ lignes: ['Semestre 1'], gras: true, sous: 'Année 1 · DNO1' });
    // All semesters in view: an EC shows all its codes.
    expect(m.colonnes[2]!.noeuds[0]!.code).toContain(' · ');
    const stage = E.DATA.ecs!.find((e) => e.nom === 'Stage')!;
    // Pivot S4: only S4 in view, the Stage's code of year 2.
    const s4 = chainModel(vueDe(E), E.REF, SANS, { kind: 'sem', id: 'S4' }, E.DATA)!;
    expect(s4.colonnes[2]!.noeuds.find((n) => n.id === stage.id)!.code).toBe(stage.codes[2]);
    expect(s4.colonnes[2]!.noeuds.find((n) => n.id === stage.id)!.codesSem).toMatchObject({ S4: stage.codes[2], S5: stage.codes[3] });
  });

  it('links only the real triples: every competency–semester link has an EC in that semester the competency is linked to', () => {
    const { E, m } = modele({ kind: 'ue', id: atelier().E.DATA.ues![3]!.id });
    for (const l of m.liens.filter((x) => x.de.kind === 'comp')) {
      const comp = E.DATA.competences!.find((c) => c.id === l.de.id)!;
      expect(comp.ecs.some((x) => x.sems.includes(l.a.id) && m.colonnes[2]!.noeuds.some((n) => n.id === x.id))).toBe(true);
    }
    expect(m.liens.filter((l) => l.a.kind === 'dip')).toHaveLength(m.colonnes[3]!.noeuds.length);
  });
});

describe('the mind-map layout', () => {
  it('columns 172 wide, the locked one 238, 30 apart, 10 from the sides', () => {
    const { m } = modele();
    const d = chainBind(m);
    expect(d.colonnes).toEqual([
      { x: 10, w: 238 }, { x: 278, w: 172 }, { x: 480, w: 172 }, { x: 682, w: 172 }, { x: 884, w: 172 },
    ]);
    expect(d.largeur).toBe(884 + 172 + 10);
  });

  it('the tallest column is stacked from the top; no two nodes of a column closer than the gap', () => {
    for (const piv of [null, { kind: 'sem', id: 'S3' }]) {
      const { m } = modele(piv);
      const d = chainBind(m);
      for (const col of m.colonnes) {
        const boites = col.noeuds.map((n) => d.places.get(cleNoeud(n))!);
        boites.forEach((b, i) => {
          expect(b.y).toBeGreaterThanOrEqual(CHAINE.haut);
          if (i) expect(b.y - (boites[i - 1]!.y + boites[i - 1]!.h)).toBeGreaterThanOrEqual(CHAINE.vertical - 1e-9);
        });
      }
      const tailles = m.colonnes.map((c, i) => (c.kind === m.pivot.kind ? -1 : c.noeuds.reduce((t, n) => t + hauteurNoeud(n) + 11, 0) * 1000 + i));
      const grande = m.colonnes[tailles.indexOf(Math.max(...tailles))]!;
      expect(d.places.get(cleNoeud(grande.noeuds[0]!))!.y).toBe(CHAINE.haut);
    }
  });

  it('a lone node sits centred on its linked nodes; the pivot is the wheel, as tall as its label needs', () => {
    const { m } = modele();
    const d = chainBind(m);
    const dip = d.places.get('dip:dip')!;
    const ues = m.colonnes[3]!.noeuds.map((n) => d.places.get(cleNoeud(n))!);
    const moyenne = ues.reduce((t, p) => t + p.y + p.h / 2, 0) / ues.length;
    expect(dip.y + dip.h / 2).toBeCloseTo(Math.max(moyenne, CHAINE.haut + dip.h / 2));
    expect(d.places.get(cleNoeud(m.pivot))!.h).toBe(hauteurRoue(m.pivot));
    expect(hauteurRoue({ code: 'C', complet: 'mot '.repeat(200) })).toBe(17 * 30 + 162);
    expect(hauteurRoue({ code: '', complet: 'court' })).toBe(236);
  });

  it('links run from right edges to left edges, coloured by the right node unless it is the pivot', () => {
    const { m } = modele();
    const d = chainBind(m);
    d.liens.forEach((l, k) => {
      const p = d.places.get(l.de)!;
      const q = d.places.get(l.a)!;
      const [x1, y1, xm, , , , x2, y2] = l.d.replace(/[MC]/g, '').trim().split(/\s+/).map(Number);
      expect([x1, y1, x2, y2].map((v) => Math.round(v!))).toEqual([p.x + p.w, p.y + p.h / 2, q.x, q.y + q.h / 2].map((v) => Math.round(v)));
      expect(xm).toBeCloseTo((x1! + x2!) / 2, 0);
      const lien = m.liens[k]!;
      expect(l.couleur).toBe(lien.a === m.pivot ? lien.de.couleur : lien.a.couleur);
    });
  });
});

describe('the chain lit from a node', () => {
  const liens = [
    { de: 'c1', a: 's1' }, { de: 'c2', a: 's1' }, { de: 'c2', a: 's2' }, { de: 's1', a: 'e1' }, { de: 's2', a: 'e2' }, { de: 'e1', a: 'u1' }, { de: 'e2', a: 'u1' },
  ];
  it.each([
    ['a semester: its competencies upstream, its EC and UE downstream, not the other semester', 's1', ['c1', 'c2', 'e1', 's1', 'u1'], [0, 1, 3, 5]],
    ['a UE: everything upstream', 'u1', ['c1', 'c2', 'e1', 'e2', 's1', 's2', 'u1'], [0, 1, 2, 3, 4, 5, 6]],
    ['a competency: only downstream', 'c1', ['c1', 'e1', 's1', 'u1'], [0, 3, 5]],
  ])('%s', (_cas, cle, noeuds, lies) => {
    const r = chaineAllumee(liens, cle);
    expect([...r.noeuds].sort()).toEqual(noeuds);
    expect([...r.liens].sort((a, b) => a - b)).toEqual(lies);
  });
});

describe('the locked column wheel', () => {
  const items = ['C1 Dessiner', 'C2 Écrire', 'C3 Lire', 'C4 Dessiner encore', 'C5 Compter', 'C6 Parler', 'C7 Voir', 'C8 Finir'].map(
    (t) => ({ kind: 'comp', id: t.slice(0, 2), code: t.slice(0, 2), complet: t.slice(3) }) as NoeudChaine,
  );
  const repos = roueAuRepos(items, items[2]!);
  const touches = (e: EtatRoue, ...k: string[]) => k.reduce((x, t) => roueTouche(items, x, t).etat, e);

  it('at rest shows only the pivot and how to change it; browsing shows neighbours fading with distance', () => {
    expect(roueVisibles(items, repos)).toEqual([{ indice: 2, d: 0, y: 0, echelle: 1, opacite: 1 }]);
    expect(roueAide(items, repos)).toBe('molette ou flèches pour en changer');
    const e = touches(repos, 'ArrowDown');
    const v = roueVisibles(items, e);
    expect(v.map((x) => x.indice)).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
    const un = v.find((x) => x.d === 1)!;
    expect(un.y).toBeCloseTo(110 * Math.sin((14 * Math.PI) / 180));
    expect(un.opacite).toBeCloseTo(1 - 1 / 7.1);
    expect(un.echelle).toBeLessThan(1);
    expect(roueAide(items, e)).toBe('clic ou Entrée pour choisir');
  });

  it.each([
    ['arrows step one', ['ArrowDown', 'ArrowDown', 'ArrowUp'], 3],
    ['Page Down steps five, stopping at the last', ['PageDown', 'PageDown'], 7],
    ['Page Up stops at the first', ['PageUp'], 0],
    ['Escape returns to the pivot', ['PageDown', 'Escape'], 2],
  ])('%s', (_cas, k, curseur) => {
    expect(touches(repos, ...k).curseur).toBe(curseur);
  });

  it('Enter chooses the browsed item; Escape at rest is left to the page', () => {
    const e = touches(repos, 'ArrowDown');
    expect(roueTouche(items, e, 'Enter').choix).toBe(items[3]);
    expect(roueTouche(items, repos, 'Escape').geree).toBe(false);
  });

  it('typed characters filter by code and label, accents ignored; nothing found says so', () => {
    const e = touches(repos, 'd', 'e', 's');
    expect(itemsFiltres(items, e.filtre)).toEqual([0, 3]);
    expect(e.curseur).toBe(0);
    expect(roueAide(items, e)).toBe('filtre : des · Entrée pour choisir');
    expect(touches(e, 'ArrowDown').curseur).toBe(3);
    expect(roueVisibles(items, touches(e, 'ArrowDown')).map((x) => x.d)).toEqual([-1, 0]);
    expect(itemsFiltres(items, 'ecr')).toEqual([1]);
    const rien = touches(e, 'z');
    expect(roueAide(items, rien)).toBe('filtre : desz · rien');
    expect(roueTouche(items, rien, 'Enter').choix).toBeUndefined();
    expect(touches(rien, 'Backspace').filtre).toBe('des');
  });

  it('the mouse wheel steps one item once 40 is reached, and not twice within 90 ms', () => {
    let e = roueMolette(items, repos, 30, 1000);
    expect(e.curseur).toBe(2);
    e = roueMolette(items, e, 30, 1010);
    expect(e).toMatchObject({ curseur: 3, cumul: 0, dernierPas: 1010 });
    e = roueMolette(items, e, 100, 1050);
    expect(e).toMatchObject({ curseur: 3, cumul: 100 });
    e = roueMolette(items, e, 100, 1101);
    expect(e).toMatchObject({ curseur: 4, cumul: 0 });
    expect(roueMolette(items, repos, -500, 0).cumul).toBe(0);
    expect(roueMolette(items, repos, -500, 0).curseur).toBe(1);
    expect(roueMolette(items, { ...repos, dernierPas: 0 }, -500, 10).cumul).toBe(-120);
  });
});
