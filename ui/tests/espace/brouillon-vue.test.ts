// @vitest-environment jsdom
// The draft's unsaved work in a document: every action of the list that replaces the draft asks
// first when it holds work the list lacks, the three answers, the marks that lead back to it, and
// the next start that offers it again.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { etatBrouillon, ouvrirFiche } from '../../espace/modele/editeur';
import { chargerEspace, save, saveFiches } from '../../espace/modele/espace';
import type { Fiche, Item } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';
import { lire } from './outils';

const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });
const NIVEAU = { n: { 'one:C1.1': 2 }, p: { 'one:C1.1': 68 }, obs: {}, appr: '', rendu: '2025-11-15' };

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-11-15T10:00:00'));
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

type Etat = 'inchangé' | 'modifié' | 'jamais enregistré';

/** Two saved sheets, f1 and f2, and a draft in the state given; the list is shown. */
function liste(etat: Etat) {
  const { E, m } = atelier();
  const base = structuredClone(E.F);
  E.fiches = ['f1', 'f2'].map((id, i) => ({
    ...structuredClone(base), id, titre: `Fiche ${i + 1}`, classes: ['DNO-2024-2027'], classe: 'DNO-2024-2027', promoId: 'pO2',
    items: [item('C1.1')],
  }) as Fiche);
  saveFiches(E);
  const ui = { step: 1, sel: new Set<string>(), eleve: null, arme: null } as never;
  if (etat === 'jamais enregistré') E.F.titre = 'Brouillon';
  else ouvrirFiche(E, ui, 'f1');
  if (etat === 'modifié') E.F.res = { s1: structuredClone(NIVEAU) };
  save(E);
  const c = demarrerCadre(E);
  afficherOnglet(c, 'saved');
  return { E, m, c };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel);
const dialogue = () => $('.echange-boite[role=dialog]');
const rapport = () => {
  vi.advanceTimersByTime(100);
  return $('#rapport')!.textContent;
};

/** The list's actions that put another sheet in the editor. */
const ACTIONS: Record<string, () => void> = {
  'open another sheet': () => $('#fiche-f2')!.click(),
  'evaluate another sheet': () => {
    $('#menu-f2')!.click();
    $('#evaluer-f2')!.click();
  },
  'duplicate a sheet': () => {
    $('#menu-f2')!.click();
    $('#dupliquer-f2')!.click();
  },
  'new sheet': () => $('#liste-nouvelle')!.click(),
  'duplicate the same sheet': () => {
    $('#menu-f1')!.click();
    $('#dupliquer-f1')!.click();
  },
};

describe('what the draft holds that the list lacks', () => {
  it.each<[Etat, string]>([
    ['inchangé', 'a-jour'],
    ['modifié', 'modifie'],
    ['jamais enregistré', 'nouveau'],
  ])('a draft %s reads as %s', (etat, attendu) => {
    expect(etatBrouillon(liste(etat).E)).toBe(attendu);
  });

  it('a blank new sheet holds nothing; a level cleared then entered again as before is no change', () => {
    const { E } = liste('inchangé');
    E.F.res = { s1: structuredClone(NIVEAU) };
    E.fiches[0] = structuredClone(E.F);
    saveFiches(E);
    const r = E.F.res.s1 as typeof NIVEAU;
    delete (r.n as Record<string, number>)['one:C1.1'];
    r.n['one:C1.1'] = 2;
    r.appr = '';
    expect(etatBrouillon(E)).toBe('a-jour');
    $('#liste-nouvelle')!.click();
    expect([dialogue(), etatBrouillon(E)]).toEqual([null, 'a-jour']);
  });

  it('a sheet saved with members an older shape would drop (a grouping\'s critère) is unchanged once saved', () => {
    const { E } = liste('inchangé');
    E.F.ops = [{ id: 'g1', libelle: 'Assembler', critere: 'Assembler', livrables: [] }];
    E.F.items = [{ ...item('C1.1'), op: 'g1' }, { ...item('C1.2'), op: 'g1' }];
    save(E);
    expect(etatBrouillon(E)).toBe('modifie');
    E.fiches[0] = structuredClone(E.F);
    saveFiches(E);
    expect(etatBrouillon(E)).toBe('a-jour');
  });
});

