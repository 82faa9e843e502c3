import { describe, expect, it } from 'vitest';
import {
  chainModel, comptesTuiles, correspond, eclatement, flechesRotation, tourner, fitN, groupesRadial, groupPairs, hueOf, lignesMoyeu, marquer, norm, partiesAnnees, rechercheVide,
  refFilter, refPairs, secteur, segmentsRadial, squash, tableCompSemestres, tableEcSemestres, tidy, vueZoom, wrapN, zoomMolette,
  type CritereRecherche, type RefFilter,
} from '../../espace/modele/explorateur';
import { refRemove } from '../../espace/modele/referentiel';
import type { Espace, Vue, VueEc } from '../../espace/modele/types';
import { projectRef } from '../../espace/modele/vue';
import { atelier } from './atelier';

const vueDe = (E: Espace) => E.DATA as unknown as Vue;
const ecNomme = (E: Espace, debut: string) => E.DATA.ecs!.find((e) => e.nom.startsWith(debut))!;
const SANS: RefFilter = { kind: '', value: '' };

describe('text keys and colours', () => {
  it.each([
    ['Démarche', 'demarche', 'demarche'],
    ['ŒUVRE É.1 — x', 'œuvre e.1 — x', 'uvree.1x'],
    ['C 5.2', 'c 5.2', 'c5.2'],
  ])('norm and squash of %j', (t, n, s) => {
    expect([norm(t), squash(t)]).toEqual([n, s]);
  });

  it('tidy joins a word cut between capitals; hueOf is stable', () => {
    expect(tidy(' UE PROFESSIONNALISA-TION ')).toBe('UE PROFESSIONNALISATION');
    expect(tidy('Arts-plastiques')).toBe('Arts-plastiques');
    expect(hueOf('')).toBe('hsl(0, 52%, 60%)');
    expect(hueOf('EC 1')).toBe(hueOf('EC 1'));
    // h = ((69 × 31 + 67) mod 360) for "EC".
    expect(hueOf('EC')).toBe(`hsl(${(69 * 31 + 67) % 360}, 52%, 60%)`);
  });
});

describe('label fitting', () => {
  it.each([
    ['short words packed', 'Outils et langages numériques', 10, 3, true, ['Outils et', 'langages', 'numériques']],
    ['a long word cut in cut mode', 'Professionnalisation', 8, 2, true, ['Profess…']],
    ['a long word split otherwise', 'Professionnalisation', 8, 4, false, ['Profess-', 'ionnali-', 'sation']],
    ['beyond the maximum the last line is cut', 'un deux trois quatre cinq six', 9, 2, true, ['un deux', 'trois…']],
  ] as const)('%s', (_cas, t, n, max, coupe, attendu) => {
    expect(wrapN(t, n, max, coupe)).toEqual(attendu);
  });

  it('fitN takes n from the box and the size, lines from the height when no maximum is given', () => {
    // n = round(60 / 5.5) = 11; lines = floor(60 / 11) = 5.
    expect(fitN('Ateliers de création et de recherche appliquée', 10, 11, 60)).toEqual(['Ateliers de', 'création et', 'de', 'recherche', 'appliquée']);
    expect(fitN('abcdef', 10, 11, 1)).toEqual(['ab…']);
  });
});

describe('the tiles and the filter', () => {
  it('counts the default framework, and follow a UE filter', () => {
    const { E } = atelier();
    expect(comptesTuiles(vueDe(E), SANS)).toEqual({ ue: '4 UE', ec: '13 EC', bloc: '11 blocs', comp: '37 compétences' });
    const ue = E.DATA.ues![0]!.nom;
    expect(comptesTuiles(vueDe(E), { kind: 'ue', value: ue })).toMatchObject({ ue: '1 UE', ec: '2 EC' });
  });

  it('an EC filter on an EC since removed is cleared', () => {
    const { E } = atelier();
    const stage = ecNomme(E, 'Stage');
    const f: RefFilter = { kind: 'ec', value: stage.id };
    expect(refFilter(vueDe(E), f)).toBe(f);
    refRemove(E.DATA, 'ecs', stage.id);
    expect(refFilter(vueDe(E), f)).toEqual(SANS);
  });
});

