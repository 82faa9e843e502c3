// The life of a saved sheet: status rules in order, the frieze and its texts, the step editor's
// fields, the list's filters and visibility, the row actions and the six-second confirmation.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { statutOf, type Statut } from '../../espace/modele/statuts';
import {
  actionTerminer, annulerFiche, armList, blocageTerminer, creerArmement, estArme, etatPas, friseTexte, friseTitre, menuPromos,
  nettoyerFiltre, pointsFrise, promosARestituer, restituerPromo, resumePromos, resumeSuivis, rouvrir, setChampSuivi, sfActive, sfDefaut,
  sfMatch, sfTout, stockerActionLigne, suiviOf, supprimerFiche, supprimerIndividuelles, terminer, valeurChampSuivi, visibleMoi,
} from '../../espace/modele/suivi';
import { affecter } from '../../espace/modele/repartition';
import type { Fiche, Item } from '../../espace/modele/types';
import { atelier, idEc } from './atelier';
import { lire } from './outils';

const T = '2025-11-15';
const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });
const O2 = 'DNO-2024-2027';

function fiche(champs: Partial<Fiche> = {}, eleves = true) {
  const { E, m } = atelier();
  E.MOD.eleves = eleves;
  const f = { ...structuredClone(E.F), id: 'f1', titre: 'Carnet de recherche', classes: [O2], classe: O2, promoId: 'pO2', items: [item('C1.1')], ...champs } as Fiche;
  E.fiches = [f];
  return { E, f, m };
}
const n = (v: number) => ({ n: { 'one:C1.1': v } });

describe('status rules, first that applies', () => {
  it.each<[string, Partial<Fiche>, Statut]>([
    ['hand-back in the follow-up beats a finished evaluation', { suivi: { restitue: '2025-11-14', evalue: '2025-11-10' } }, 'restit'],
    ['every student handed back', { res: { s1: { ...n(1), rest: T }, s2: { n: {}, rest: T }, s3: { n: {}, rest: T } } }, 'restit'],
    ['a promotion handed back beats a finished evaluation', { classes: [O2, 'B'], restit: { [O2]: T }, suivi: { evalue: T } }, 'restpart'],
    ['started evaluating beats a passed deadline', { suivi: { evalDebut: T }, renduPrev: '2025-11-01' }, 'evalcours'],
    ['handed in by date in the follow-up', { suivi: { rendu: T }, distribPrev: '2025-12-01' }, 'rendu'],
    ['deadline today counts', { renduPrev: T }, 'rendu'],
    ['hand-out done, planned later', { suivi: { distrib: '2025-11-14' }, distribPrev: '2025-12-01' }, 'distrib'],
    ['hand-out planned tomorrow', { distribPrev: '2025-11-16' }, 'prep'],
  ])('%s', (_cas, champs, statut) => {
    const { E, f } = fiche(champs);
    expect(statutOf(E, f, T)).toBe(statut);
  });
});

describe('the follow-up record', () => {
  it.each<[string, Partial<Fiche>, Record<string, unknown>]>([
    ['created, dated by the sheet', { date: '2025-10-01', suivi: undefined }, { saisie: '2025-10-01' }],
    ['created, dated today when the sheet has no date', { date: '', suivi: undefined }, { saisie: T }],
    ['an entry date filled when missing, the rest kept', { date: '2025-10-01', suivi: { distrib: '2025-10-02' } }, { distrib: '2025-10-02', saisie: '2025-10-01' }],
    ['an entry date kept', { date: '2025-10-01', suivi: { saisie: '2025-09-20' } }, { saisie: '2025-09-20' }],
    ['a record that is no object replaced', { date: '2025-10-01', suivi: 'abîmé' as never }, { saisie: '2025-10-01' }],
  ])('%s', (_, champs, attendu) => {
    const { f } = fiche(champs);
    expect(suiviOf(f, T)).toEqual(attendu);
    expect(f.suivi).toEqual(attendu);
  });
});

