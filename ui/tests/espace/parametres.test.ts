// The rules of the settings tab: module switches and their dependency both ways, the scales'
// activation and default, the custom scale's labels, the vocabulary's choices and "Autre…".
import { describe, expect, it } from 'vitest';
import { basculerEchelle, choisirDefaut, normaliserEchelles, saisirLibre } from '../../espace/modele/echelles';
import { changerModule, compteModules, etatModule, moduleFige, MODULES, normaliserModules, type Modules } from '../../espace/modele/modules';
import {
  basculerModule, changerEchelleActive, choisirEchelleParDefaut, choisirVocabulaire, modulesParDefautEspace, saisirNiveauxLibres,
  saisirVocabulaire, usagesEchelle, vocabulaire,
} from '../../espace/modele/parametres';
import { espace, lire } from './outils';

const module = (cle: string) => MODULES.find((m) => m.cle === cle)!;
const mod = (eleves: boolean, dn: boolean): Modules => normaliserModules({ eleves, dn });

describe('module switches', () => {
  it.each([
    ['eleves on', mod(false, false), 'eleves', true, 'Élèves : activé', { eleves: true, dn: false }],
    ['dn on after eleves', mod(true, false), 'dn', true, 'Niveaux DN MADE : activé', { eleves: true, dn: true }],
    ['dn off alone', mod(true, true), 'dn', false, 'Niveaux DN MADE : désactivé', { eleves: true, dn: false }],
    ['eleves off takes dn with it', mod(true, true), 'eleves', false,
      'Élèves : désactivé. Niveaux DN MADE désactivé aussi : il nécessite le module Élèves.', { eleves: false, dn: false }],
    ['eleves off, dn already off', mod(true, false), 'eleves', false, 'Élèves : désactivé', { eleves: false, dn: false }],
  ])('%s', (_nom, m, cle, actif, rapport, apres) => {
    expect(changerModule(m, cle, actif)).toBe(rapport);
    expect(m).toMatchObject({ ...apres, base: true });
  });

  it.each([
    ['base stays on', mod(false, false), 'base', false],
    ['dn cannot come on without eleves', mod(false, false), 'dn', true],
    ['no change', mod(true, false), 'eleves', true],
    ['unknown module', mod(true, false), 'ec', false],
  ])('refused: %s', (_nom, m, cle, actif) => {
    const avant = { ...m };
    expect(changerModule(m, cle, actif)).toBeNull();
    expect(m).toEqual(avant);
  });

  it('shows a state line, a frozen switch and a count that follow the requirement', () => {
    const lignes = (m: Modules) => MODULES.map((x) => [etatModule(m, x), moduleFige(m, x)]);
    expect(lignes(mod(false, false))).toEqual([
      ['toujours actif', true], ['désactivé par défaut', false], ["activez d'abord le module Élèves", true],
    ]);
    expect(lignes(mod(true, false))[2]).toEqual(['désactivé par défaut', false]);
    expect(compteModules(mod(true, true))).toEqual({ actifs: 3, total: 3 });
    expect(compteModules(mod(false, false))).toEqual({ actifs: 1, total: 3 });
    expect(etatModule(mod(false, false), module('base'))).toBe('toujours actif');
  });

  it('stores every change and the defaults under "dnmade.modules", in place', () => {
    const { E, m } = espace({ 'dnmade.modules': { eleves: true, dn: true } });
    const MOD = E.MOD;
    expect(basculerModule(E, 'dn', true)).toBeNull();
    expect(m.ecritures).toEqual([]);
    basculerModule(E, 'eleves', false);
    expect(lire(m, 'dnmade.modules')).toMatchObject({ eleves: false, dn: false });
    basculerModule(E, 'eleves', true);
    expect(modulesParDefautEspace(E)).toBe('Modules remis par défaut.');
    expect(E.MOD).toBe(MOD);
    expect(lire(m, 'dnmade.modules')).toEqual({ base: true, eleves: false, dn: false, ec: true, consignes: true, fiches: true, referentiel: true });
  });
});

