import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ajouterCompetenceAuBloc, nouvelElementMention, semsHorsUe, basculerLien, bilanValidation, changerCodeCompetence, changerCodeEc, codeLibre, colonnesMatrice, effacerDuDico,
  ecsLieesVisibles, filtrerDico, groupesMatrice, nouvelElementDico, refusAjoutCompetence, refusCode,
} from '../../espace/modele/edition-referentiel';
import { saveData } from '../../espace/modele/espace';
import { restaurerVersion, validerVersion } from '../../espace/modele/gestion-versions';
import { refRemove } from '../../espace/modele/referentiel';
import { badgeVersion } from '../../espace/modele/versions';
import type { Espace, VueComp } from '../../espace/modele/types';
import { atelier } from './atelier';
import { lire } from './outils';

beforeEach(() => vi.useFakeTimers({ now: new Date('2025-10-15T10:00:00Z') }));
afterEach(() => vi.useRealTimers());

const comp = (E: Espace, code: string) => E.DATA.competences!.find((c) => c.code === code)!;
const ec = (E: Espace, nom: string) => E.DATA.ecs!.find((e) => e.nom === nom)!;
const ue = (E: Espace, debut: string) => E.DATA.ues!.find((u) => u.nom.startsWith(debut))!;

describe('the planning matrix', () => {
  it.each([
    // [competency, EC, semester toggled, semesters of the link after, toggle now on]
    ['C2.2', 'Langues vivantes', 'S3', ['S1', 'S2', 'S4', 'S5', 'S6'], false],
    ['C2.2', 'Humanités', 'S4', ['S4'], true],
    ['C5.1', 'Stage', 'S4', ['S5'], false],
  ] as const)('%s × %s, toggling %s', (code, nom, sem, apres, on) => {
    const { E } = atelier();
    const c = comp(E, code);
    expect(basculerLien(c, ec(E, nom).id, sem)).toBe(on);
    expect(c.ecs.find((l) => l.id === ec(E, nom).id)?.sems).toEqual(apres);
  });

  it("turning off a link's last semester removes the link, from the stored framework too", () => {
    const { E, m } = atelier();
    const c = comp(E, 'C2.2');
    const langues = ec(E, 'Langues vivantes').id;
    for (const s of ['S1', 'S2', 'S3', 'S4', 'S5', 'S6']) basculerLien(c, langues, s);
    expect(c.ecs.some((l) => l.id === langues)).toBe(false);
    expect(c.ecIds).not.toContain(langues);
    saveData(E, false);
    const stockee = lire(m, 'dnmade.data').refs.d0.competences.find((x: { id: string }) => x.id === c.id);
    expect(stockee.ecs).toEqual([]);
    expect(E.REF.competences.find((x) => x.code === 'C2.2')!.ecs).toEqual([]);
  });

  it('columns follow the UEs, the ECs by code, their semesters; the filter keeps one column per EC running then', () => {
    const { E } = atelier();
    const g = colonnesMatrice(E.DATA as never);
    expect(g.map((x) => x.nom)).toEqual(E.DATA.ues!.map((u) => u.nom));
    expect(g[0]!.colonnes.slice(0, 7).map((c) => `${c.ec.nom.slice(0, 10)} ${c.sem} ${c.code}`)).toEqual([
      'Humanités S1 EC 1.1', 'Humanités S2 EC 1.1', 'Humanités S3 EC 9.1', 'Humanités S4 EC 9.1', 'Humanités S5 EC 17.1',
      'Humanités S6 EC 17.1', 'Culture de S1 EC 1.2',
    ]);
    const s3 = colonnesMatrice(E.DATA as never, 'S3').flatMap((x) => x.colonnes);
    expect(s3.every((c) => c.sem === 'S3')).toBe(true);
    expect(new Set(s3.map((c) => c.ec.id)).size).toBe(s3.length);
    // The year-2 code of an EC cleared: its S3 and S4 columns show "—".
    changerCodeEc(ec(E, 'Humanités'), 2, '   ');
    expect(colonnesMatrice(E.DATA as never)[0]!.colonnes.slice(2, 4).map((c) => c.code)).toEqual(['—', '—']);
    changerCodeEc(ec(E, 'Humanités'), 2, '  EC 9.9 ');
    expect(ec(E, 'Humanités').codes['2']).toBe('EC 9.9');
  });

  it('an EC whose UE was removed goes to "Sans unité" with a blank column when it runs in no semester', () => {
    const { E } = atelier();
    const stage = ec(E, 'Stage');
    refRemove(E.DATA, 'ues', ue(E, 'UE PROF').id);
    stage.sems = [];
    expect(stage.ueId).toBe('');
    const sans = colonnesMatrice(E.DATA as never).at(-1)!;
    expect(sans.nom).toBe('Sans unité');
    expect(sans.colonnes.find((c) => c.ec === stage)).toEqual({ ec: stage, sem: null, code: '' });
  });

  it('rows group by block in numeric order, then those without block; a row counts the ECs it reaches in the columns shown', () => {
    const { E } = atelier();
    comp(E, 'C2.2').bloc = '99';
    const g = groupesMatrice(E.DATA as never);
    expect(g.map((x) => x.num)).toEqual(['1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '']);
    expect(g[1]!.bande).toBe("Bloc 2 · S'exprimer et communiquer à l'oral, à l'écrit et dans au moins une langue étrangère (1 compétence)");
    expect(g.at(-1)!.bande).toBe('Bloc — · compétences sans bloc (1 compétence)');
    const c = comp(E, 'C2.1');
    expect(ecsLieesVisibles(c, colonnesMatrice(E.DATA as never))).toBe(5);
    expect(ecsLieesVisibles(c, colonnesMatrice(E.DATA as never, 'S1'))).toBe(3);
  });
});

describe('removing and erasing', () => {
  it('"Retirer" on a UE leaves its ECs without UE in this mention only; the dictionary keeps it', () => {
    const { E, m } = atelier();
    const u = ue(E, 'UE HUMANITES');
    refRemove(E.DATA, 'ues', u.id);
    saveData(E, false);
    const d = lire(m, 'dnmade.data');
    const ecsDe = (dip: string) => d.refs[dip].ecs.filter((e: { ueId: string }) => e.ueId === u.id).length;
    expect([ecsDe('d0'), ecsDe('dE')]).toEqual([0, 2]);
    expect(d.dico.ues.some((x: { id: string }) => x.id === u.id)).toBe(true);
    expect(E.REF.ecs.some((e) => e.nom === 'Humanités')).toBe(false);
  });

  it.each([
    ['ues', 'a saved version', "Impossible d'effacer cet élément : il sert encore dans les versions validées DN MADE mention Objet (version du 14 octobre 2025)"],
    ['competences', 'a saved sheet', "Impossible d'effacer cet élément : il sert encore dans les évaluations enregistrées « Maquette »"],
  ] as const)('"Effacer" is refused for an element of %s used by %s, and nothing changes', (kind, _par, debut) => {
    const { E } = atelier({
      entrees: { 'dnmade.fiches': [{ id: 'f1', titre: 'Maquette', promoId: 'pO2', items: [{ code: 'C2.2', ecs: [] }] }] },
    });
    if (kind === 'ues') validerVersion(E, '2025-10-14');
    const id = kind === 'ues' ? ue(E, 'UE HUMANITES').id : comp(E, 'C2.2').id;
    const avant = JSON.stringify(E.DATA);
    const refus = effacerDuDico(E, kind, id);
    expect(refus).toMatch(new RegExp(`^${debut.replace(/[()]/g, '\\$&')}`));
    expect(refus).toContain('« Retirer »');
    expect(JSON.stringify(E.DATA)).toBe(avant);
  });

  it('an element nothing saved uses is erased from the dictionary and every mention, its ECs left without UE', () => {
    const { E, m } = atelier();
    const u = ue(E, 'UE HUMANITES');
    expect(effacerDuDico(E, 'ues', u.id)).toBeNull();
    saveData(E, false, true);
    const d = lire(m, 'dnmade.data');
    expect(d.dico.ues.some((x: { id: string }) => x.id === u.id)).toBe(false);
    for (const dip of ['d0', 'dE', 'd5']) {
      expect(d.refs[dip].ues.some((x: { id: string }) => x.id === u.id)).toBe(false);
      expect(d.refs[dip].ecs.filter((e: { ueId: string }) => e.ueId === u.id)).toEqual([]);
    }
  });
});

describe('competency codes stay unique within a mention', () => {
  it('"+ Nouveau" proposes a code no competency has', () => {
    const { E } = atelier();
    const codes = [1, 2, 3].map(() => nouvelElementDico(E.DATA, 'competences').code);
    expect(codes).toEqual(['C', 'C1', 'C2']);
    expect(nouvelElementDico(E.DATA, 'blocs')).toMatchObject({ num: '12', nom: '' });
    expect(nouvelElementDico(E.DATA, 'ues')).toMatchObject({ nom: 'Nouvelle UE', code: '', couleur: '#9aa2ae' });
    expect(codeLibre({ ues: [], ecs: [], blocs: [], competences: [] })).toBe('C');
  });

  it.each([
    ['C2.1', 'a code of the mention', /^Le code « C2\.1 » est déjà celui d'une autre compétence de DN MADE mention Objet : choisis-en un autre\.$/],
    [' c2.1 ', 'the same code in other case and spaces', /^Le code « c2\.1 »/],
    ['', 'an empty code', /^Le code de la compétence ne peut pas être vide\.$/],
    ['C2.9', 'a free code', null],
    ['C2.2', 'its own code', null],
  ] as const)('giving C2.2 %j (%s)', (code, _cas, attendu) => {
    const { E } = atelier();
    const c = comp(E, 'C2.2');
    const refus = changerCodeCompetence(E.DATA, c.id, code);
    if (attendu === null) {
      expect(refus).toBeNull();
      expect(E.DATA.dico.competences.find((x) => x.id === c.id)!.code).toBe(code);
    } else {
      expect(refus).toMatch(attendu);
      expect(E.DATA.dico.competences.find((x) => x.id === c.id)!.code).toBe('C2.2');
    }
  });

  it('a dictionary competency whose code the mention has cannot join it; one retained by no mention takes any code', () => {
    const { E } = atelier();
    const libre = nouvelElementDico(E.DATA, 'competences');
    expect(refusCode(E.DATA, String(libre.id), 'C1.1')).toBeNull();
    libre.code = 'C1.1';
    expect(refusAjoutCompetence(E.DATA, 'd0', String(libre.id))).toBe('Ce référentiel a déjà une compétence de code « C1.1 ».');
    libre.code = 'C1.9';
    expect(refusAjoutCompetence(E.DATA, 'd0', String(libre.id))).toBeNull();
  });
});

describe('the dictionary filter and the validation panel', () => {
  it.each([
    ['numerique', ['C1.1']],
    ['  ÉTHIQUE ', ['C5.2']],
    ['c2.', ['C2.1', 'C2.2']],
  ])('filtering competencies on %j', (q, codes) => {
    const { E } = atelier();
    expect(filtrerDico(E.DATA.dico.competences, q).map((c) => c.code).filter((c) => codes.includes(c))).toEqual(codes);
    expect(filtrerDico(E.DATA.dico.competences, q).every((c) => codes.includes(c.code) || /num|éthi|c2\./i.test(c.libelle + c.code))).toBe(true);
  });

  it('counts and the warning for competencies attached to no semester', () => {
    const { E } = atelier();
    expect(bilanValidation(E.DATA as never)).toEqual({
      comptes: '4 UE · 13 EC · 11 blocs · 37 compétences · 37 planifiées sur un semestre', alerte: '',
    });
    comp(E, 'C2.2').ecs = [];
    expect(bilanValidation(E.DATA as never).alerte).toBe("1 compétence n'est rattachée à aucun semestre (étape 3).");
    comp(E, 'C2.1').ecs = [];
    expect(bilanValidation(E.DATA as never).alerte).toBe('2 compétences ne sont rattachées à aucun semestre (étape 3).');
  });

  it('the badge through validate → edit → restore', () => {
    const { E } = atelier();
    const etapes: string[] = [badgeVersion(E.DATA, 'd0')];
    const v = validerVersion(E, '2025-10-14').version;
    etapes.push(badgeVersion(E.DATA, 'd0'));
    basculerLien(comp(E, 'C2.2') as VueComp, ec(E, 'Humanités').id, 'S1');
    saveData(E, false);
    etapes.push(badgeVersion(E.DATA, 'd0'));
    etapes.push(restaurerVersion(E, v.id)!);
    etapes.push(badgeVersion(E.DATA, 'd0'));
    expect(etapes).toEqual([
      'Jamais validé — brouillon',
      'À jour · version du 14 octobre 2025',
      'Modifié depuis la version du 14 octobre 2025',
      'Version du 14 octobre 2025 rétablie.',
      'À jour · version du 14 octobre 2025',
    ]);
    expect(comp(E, 'C2.2').ecs.some((l) => l.id === ec(E, 'Humanités').id)).toBe(false);
  });
});

describe('adding to the active mention', () => {
  it('a competency added under a block from the matrix takes that block in this mention only, its links fitted', () => {
    const { E, m } = atelier();
    const c = comp(E, 'C4.1');
    refRemove(E.DATA, 'competences', c.id);
    refRemove(E.DATA, 'ecs', ec(E, 'Humanités').id);
    expect(ajouterCompetenceAuBloc(E.DATA, c.id, '7')).toBeNull();
    saveData(E, false);
    const d = lire(m, 'dnmade.data');
    const de = (dip: string) => d.refs[dip].competences.find((x: { id: string }) => x.id === c.id);
    expect([de('d0').bloc, de('dE').bloc]).toEqual(['7', '4']);
    // The links come from the other mention, without the EC this one no longer retains.
    const retenus = (dip: string) => de(dip).ecs.map((l: { id: string }) => l.id);
    expect(retenus('d0')).toEqual(retenus('dE').filter((id: string) => E.DATA.ecs!.some((e) => e.id === id)));
    expect(retenus('d0').length).toBe(retenus('dE').length - 1);
    expect(de('d0').ecs.some((l: { id: string }) => l.id === d.dico.ecs.find((e: { nom: string }) => e.nom === 'Humanités').id)).toBe(false);
  });

  it('a competency whose code the mention has is refused', () => {
    const { E } = atelier();
    const copie = nouvelElementDico(E.DATA, 'competences');
    copie.code = 'C4.1';
    expect(ajouterCompetenceAuBloc(E.DATA, String(copie.id), '4')).toBe('Ce référentiel a déjà une compétence de code « C4.1 ».');
    expect(E.DATA.competences!.filter((c) => c.code === 'C4.1')).toHaveLength(1);
  });

  it('a new EC joins the first UE with no semester; the toggles outside its UE\'s semesters are the ones disabled', () => {
    const { E, m } = atelier();
    const id = nouvelElementMention(E.DATA, 'ecs');
    saveData(E, false);
    const nouveau = E.DATA.ecs!.find((e) => e.id === id)!;
    expect(nouveau).toMatchObject({ nom: 'Nouvel enseignement', ueId: E.DATA.ues![0]!.id, sems: [], couleur: '#9aa2ae' });
    expect(lire(m, 'dnmade.data').dico.ecs.some((e: { id: string; nom: string }) => e.id === id && e.nom === 'Nouvel enseignement')).toBe(true);
    E.DATA.ues![0]!.sems = ['S1', 'S2'];
    expect(semsHorsUe(E.DATA as never, nouveau)).toEqual(['S3', 'S4', 'S5', 'S6']);
    nouveau.ueId = '';
    expect(semsHorsUe(E.DATA as never, nouveau)).toEqual([]);
  });
});