describe('the frieze', () => {
  it.each<[Statut, string]>([
    ['prep', 'plein vide vide vide vide|0'], ['rendu', 'plein plein plein vide vide|2'], ['evalcours', 'plein plein plein moitie vide|3'],
    ['restpart', 'plein plein plein plein moitie|4'], ['restit', 'plein plein plein plein plein|4'], ['annulee', 'inerte inerte inerte inerte inerte|-1'],
  ])('%s shows %s', (st, attendu) => {
    const p = pointsFrise(st);
    expect(`${p.map((x) => x.etat).join(' ')}|${p.findIndex((x) => x.actuel)}`).toBe(attendu);
  });

  // The text under the dots, by what the sheet holds.
  it.each<[Partial<Fiche>, boolean, string]>([
    [{ annulee: '2025-11-03' }, true, 'annulée le 03/11'],
    [{ distribPrev: '2025-11-20' }, true, '→ distribution prévue le 20/11'],
    [{}, true, '→ à distribuer (date non fixée)'],
    [{ distribPrev: '2025-11-01', suivi: { butoir: '2025-11-30' } }, true, '→ rendu attendu le 30/11'],
    [{ distribPrev: '2025-11-01' }, true, '→ rendu attendu (date non fixée)'],
    [{ renduPrev: '2025-11-10' }, true, '→ saisir les évaluations'],
    [{ renduPrev: '2025-11-10' }, false, '→ exporter la grille et évaluer'],
    [{ res: { s1: n(2) } }, true, '→ 2 élèves à saisir (1/3)'],
    [{ res: { s1: n(2), s2: n(1) } }, true, '→ 1 élève à saisir (2/3)'],
    [{ suivi: { exporte: T } }, false, '→ marquer terminée une fois évaluée'],
    [{ suivi: { evalue: T } }, true, '→ à restituer aux élèves'],
    [{ res: { s1: { ...n(1), rest: T } } }, true, '→ à restituer à 2 élèves'],
    [{ classes: [O2, 'B'], restit: { B: T } }, true, '→ promotion restante à restituer'],
    [{ restit: { [O2]: '2025-11-12' }, suivi: { restitue: '2025-11-02' } }, true, '✓ terminée le 12/11'],
  ])('%j (module Élèves %s) reads %j', (champs, eleves, texte) => {
    const { E, f } = fiche(champs, eleves);
    expect(friseTexte(E, f, T)).toBe(texte);
  });

  it('the tooltip and the step editor head', () => {
    const { f } = fiche({ date: '2025-10-14', renduPrev: '2025-11-20', suivi: { evalue: '2025-11-22' } });
    expect(friseTitre(f)).toBe('Saisie le 14/10/2025 · distribution non datée · rendu prévu le 20/11/2025 · terminée le 22/11/2025');
    expect([etatPas('evalcours', 2), etatPas('evalcours', 3), etatPas('evalcours', 4), etatPas('annulee', 0)])
      .toEqual(['étape franchie', 'étape commencée', 'à venir', 'à venir']);
  });
});

describe('the step editor', () => {
  it('"Prévu le" replaces the older deadline; finishing sets the mode, emptying it removes the mode', () => {
    const { E, f } = fiche({ suivi: { butoir: '2025-11-01' } });
    expect(valeurChampSuivi(f, 'renduPrev')).toBe('2025-11-01');
    setChampSuivi(E, f, 'renduPrev', '2025-11-20');
    expect([f.renduPrev, f.suivi!.butoir]).toEqual(['2025-11-20', undefined]);
    setChampSuivi(E, f, 'evalue', T);
    expect(f.suivi).toMatchObject({ evalue: T, mode: 'zelmo' });
    setChampSuivi(E, f, 'evalue', '');
    expect(f.suivi).not.toHaveProperty('mode');
    setChampSuivi(E, f, 'distribPrev', ' ');
    expect(f).not.toHaveProperty('distribPrev');
  });

  it('"Terminée le" waits for every hand-in status', () => {
    const { E, f } = fiche({ res: { s1: n(1) } });
    expect(blocageTerminer(E, f)).toBe('2 élèves sans « Rendu », « Non rendu » ou « Dispensé » : à renseigner dans l\'évaluation avant de la terminer.');
    f.res = { s1: n(1), s2: { n: {}, nr: T }, s3: { n: {}, rendu: T } };
    expect(blocageTerminer(E, f)).toBeNull();
  });
});

