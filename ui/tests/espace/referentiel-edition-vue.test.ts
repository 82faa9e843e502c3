// @vitest-environment jsdom
// Editing the framework in a document: an EC's code that another EC of the mention has, and an
// empty name for a UE or an EC of the dictionary, are refused as typed (an alert the field points
// to, the stored value kept); a new EC of the dictionary starts with a name.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Kind } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const saisir = (sel: string, v: string) => {
  ($(sel) as HTMLInputElement).value = v;
  $(sel).dispatchEvent(new Event('input'));
};
const etat = (sel: string) => [$(sel).getAttribute('aria-invalid'), $(sel).getAttribute('aria-describedby')];

function ouvrir(pane: 'constituer' | 'definir', dk: Kind = 'ues') {
  const r = atelier();
  const c = demarrerCadre(r.E);
  Object.assign(c.ui.ref, { pane, cp: 'ecs', dk });
  afficherOnglet(c, 'ref');
  return { ...r, c };
}

describe('EC codes are unique within a mention', () => {
  it.each([
    ['the code of another EC', 'EC 1.2', /^Le code « EC 1\.2 » est déjà celui de l'EC « Culture des arts, du design et des techniques » dans ce référentiel : choisis-en un autre\.$/],
    ['the same in other case and spacing', ' ec1.2 ', /^Le code « ec1\.2 » est déjà celui de l'EC « Culture des arts/],
    ["another EC's code of another year", 'EC 9.2', /^Le code « EC 9\.2 » est déjà celui de l'EC « Culture des arts/],
  ])('%s is refused, the stored code kept', (_cas, code, message) => {
    const { E } = ouvrir('constituer');
    const humanites = E.DATA.ecs!.find((e) => e.nom === 'Humanités')!;
    const champ = `#ec-code-${humanites.id}-1`;
    saisir(champ, code);
    expect($('#cons-refus').textContent).toMatch(message);
    expect([$('#cons-refus').getAttribute('role'), ...etat(champ), humanites.codes[1]]).toEqual(['alert', 'true', 'cons-refus', 'EC 1.1']);
    // Its own code of another year is free for it; the refusal goes.
    saisir(champ, 'EC 9.1');
    expect([document.getElementById('cons-refus'), ...etat(champ), humanites.codes[1]]).toEqual([null, 'false', null, 'EC 9.1']);
  });
});

describe('a UE or an EC of the dictionary keeps a name', () => {
  it.each([
    ['ues', "Le nom de l'UE ne peut pas être vide : écris-en un."],
    ['ecs', "L'intitulé de l'EC ne peut pas être vide : écris-en un."],
  ] as const)('emptying the name of one of its %s is refused', (kind, message) => {
    const { E } = ouvrir('definir', kind);
    const e = E.DATA.dico[kind][0]!;
    const nom = e.nom;
    const champ = `#dico-nom-${e.id}`;
    saisir(champ, ' ');
    expect([$('#dico-refus').textContent, ...etat(champ), E.DATA.dico[kind][0]!.nom]).toEqual([message, 'true', 'dico-refus', nom]);
    saisir(champ, 'Atelier');
    expect([document.getElementById('dico-refus'), ...etat(champ), E.DATA.dico[kind][0]!.nom]).toEqual([null, 'false', null, 'Atelier']);
  });

  it('"+ Nouveau" gives a new EC a name, selected to be typed over', () => {
    const { E } = ouvrir('definir', 'ecs');
    $('#dico-nouveau').click();
    const e = E.DATA.dico.ecs.at(-1)!;
    const champ = document.activeElement as HTMLInputElement;
    expect([e.nom, champ.id, champ.value.slice(champ.selectionStart!, champ.selectionEnd!)]).toEqual(['Nouvel enseignement', `dico-nom-${e.id}`, 'Nouvel enseignement']);
  });
});