describe('scale settings edited', () => {
  it('the default scale cannot be deactivated, so the active list never empties', () => {
    const e = normaliserEchelles({ actifs: ['maitrise', 'acq'], def: 'acq' });
    expect(basculerEchelle(e, 'acq')).toBe(false);
    expect(basculerEchelle(e, 'maitrise')).toBe(true);
    expect(e.actifs).toEqual(['acq']);
    expect(basculerEchelle(e, 'acq')).toBe(false);
    expect(basculerEchelle(e, 'dn')).toBe(false);
    expect(basculerEchelle(e, 'libre')).toBe(true);
    expect(e.actifs).toEqual(['acq', 'libre']);
  });

  it('only an active scale becomes the default; once another is the default, the former one can go', () => {
    const e = normaliserEchelles({ actifs: ['maitrise', 'note'] });
    expect(choisirDefaut(e, 'acq')).toBeNull();
    expect(choisirDefaut(e, 'dn')).toBeNull();
    expect(choisirDefaut(e, 'note')).toBe('Échelle par défaut : Note chiffrée');
    expect(basculerEchelle(e, 'maitrise')).toBe(true);
    expect(e).toMatchObject({ actifs: ['note'], def: 'note' });
  });

  it.each([
    ['slashes and spaces only', ' / /  / ', undefined],
    ['empty', '', undefined],
    ['trimmed, blanks dropped', ' Débutant /  / Confirmé/Expert ', ['Débutant', 'Confirmé', 'Expert']],
    ['one label', 'Vu', ['Vu']],
  ])('the custom scale committed: %s', (_nom, saisie, libre) => {
    const e = normaliserEchelles({ actifs: ['maitrise', 'libre'], libre: undefined });
    expect(saisirLibre(e, saisie)).toBe(libre !== undefined);
    expect(e.libre).toEqual(libre);
  });

  it('counts the evaluations that still use a scale: saved ones, and the draft once begun and not saved', () => {
    const fiche = (id: string, preset: string) => ({ id, preset, niveaux: ['a'], titre: 'T', items: [] });
    const { E } = espace({
      'dnmade.fiches': [fiche('a', 'acq'), fiche('b', 'acq'), fiche('c', 'note')],
      'dnmade.draft': { ...fiche('b', 'acq') },
    });
    expect(usagesEchelle(E, 'acq')).toBe(2);
    E.F.id = 'nouvelle';
    expect(usagesEchelle(E, 'acq')).toBe(3);
    Object.assign(E.F, { titre: ' ', items: [] });
    expect(usagesEchelle(E, 'acq')).toBe(2);
    expect(usagesEchelle(E, 'libre')).toBe(0);
  });
});

describe('scale settings stored', () => {
  it.each<[string, (E: ReturnType<typeof espace>['E']) => unknown, unknown, Record<string, unknown> | null]>([
    ['a scale switched on', (E) => changerEchelleActive(E, 'note'), true, { actifs: ['maitrise', 'note'] }],
    ['the default scale cannot be switched off', (E) => changerEchelleActive(E, 'maitrise'), false, null],
    ['an active scale made the default', (E) => (changerEchelleActive(E, 'acq'), choisirEchelleParDefaut(E, 'acq')), 'Échelle par défaut : Degrés d\'acquisition', { def: 'acq' }],
    ['an inactive scale cannot be the default', (E) => choisirEchelleParDefaut(E, 'note'), null, null],
    ['custom labels committed', (E) => saisirNiveauxLibres(E, 'Vu / Revu'), true, { libre: ['Vu', 'Revu'] }],
    ['custom labels naming no level', (E) => saisirNiveauxLibres(E, ' / '), false, null],
  ])('%s', (_, agir, resultat, stocke) => {
    const { E, m } = espace({ 'dnmade.echelles': { actifs: ['maitrise'], def: 'maitrise' } });
    expect(agir(E)).toEqual(resultat);
    if (stocke) expect(lire(m, 'dnmade.echelles')).toMatchObject(stocke);
    else expect(m.ecritures.filter((e) => e.cle === 'dnmade.echelles')).toEqual([]);
  });
});

describe('vocabulary', () => {
  it.each([
    ['a choice', 'Attendu', false, { choix: 'Attendu', perso: '' }],
    ['a choice with spaces', ' Attendu ', false, { choix: 'Attendu', perso: ' Attendu ' }],
    ['another text', 'Objectif', false, { choix: null, perso: 'Objectif' }],
    ['blank', '', false, { choix: null, perso: '' }],
    ['a choice typed in "Autre…"', 'Attendu', true, { choix: null, perso: 'Attendu' }],
  ])('shown: %s', (_nom, critLabel, autre, vu) => {
    const v = vocabulaire({ critLabel }, autre);
    expect(v.choix).toBe(vu.choix);
    if (vu.choix === null) expect(v.perso).toBe(vu.perso);
  });

  it('stores each change under "dnmade.prefs", other preferences kept', () => {
    const { E, m } = espace({ 'dnmade.prefs': { critLabel: 'Attendu', autre: 1 } });
    choisirVocabulaire(E, 'Indicateur de réussite');
    expect(lire(m, 'dnmade.prefs')).toEqual({ critLabel: 'Indicateur de réussite', autre: 1 });
    choisirVocabulaire(E, null);
    expect(lire(m, 'dnmade.prefs').critLabel).toBe('');
    for (const t of ['N', 'Ni', 'Niv ']) saisirVocabulaire(E, t);
    expect(m.ecritures.filter((w) => w.cle === 'dnmade.prefs')).toHaveLength(5);
    expect(lire(m, 'dnmade.prefs')).toEqual({ critLabel: 'Niv ', autre: 1 });
    choisirVocabulaire(E, 'pas un choix');
    expect(E.PREFS.critLabel).toBe('');
  });
});