describe('filters', () => {
  it('by default a sheet without promotion shows, one of a promotion that left is hidden until "Tout afficher"', () => {
    const { E, f } = fiche();
    const sans = { ...f, classes: [], classe: '', promoId: '' };
    const partie = { ...f, classes: ['DNO-2021-2024'], classe: 'DNO-2021-2024', promoId: 'pOfin' };
    expect([sfMatch(E, f, sfDefaut(), T), sfMatch(E, sans, sfDefaut(), T), sfMatch(E, partie, sfDefaut(), T)]).toEqual([true, true, false]);
    expect(sfMatch(E, partie, sfTout(), T)).toBe(true);
    expect(sfMatch(E, partie, { ...sfTout(), per: ['pOfin'] }, T)).toBe(true);
  });

  it.each([
    [{ sem: ['S1'] }, true], [{ sem: ['S3'] }, false], [{ st: ['prep' as Statut] }, true], [{ st: ['eval' as Statut] }, false],
    [{ q: 'CARNET' }, true], [{ q: 'oral' }, false],
  ])('%j keeps the sheet: %s', (critere, garde) => {
    const { E, f } = fiche();
    expect(sfMatch(E, f, { ...sfDefaut(), ...critere }, T)).toBe(garde);
  });

  it('visibility follows "C\'est moi" and never hides anything when unset', () => {
    const { E, f } = fiche({ profs: ['Marc Dupuis'], prof: 'Marc Dupuis' });
    expect(visibleMoi(E, f)).toBe(true);
    affecter(E.DATA, '2025-2026', 'pE2', idEc(E, E.DATA.dico.ecs[0]!.nom), 'tC');
    expect(visibleMoi(E, f)).toBe(false);
    expect(visibleMoi(E, { ...f, profs: ['Claire Fontaine'] })).toBe(true);
    delete E.DATA.moi;
    expect(visibleMoi(E, f)).toBe(true);
  });

  it('summaries, default state, stale promotions and the menu', () => {
    const { E } = atelier();
    const sf = sfDefaut();
    expect([sfActive(sf), resumePromos(E, sf), resumeSuivis(sf)]).toEqual([false, 'En cours', 'Tous les suivis']);
    sf.per = ['cur', 'pO2', 'gone'];
    nettoyerFiltre(E, sf);
    expect([sf.per, sfActive(sf), resumePromos(E, sf)]).toEqual([['cur', 'pO2'], true, `En cours, ${O2}`]);
    sf.per.push('pO1');
    sf.st = ['eval', 'restit'];
    expect([resumePromos(E, sf), resumeSuivis(sf), resumeSuivis({ ...sf, st: ['eval'] })]).toEqual(['3 sélections', '2 suivis', 'Évaluée']);
    expect(resumePromos(E, sfTout())).toBe('Toutes les promotions');
    const menu = menuPromos(E, '2025-2026');
    expect(menu.enCours[0]!.libelle).toBe('DNO1 — DNO-2025-2028');
    expect(menu.autres.map((p) => p.id)).toContain('pOfin');
  });
});