describe('the radial map', () => {
  it('one group per UE with ECs; "Sans UE" last unless a UE filter is set; a UE without EC is dropped', () => {
    const { E } = atelier();
    const v = vueDe(E);
    const hum = v.ues[0]!;
    for (const e of v.ecs) if (e.ueId === hum.id) e.ueId = '';
    const noms = (f: RefFilter) => groupesRadial(v, f).map((g) => `${g.nom}:${g.ecs.length}`);
    expect(noms(SANS)).toEqual([
      'UE METHODOLOGIES, TECHNIQUES ET LANGUES:5', 'UE ATELIERS DE CREATION:4', 'UE PROFESSIONNALISATION:2', 'Sans UE:2',
    ]);
    expect(noms({ kind: 'ue', value: 'UE ATELIERS DE CREATION' })).toEqual(['UE ATELIERS DE CREATION:4']);
  });

  it('segments turn clockwise from the top, every EC inside its UE, dots inside their EC', () => {
    const { E } = atelier();
    const segs = segmentsRadial(vueDe(E), SANS);
    const ues = segs.filter((s) => s.ring === 0);
    expect(ues[0]!.a0).toBeCloseTo(-Math.PI / 2 + 0.007);
    expect(ues.at(-1)!.a1).toBeCloseTo((3 * Math.PI) / 2 - 0.007);
    // The default framework's ECs: 2, 5, 4 and 2 per UE, a turn shared by 13.
    expect(ues[0]!.a1 - ues[0]!.a0).toBeCloseTo((2 / 13) * 2 * Math.PI - 0.014);
    for (const s of segs.filter((x) => x.ring > 0)) {
      const parent = s.ring === 3 || s.ring === 2 ? segs.find((x) => x.ring === 1 && x.ec === s.ec)! : ues.find((u) => u.ue === s.ue)!;
      expect(s.a0).toBeGreaterThanOrEqual(parent.a0 - 1e-9);
      expect(s.a1).toBeLessThanOrEqual(parent.a1 + 1e-9);
    }
    // Every competency link gives one dot on its EC.
    const liens = E.DATA.competences!.reduce((n, c) => n + c.ecs.length, 0);
    expect(segs.filter((s) => s.ring === 3)).toHaveLength(liens);
    // The label fits a box of 86 units at size 10: 16 characters.
    expect(ues[3]!.lignes).toEqual(['PROFESSIONNALIS…']);
  });

  it.each([
    ['three years in a wide span', ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'], 0.6, ['Année 1', 'Année 2', 'Année 3']],
    ['a narrow span gets the short form', ['S4', 'S5'], 0.05, ['A2', 'A3']],
    ['no semester: one part "—"', [], 0.3, ['—']],
  ])('year parts: %s', (_cas, sems, span, labels) => {
    const ec = { id: 'e', nom: 'x', couleur: '#000', ueId: '', sems, ects: '', codes: {} } as VueEc;
    const parts = partiesAnnees(ec, 0, span, '#000');
    expect(parts.map((p) => p.lignes[0])).toEqual(labels);
    if (parts.length > 1) expect(parts[0]!.a0).toBeCloseTo(0.014 / 5);
  });

  it('sector paths take the large-arc flag beyond half a turn; the hub names the diploma', () => {
    expect(secteur(90, 186, 0, Math.PI / 2)).toBe('M 566.00 380.00 A 186 186 0 0 1 380.00 566.00 L 380.00 470.00 A 90 90 0 0 0 470.00 380.00 Z');
    expect(secteur(90, 186, 0, 4)).toContain('A 186 186 0 1 1');
    const { E } = atelier();
    expect(lignesMoyeu(E.REF)).toEqual(['DN MADE', 'mention Objet']);
  });

  it.each([
    [1, 0, [-100, -100, 960, 960]],
    [1.65, 0, [282, 282, 960 / 1.65, 960 / 1.65]],
  ])('zoom %d: its view box', (z, _d, attendu) => {
    vueZoom(z).forEach((x, i) => expect(x).toBeCloseTo(attendu[i]!));
  });

  it.each([
    [1.65, -1000, 0, 1.65],
    [1.2, 1000, 0, 1],
    [1.2, 2, 1, 1.2 * Math.exp(-32 * 0.0015)],
  ])('the wheel at zoom %d, Δ %d (mode %d)', (z, d, mode, attendu) => {
    expect(zoomMolette(z, d, mode)).toBeCloseTo(attendu);
  });
});

describe('the tables', () => {
  it.each([
    ['Démarche', [['·', 1], ['·', 1], ['11.4', 2], ['19.4', 2]]],
    ['Stage', [['·', 1], ['·', 1], ['·', 1], ['NE', 1], ['20.2', 1], ['·', 1]]],
    ['Humanités', [['1.1', 2], ['9.1', 2], ['17.1', 2]]],
  ] as const)('"EC × semestres": the cells of %s', (nom, cellules) => {
    const { E } = atelier();
    const ligne = tableEcSemestres(vueDe(E), SANS).flatMap((b) => b.lignes).find((l) => l.ec.nom.startsWith(nom))!;
    expect(ligne.cellules.map((c) => [c.texte, c.span])).toEqual(cellules);
  });

  it('"EC × semestres": a band per UE with its counts', () => {
    const { E } = atelier();
    const bandes = tableEcSemestres(vueDe(E), SANS);
    expect(bandes.map((b) => b.lignes.length)).toEqual([2, 5, 4, 2]);
    expect(bandes[3]!.sous).toMatch(/^2 EC · \d+ compétences$/);
  });

  it('"compétences × semestres": bands by block, per semester the distinct EC codes', () => {
    const { E } = atelier();
    const bandes = tableCompSemestres(vueDe(E), E.REF, SANS);
    expect(bandes).toHaveLength(11);
    expect(bandes[1]!.titre).toBe("Bloc 2 · S'exprimer et communiquer à l'oral, à l'écrit et dans au moins une langue étrangère");
    expect(bandes[1]!.sous).toBe('2 compétences');
    const c22 = bandes[1]!.lignes.find((l) => l.comp.code === 'C2.2')!;
    expect(c22.sems.map((s) => s.codes.join(','))).toEqual(['EC 2.4', 'EC 2.4', 'EC 10.4', 'EC 10.4', 'EC 18.4', 'EC 18.4']);
    expect(c22.total).toBe(3);
  });
});

describe('the search', () => {
  const critere = (q: string, autre: Partial<CritereRecherche> = {}): CritereRecherche => ({ q, filtre: SANS, sems: [], annee: 0, ...autre });
  const codes = (E: Espace, k: CritereRecherche) => [...new Set(refPairs(E.REF, vueDe(E), k).map((p) => p.comp.code))];

  it.each([
    ['  ÉTHIQUE ', ['C5.2']],
    ['c 5.2', ['C5.2']],
    ['DÉMARCHE DE RECHERCHE', null],
    ['zzz', []],
  ])('matches %j with accents and case ignored', (q, attendu) => {
    const { E } = atelier();
    const trouves = codes(E, critere(q));
    if (attendu) expect(trouves).toEqual(attendu);
    else {
      // Matching only by a link: every pair shown is a link to that EC.
      expect(trouves.length).toBeGreaterThan(0);
      expect(refPairs(E.REF, vueDe(E), critere(q)).every((p) => p.lien.nom.startsWith('Démarche'))).toBe(true);
    }
  });

  it('a competency that matches keeps all its links, within the semesters and year chosen', () => {
    const { E } = atelier();
    // "C2.2" would also find the links of "EC 2.2" (their squashed text holds "c2.2").
    const p = refPairs(E.REF, vueDe(E), critere('langue vivante étrangère'));
    expect(p.map((x) => x.lien.sem)).toEqual(['S1', 'S2', 'S3', 'S4', 'S5', 'S6']);
    expect(refPairs(E.REF, vueDe(E), critere('langue vivante étrangère', { annee: 2 })).map((x) => x.lien.sem)).toEqual(['S3', 'S4']);
    expect(refPairs(E.REF, vueDe(E), critere('langue vivante étrangère', { sems: ['S6'] })).map((x) => x.lien.ec)).toEqual(['EC 18.4']);
  });

  it('groups by semester in order, each competency once per group', () => {
    const { E } = atelier();
    const g = groupPairs(E.REF, refPairs(E.REF, vueDe(E), critere('', { filtre: { kind: 'bloc', value: '2' } })), 'sem');
    expect(g.map((x) => `${x.label} ${x.compte}`)).toEqual(['Semestre 1 2 comp.', 'Semestre 2 2 comp.', 'Semestre 3 2 comp.', 'Semestre 4 2 comp.', 'Semestre 5 2 comp.', 'Semestre 6 2 comp.']);
    const plat = groupPairs(E.REF, refPairs(E.REF, vueDe(E), critere('', { filtre: { kind: 'bloc', value: '2' } })), 'plat');
    expect(plat[0]!.lignes.map((l) => [l.comp.code, l.sems.length])).toEqual([['C2.1', 6], ['C2.2', 6]]);
    expect(rechercheVide('  zzz ')).toBe('Aucune compétence ne correspond à « zzz » avec ces filtres.');
    expect(rechercheVide('')).toBe('Aucune compétence ne correspond avec ces filtres.');
  });

  it.each([
    ['Démarche de recherche', 'DEMARCHE', ['', 'Démarche', ' de recherche']],
    ['Cre\u0301ation', 'création', ['', 'Cre\u0301ation', '']],
    ['la <b>Œuvre</b>', '<b>', ['la ', '<b>', 'Œuvre</b>']],
    ['rien', 'x', null],
  ] as const)('marks the first match of %j', (t, q, attendu) => {
    expect(marquer(t, q)).toEqual(attendu);
  });

  it('a hostile wording is searched and marked as the text it is', () => {
    const { E } = atelier();
    const c = E.DATA.competences!.find((x) => x.code === 'C2.2')!;
    c.libelle = '<img src=x onerror=alert(1)>';
    const ref = projectRef(E.DATA);
    const p = refPairs(ref, vueDe(E), critere('onerror'));
    expect(new Set(p.map((x) => x.comp.libelle))).toEqual(new Set(['<img src=x onerror=alert(1)>']));
    expect(marquer(c.libelle, 'onerror')).toEqual(['<img src=x ', 'onerror', '=alert(1)>']);
    expect(correspond(c.libelle, norm('IMG'))).toBe(true);
  });
});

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

describe('the explosion of a portion', () => {
  const segsDe = (E: Espace) => segmentsRadial(vueDe(E), SANS);

  it('an EC moves out with its year parts and dots; its UE is lit; nothing of the other ECs moves', () => {
    const { E } = atelier();
    const segs = segsDe(E);
    const i = segs.findIndex((s) => s.ring === 1 && s.ec!.nom === 'Stage');
    const { sortis, eclaires } = eclatement(segs, i);
    const stage = segs[i]!.ec;
    expect([...sortis].every((j) => segs[j]!.ec === stage)).toBe(true);
    expect([...sortis].map((j) => segs[j]!.ring).sort()).toEqual([1, 2, 2, ...Array(sortis.size - 3).fill(3)]);
    expect([...eclaires].map((j) => segs[j]!.nom)).toEqual(['UE PROFESSIONNALISATION']);
  });

  it('a UE moves out with everything of its portion and lights nothing', () => {
    const { E } = atelier();
    const segs = segsDe(E);
    const i = segs.findIndex((s) => s.ring === 0);
    const { sortis, eclaires } = eclatement(segs, i);
    expect(eclaires.size).toBe(0);
    expect(new Set([...sortis].map((j) => segs[j]!.ue))).toEqual(new Set([segs[i]!.ue]));
    expect(sortis.size).toBe(segs.filter((s) => s.ue === segs[i]!.ue).length);
  });

  it('a competency dot lights its ECs, their UEs and the year parts of its links', () => {
    const { E } = atelier();
    const segs = segsDe(E);
    const i = segs.findIndex((s) => s.ring === 3 && s.comp!.code === 'C2.2');
    const { eclaires } = eclatement(segs, i);
    expect([...eclaires].map((j) => `${segs[j]!.ring} ${segs[j]!.nom}`)).toEqual([
      '0 UE METHODOLOGIES, TECHNIQUES ET LANGUES', '1 Langues vivantes', '2 Année 1', '2 Année 2', '2 Année 3',
    ]);
  });
});

describe('the rotation arrows', () => {
  it('sit on the visible part of their circle, right-up and left-down, wherever the zoom puts the view', () => {
    for (const z of [1, 1.3, 1.65]) {
      const vb = vueZoom(z);
      const { haut, bas } = flechesRotation(vb, 20);
      for (const a of [haut, bas]) {
        const [px, py] = [380 + 505 * Math.cos(a), 380 + 505 * Math.sin(a)];
        expect(px).toBeGreaterThanOrEqual(vb[0] + 20 - 1e-9);
        expect(px).toBeLessThanOrEqual(vb[0] + vb[2] - 20 + 1e-9);
        expect(py).toBeGreaterThanOrEqual(vb[1] + 20 - 1e-9);
        expect(py).toBeLessThanOrEqual(vb[1] + vb[3] - 20 + 1e-9);
      }
      expect(haut).toBeLessThan(bas);
    }
  });

  it.each([
    [0, 1, 0.5, 3.6],
    [359, 1, 0.05, 2],
    [1, -1, 0.05, 358],
  ] as const)('from %d°, direction %d, a frame of %d s', (angle, sens, s, attendu) => {
    expect(tourner(angle, sens, s)).toBeCloseTo(attendu);
  });
});