describe('an action that replaces the draft', () => {
  const cas: [string, Etat, boolean][] = [];
  for (const action of Object.keys(ACTIONS)) {
    cas.push([action, 'inchangé', false], [action, 'modifié', true], [action, 'jamais enregistré', true]);
  }
  it.each(cas)('%s, draft %s: asked %s', (action, etat, demande) => {
    const { E, c } = liste(etat);
    ACTIONS[action]!();
    expect(!!dialogue()).toBe(demande);
    if (demande) {
      expect($('#brouillon-enregistrer')).toBe(document.activeElement);
      expect(c.ui.tab).toBe('saved');
    } else expect([c.ui.tab, E.F.id]).not.toEqual(['saved', 'f1']);
  });

  it('opening the sheet whose draft holds changes takes them up again, without asking', () => {
    const { E, c } = liste('modifié');
    $('#fiche-f1')!.click();
    expect([dialogue(), c.ui.tab, E.F.res.s1]).toEqual([null, 'new', NIVEAU]);
    afficherOnglet(c, 'saved');
    $('#menu-f1')!.click();
    $('#evaluer-f1')!.click();
    expect([dialogue(), c.ui.tab, c.ui.step, E.F.res.s1]).toEqual([null, 'new', 4, NIVEAU]);
  });

  it('"Enregistrer" saves the draft into the list, then goes on', () => {
    const { E, m } = liste('modifié');
    ACTIONS['open another sheet']!();
    $('#brouillon-enregistrer')!.click();
    expect(dialogue()).toBeNull();
    expect(lire(m, 'dnmade.fiches').find((f: Fiche) => f.id === 'f1').res).toEqual({ s1: NIVEAU });
    expect([E.F.id, lire(m, 'dnmade.draft').id]).toEqual(['f2', 'f2']);
    expect(rapport()).toBe('Évaluation mise à jour.');
  });

  it('"Enregistrer" on a sheet never saved puts it first in the list', () => {
    const { E, m } = liste('jamais enregistré');
    const id = E.F.id;
    ACTIONS['new sheet']!();
    $('#brouillon-enregistrer')!.click();
    expect(lire(m, 'dnmade.fiches').map((f: Fiche) => [f.id, f.titre])).toEqual([[id, 'Brouillon'], ['f1', 'Fiche 1'], ['f2', 'Fiche 2']]);
    expect(E.F.id).not.toBe(id);
  });

  it('"Ne pas enregistrer" goes on and leaves the saved sheet as it was', () => {
    const { E, m } = liste('modifié');
    ACTIONS['evaluate another sheet']!();
    $('#brouillon-abandonner')!.click();
    expect(lire(m, 'dnmade.fiches').find((f: Fiche) => f.id === 'f1').res).toEqual({});
    expect([dialogue(), E.F.id]).toEqual([null, 'f2']);
  });

  it.each([
    ['"Rester"', () => $('#brouillon-rester')!.click()],
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
  ])('%s keeps the draft and the list', (_nom, repondre) => {
    const { E, c, m } = liste('modifié');
    ACTIONS['duplicate a sheet']!();
    repondre();
    expect([dialogue(), c.ui.tab, E.F.id, E.F.res.s1]).toEqual([null, 'saved', 'f1', NIVEAU]);
    expect(lire(m, 'dnmade.fiches').length).toBe(2);
    expect(document.activeElement?.id).toBe('menu-f2');
  });
});

describe('the way back to unsaved changes', () => {
  it('a sheet deleted on purpose leaves no draft to take up again', () => {
    const { E, m, c } = liste('inchangé');
    E.fiches[0]!.annulee = '2025-11-15';
    E.F.annulee = '2025-11-15';
    saveFiches(E);
    save(E);
    c.peindre();
    $('#arme-f-f1')!.click();
    $('#arme-f-f1')!.click();
    expect(lire(m, 'dnmade.fiches').map((f: Fiche) => f.id)).toEqual(['f2']);
    expect([$('.notice-brouillon'), E.F.titre, lire(m, 'dnmade.draft').id]).toEqual([null, '', E.F.id]);
  });

  it('the list marks the sheet and offers to take the changes up again or to save them', () => {
    const { E, c, m } = liste('modifié');
    expect($('#fiche-f1 .marque-modifiee')?.textContent).toBe('Modifications non enregistrées');
    expect($('#fiche-f2 .marque-modifiee')).toBeNull();
    expect($('.notice-brouillon p')!.textContent).toBe('« Fiche 1 » a des modifications qui ne sont pas enregistrées dans « Mes évaluations ».');
    $('#brouillon-reprendre')!.click();
    expect([c.ui.tab, E.F.res.s1]).toEqual(['new', NIVEAU]);
    expect($('#ed-marque-modifiee')!.textContent).toBe('Modifications non enregistrées');
    afficherOnglet(c, 'saved');
    $('#brouillon-enregistrer-liste')!.click();
    expect(lire(m, 'dnmade.fiches')[0].res).toEqual({ s1: NIVEAU });
    expect([$('.notice-brouillon'), $('#v-saved .marque-modifiee')]).toEqual([null, null]);
  });

  it('the next start offers the changes of a draft kept in the vault', () => {
    const { m } = liste('jamais enregistré');
    document.body.replaceChildren();
    const c = demarrerCadre(chargerEspace(m));
    expect(c.ui.tab).toBe('saved');
    expect($('.notice-brouillon p')!.textContent).toBe("La nouvelle évaluation « Brouillon » n'est pas encore enregistrée dans « Mes évaluations ».");
    $('#brouillon-reprendre')!.click();
    expect([c.ui.tab, c.E.F.titre]).toEqual(['new', 'Brouillon']);
  });
});