describe('row actions', () => {
  it('finishing is offered once something is entered and refused while a hand-in status is blank', () => {
    const { E, f } = fiche({ res: { s1: n(1) } });
    expect(actionTerminer(E, f)).toMatchObject({ libelle: 'Terminer l\'évaluation (1/3)', bloque: '2 sans rendu', titre: '2 élèves sans statut de rendu : à renseigner dans l\'évaluation' });
    expect(terminer(E, f, T)).toBe('Renseigne d\'abord le rendu de chaque élève.');
    f.res = { s1: n(1), s2: { n: {}, nr: T }, s3: { n: {}, disp: T } };
    expect(actionTerminer(E, f)).toBeNull();
    f.res = { s1: n(1), s2: { n: {}, rendu: T }, s3: { n: {}, disp: T } };
    expect(terminer(E, f, T)).toBeNull();
    expect([f.suivi!.evalue, f.suivi!.mode, statutOf(E, f, T)]).toEqual([T, 'zelmo', 'eval']);
    expect(actionTerminer(E, f)!.libelle).toBe('Rouvrir l\'évaluation');
    rouvrir(f);
    expect(f.suivi).not.toHaveProperty('evalue');
    const sans = fiche({}, false);
    expect(actionTerminer(sans.E, sans.f)!.libelle).toBe('Marquer l\'évaluation terminée');
  });

  it('hands back per promotion, then all: partly then fully', () => {
    const { E, f } = fiche({ classes: [O2, 'Groupe B'], suivi: { evalue: T } });
    restituerPromo(f, O2, true, T);
    expect([statutOf(E, f, T), promosARestituer(E, f).map((p) => p.fait)]).toEqual(['restpart', [true, false]]);
    restituerPromo(f, 'Groupe B', true, T);
    expect(statutOf(E, f, T)).toBe('restit');
    restituerPromo(f, O2, false);
    expect(statutOf(E, f, T)).toBe('restpart');
  });

  it('a sheet is deleted only cancelled and without individual results, the list then stored', () => {
    const { E, f, m } = fiche({ res: { s1: n(1), s2: { n: {}, obs: { x: 'vu' } }, s3: { n: {} } } });
    expect(supprimerFiche(E, 'f1').ok).toBe(false);
    expect(annulerFiche(f, T)).toBe('Évaluation annulée. Elle peut être rétablie depuis le menu Actions.');
    expect(supprimerFiche(E, 'f1')).toEqual({ ok: false, rapport: 'Suppression impossible : supprimez d\'abord les 2 évaluations individuelles (menu Actions).' });
    expect(supprimerIndividuelles(f)).toBe('2 évaluations individuelles supprimées.');
    expect(lire(m, 'dnmade.fiches')).toBeUndefined();
    expect(supprimerFiche(E, 'f1')).toEqual({ ok: true, rapport: 'Évaluation supprimée.' });
    expect([E.fiches, lire(m, 'dnmade.fiches')]).toEqual([[], []]);
  });

  it.each<[string, string, boolean]>([
    ['the draft is the same sheet: it follows and is stored', 'f1', true],
    ['the draft is another sheet: it stays as it is', 'autre', false],
  ])('after a row action, %s; the list is stored', (_, idBrouillon, suit) => {
    const { E, f, m } = fiche();
    E.F.id = idBrouillon;
    annulerFiche(f, T);
    const avant = m.ecritures.length;
    stockerActionLigne(E, f);
    expect(m.ecritures.slice(avant).map((e) => e.cle)).toEqual([...(suit ? ['dnmade.draft'] : []), 'dnmade.fiches']);
    expect([E.F.annulee, lire(m, 'dnmade.fiches')[0].annulee]).toEqual([suit ? T : undefined, T]);
  });
});

describe('two clicks within six seconds', () => {
  afterEach(() => vi.useRealTimers());

  it('the second click acts; after the lapse it only arms again; another button rearms', () => {
    vi.useFakeTimers();
    const a = creerArmement();
    expect(armList(a, 'f:1')).toBe(false);
    vi.advanceTimersByTime(5999);
    expect([estArme(a, 'f:1'), armList(a, 'f:1')]).toEqual([true, true]);
    expect(armList(a, 'f:1')).toBe(false);
    vi.advanceTimersByTime(7000);
    expect([estArme(a, 'f:1'), armList(a, 'f:1'), armList(a, 'r:1'), armList(a, 'f:1')]).toEqual([false, false, false, false]);
    expect(armList(a, 'f:1')).toBe(true);
  });
});
