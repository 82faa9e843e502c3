// @vitest-environment jsdom
// The workspace's extension points as its views paint them: the additions' buttons in their slots,
// asked at every paint whether they show, the pane "Données des élèves" shown with its buttons, and
// the loading of the example told to the additions.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import type { Onglet } from '../../espace/modele/interface';
import { creerExtensions } from '../../socle/extensions-espace';
import type { Emplacement } from '../../socle/pont-types';
import { espace } from './outils';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

const $ = (sel: string) => document.querySelector<HTMLElement>(sel);

function demarrer(entrees: Record<string, unknown> = {}) {
  const extensions = creerExtensions();
  const { E, m } = espace(entrees);
  return { E, m, extensions, lancer: () => demarrerCadre(E, extensions) };
}

describe('slots', () => {
  it.each([
    ['Mes évaluations, after "+ Nouvelle évaluation"', 'entete-liste', 'saved', '#liste-nouvelle + #essai'],
    ['Paramètres › Exemple, after "Charger un exemple"', 'volet-exemple', 'set', '#bDemo + #essai'],
    ['Paramètres › Données des élèves, its buttons', 'volet-donnees-eleves', 'set', '#panneau-donnees-eleves .actions > #essai:first-child'],
  ] as [string, Emplacement, Onglet, string][])('%s', (_nom, emplacement, onglet, place) => {
    const { extensions, lancer } = demarrer();
    let montre = true;
    const agir = vi.fn();
    extensions.ajouterAction(emplacement, { id: 'essai', texte: '<b>Essai</b>', classes: 'ghost essai', visible: () => montre, agir });
    const c = lancer();
    afficherOnglet(c, onglet);
    // At its place, a button of the workspace's look, its text as text.
    const bouton = $(place)!;
    expect([bouton.tagName, bouton.getAttribute('type'), bouton.className, bouton.textContent, bouton.querySelector('b')]).toEqual([
      'BUTTON', 'button', 'btn ghost essai', '<b>Essai</b>', null,
    ]);
    bouton.click();
    expect(agir).toHaveBeenCalledTimes(1);
    // Asked again at the next paint, whatever painted it.
    montre = false;
    c.peindre();
    expect($('#essai')).toBeNull();
    montre = true;
    afficherOnglet(c, onglet === 'set' ? 'saved' : 'set');
    afficherOnglet(c, onglet);
    expect($('#essai')).not.toBeNull();
  });

  it('a button whose question fails is left out; the others and the view are painted', () => {
    const { extensions, lancer } = demarrer();
    extensions.ajouterAction('entete-liste', { texte: 'Cassé', classes: 'casse', visible: () => { throw new Error('panne'); }, agir: () => {} });
    extensions.ajouterAction('entete-liste', { texte: 'Sain', classes: 'sain', agir: () => {} });
    lancer();
    expect([$('.casse'), $('#liste-nouvelle')!.nextElementSibling!.textContent]).toEqual([null, 'Sain']);
  });

  it('without additions the slots are empty and "Données des élèves" stays hidden', () => {
    const c = demarrerCadre(espace().E);
    expect($('#liste-nouvelle')!.nextElementSibling).toBeNull();
    afficherOnglet(c, 'set');
    expect([$('#bDemo')!.nextElementSibling, $('#panneau-donnees-eleves')!.hidden]).toEqual([null, true]);
  });

  it('"Données des élèves" shows while one of its buttons does', () => {
    const { extensions, lancer } = demarrer();
    let montre = false;
    extensions.ajouterAction('volet-donnees-eleves', { texte: 'Un', visible: () => montre, agir: () => {} });
    extensions.ajouterAction('volet-donnees-eleves', { texte: 'Deux', visible: () => false, agir: () => {} });
    const c = lancer();
    afficherOnglet(c, 'set');
    const volet = $('#panneau-donnees-eleves')!;
    expect([volet.hidden, volet.querySelectorAll('button').length]).toEqual([true, 0]);
    montre = true;
    c.peindre();
    expect([volet.hidden, [...volet.querySelectorAll('button')].map((b) => b.textContent)]).toEqual([false, ['Un']]);
  });
});

describe('events', () => {
  it.each([
    ['the empty list', 'saved', '#bDemo2'],
    ['the pane Exemple', 'set', '#bDemo'],
  ] as [string, Onglet, string][])('loading the example from %s is told once, after the list shows it', (_nom, onglet, bouton) => {
    const { extensions, lancer } = demarrer();
    const vus: number[] = [];
    // What a listener finds: the list shown, with rows of the example's sheets.
    extensions.ecouter('exemple-charge', () => vus.push($('#v-saved')!.hidden ? -1 : document.querySelectorAll('#v-saved .ligne-fiche').length));
    const c = lancer();
    afficherOnglet(c, onglet);
    $(bouton)!.click();
    expect(vus).toHaveLength(1);
    expect(vus).toHaveLength(1);
    expect(vus[0]).toBeGreaterThan(0);
  });
});
