// @vitest-environment jsdom
// "Mon établissement" in a document: what deleting a mention or a promotion says before the second
// click, what becomes of the sheets that depend on them (in "Progression" and "Mes évaluations"),
// and putting a removed promotion back; the codes and names of diplomas refused as typed.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { compsFor } from '../../espace/modele/referentiel';
import type { Fiche, Item } from '../../espace/modele/types';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelier } from './atelier';
import { lire } from './outils';

const item = (code: string): Item => ({ code, ecs: [], libelle: '', livrables: [], op: '', coef: 1 });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-10-20T10:00:00'));
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

/**
 * The school of the editor's tests with three saved sheets in S3: "a" of the Objet promotion
 * DNO-2024-2027 (pO2, three students, two with a level), "e1" and "e2" of the Espace promotion
 * DNE-2024-2027 (pE2, Emma with a level on each).
 */
function ouvrir() {
  const r = atelier();
  const { E } = r;
  const c0 = compsFor(E.REF, 'S3')[0]!.code;
  const cle = `one:${c0}`;
  const fiche = (id: string, nom: string, promoId: string, res: Fiche['res']): Fiche => ({
    ...structuredClone(E.F), id, titre: `Fiche ${id}`, classes: [nom], classe: nom, promoId, semestre: 'S3',
    date: '2025-10-01', items: [item(c0)], ops: [], res, suivi: { saisie: '2025-10-01', evalue: '2025-10-10' },
  });
  E.fiches = [
    fiche('a', 'DNO-2024-2027', 'pO2', { s1: { n: { [cle]: 2 } }, s3: { n: { [cle]: 3 } } }),
    fiche('e1', 'DNE-2024-2027', 'pE2', { s5: { n: { [cle]: 1 } } }),
    fiche('e2', 'DNE-2024-2027', 'pE2', { s5: { n: { [cle]: 2 }, appr: 'Bien' } }),
  ];
  const c = demarrerCadre(E);
  return { ...r, c, c0 };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const txt = (sel: string) => $(sel).textContent!.replace(/\s+/g, ' ').trim();
const rapport = () => {
  vi.advanceTimersByTime(100);
  return document.getElementById('rapport')!.textContent;
};
function choisir(sel: string, valeur: string): void {
  const s = $(sel) as HTMLSelectElement;
  s.value = valeur;
  s.dispatchEvent(new Event('change', { bubbles: true }));
}
function volet(c: ReturnType<typeof ouvrir>['c'], pane: 'dip' | 'promo'): void {
  afficherOnglet(c, 'org');
  $(`#org-t-${pane}`).click();
}

describe('deleting a mention', () => {
  it('says what depends on it before the second click, and each sheet stays under its own promotion in Progression', () => {
    const { E, c, m } = ouvrir();
    volet(c, 'dip');
    $('#arme-dip-dE').click();
    const note = '1 promotion, 2 élèves et 2 évaluations en dépendent : sa promotion passe à la mention « DN MADE mention Objet » '
      + 'et prend son code (DNE-2024-2027 devient DNO-2024-2027) ; leurs évaluations les suivent, avec leurs résultats.';
    expect([txt('#arme-dip-dE-note'), $('#arme-dip-dE').getAttribute('aria-describedby'), rapport()]).toEqual([note, 'arme-dip-dE-note', note]);
    $('#arme-dip-dE').click();
    expect(rapport()).toBe('Supprimé : DN MADE mention Espace — 1 promotion rattachée à DN MADE mention Objet.');
    // Two promotions now carry the same name; the sheets found by their promotion's id do not mix.
    expect(lire(m, 'dnmade.promos').filter((p: { nom: string }) => p.nom === 'DNO-2024-2027').map((p: { id: string }) => p.id)).toEqual(['pO2', 'pE2']);
    c.ui.prog.promo = 'pO2';
    afficherOnglet(c, 'prog');
    expect(txt('#prog-ligne')).toMatch(/^DNO-2024-2027 · 3 élèves · 1 évaluation au S3 · /);
    choisir('#prog-promo', 'pE2');
    expect(txt('#prog-ligne')).toMatch(/^DNO-2024-2027 · 2 élèves · 2 évaluations au S3 · /);
    expect($('.prog-table tbody tr .prog-repartition + .discret').textContent).toBe('1/2 élèves');
    expect(E.DATA.diplomes.map((x) => x.id)).toEqual(['d0', 'd5']);
  });

  it('a mention no promotion follows says so', () => {
    const { c } = ouvrir();
    volet(c, 'dip');
    $('#arme-dip-d5').click();
    expect(txt('#arme-dip-d5-note')).toBe('1 promotion, 0 élève et 0 évaluation en dépendent : sa promotion passe à la mention « DN MADE mention Objet » et prend son code (DSA-2022-2027 devient DNO-2022-2025) ; leurs évaluations les suivent, avec leurs résultats.');
  });
});

describe('deleting a promotion that sheets use', () => {
  it('counts the sheets and the results it takes out of sight; the sheets stay listed and "Rétablir la promotion" brings their results back', () => {
    const { E, c, m } = ouvrir();
    volet(c, 'promo');
    $('#arme-promo-pE2').click();
    const note = "2 évaluations l'utilisent : elles restent dans « Mes évaluations », mais les 2 évaluations individuelles de ses élèves n'y seront plus affichées. "
      + "Rien n'est effacé : tu peux rétablir la promotion tant que ZELMO reste ouvert.";
    expect([txt('#arme-promo-pE2-note'), rapport()]).toEqual([note, note]);
    $('#arme-promo-pE2').click();
    expect(lire(m, 'dnmade.promos').some((p: { id: string }) => p.id === 'pE2')).toBe(false);
    expect(document.activeElement?.id).toBe('promo-retablir-pE2');
    // Nothing of the sheets is rewritten; they stay in the list, without students for now.
    expect(E.fiches.find((f) => f.id === 'e2')).toMatchObject({ promoId: 'pE2', classes: ['DNE-2024-2027'], res: { s5: { appr: 'Bien' } } });
    afficherOnglet(c, 'saved');
    expect([!!document.getElementById('fiche-e1'), !!document.getElementById('fiche-e2')]).toEqual([true, true]);
    // Its results, at step 4, say where they went.
    E.F = structuredClone(E.fiches.find((f) => f.id === 'e2')!);
    c.ui.step = 4;
    afficherOnglet(c, 'new');
    expect(txt('#eleves-aide')).toBe('La promotion DNE-2024-2027 a été supprimée de Mon établissement : les résultats de ses élèves restent enregistrés dans cette évaluation, '
      + 'et réapparaissent si elle est rétablie (Mon établissement › Promotions, tant que ZELMO reste ouvert).');
    volet(c, 'promo');
    $('#promo-retablir-pE2').click();
    expect(rapport()).toBe('Promotion DNE-2024-2027 rétablie : ses évaluations retrouvent ses élèves et leurs résultats.');
    expect([lire(m, 'dnmade.promos').map((p: { id: string }) => p.id), document.getElementById('promo-retablir-pE2')])
      .toEqual([['pO2', 'pO1', 'pE2', 'p54', 'pOfin'], null]);
    c.ui.prog.promo = 'pE2';
    afficherOnglet(c, 'prog');
    expect(txt('#prog-ligne')).toMatch(/^DNE-2024-2027 · 2 élèves · 2 évaluations au S3 · /);
    expect($('.prog-table tbody tr .prog-repartition + .discret').textContent).toBe('1/2 élèves');
  });

  it.each([
    ['no sheet uses it', 'pO1', () => {}, "Aucune évaluation ne l'utilise."],
    ['a sheet without result', 'pO1', (f: Fiche) => Object.assign(f, { id: 'o1', classes: ['DNO-2025-2028'], promoId: 'pO1', res: {} }),
      "1 évaluation l'utilise : elle reste dans « Mes évaluations », sans les élèves de cette promotion. Rien n'est effacé : tu peux rétablir la promotion tant que ZELMO reste ouvert."],
    ['results of its students', 'pO2', () => {},
      "1 évaluation l'utilise : elle reste dans « Mes évaluations », mais les 2 évaluations individuelles de ses élèves n'y seront plus affichées. Rien n'est effacé : tu peux rétablir la promotion tant que ZELMO reste ouvert."],
  ])('%s: the note says so', (_cas, id, preparer, note) => {
    const { E, c } = ouvrir();
    const f = structuredClone(E.fiches[0]!);
    preparer(f);
    if (f.id !== 'a') E.fiches.push(f);
    volet(c, 'promo');
    $(`#arme-promo-${id}`).click();
    expect(txt(`#arme-promo-${id}-note`)).toBe(note);
  });
});

describe('diploma codes are unique and names are not empty', () => {
  const saisir = (sel: string, v: string) => {
    ($(sel) as HTMLInputElement).value = v;
    $(sel).dispatchEvent(new Event('input'));
  };
  const refuse = (sel: string) => [$(sel).getAttribute('aria-invalid'), document.getElementById(`${sel.slice(1)}-refus`)?.textContent ?? null];

  it.each([
    ['the automatic code of another mention', 'DNO', 'Le code « DNO » est déjà celui de DN MADE mention Objet : choisis-en un autre, pour que leurs promotions ne portent pas les mêmes noms.'],
    ['the typed code of another, in other case', ' dsa ', 'Le code « dsa » est déjà celui de DSAA : choisis-en un autre, pour que leurs promotions ne portent pas les mêmes noms.'],
  ])('a code taken (%s) is refused and nothing changes', (_cas, code, message) => {
    const { E, c, m } = ouvrir();
    volet(c, 'dip');
    saisir('#dip-code-dE', code);
    expect(refuse('#dip-code-dE')).toEqual(['true', message]);
    expect($('#dip-code-dE-refus').getAttribute('role')).toBe('alert');
    expect([E.DATA.diplomes.find((x) => x.id === 'dE')!.code, E.promos.find((p) => p.id === 'pE2')!.nom, m.ecritures.length])
      .toEqual(['DNE', 'DNE-2024-2027', 0]);
    // A free code is written, and the refusal goes.
    saisir('#dip-code-dE', 'ESP');
    expect(refuse('#dip-code-dE')).toEqual(['false', null]);
    expect(lire(m, 'dnmade.promos').find((p: { id: string }) => p.id === 'pE2').nom).toBe('ESP-2024-2027');
  });

  it('an empty code stands for the automatic one, refused when another mention has it', () => {
    const { E, c } = ouvrir();
    volet(c, 'dip');
    saisir('#dip-mention-dE', 'Ornement');
    saisir('#dip-code-dE', '');
    expect(refuse('#dip-code-dE')).toEqual(['true',
      'Sans code, cette mention prendrait le code automatique DNO, déjà celui de DN MADE mention Objet : écris-en un qui lui soit propre.']);
    expect(E.DATA.diplomes.find((x) => x.id === 'dE')!.code).toBe('DNE');
  });

  it('mentions that already share a code are told so', () => {
    const { E, c } = ouvrir();
    Object.assign(E.DATA.diplomes.find((x) => x.id === 'dE')!, { mention: 'Ornement', code: '' });
    volet(c, 'dip');
    expect(txt('.code-double')).toBe('Le code DNO est celui de DN MADE mention Objet et DN MADE mention Ornement : écris pour chacune un code qui lui soit propre, sinon leurs promotions portent les mêmes noms.');
  });

  it('an empty diploma name is refused and nothing changes', () => {
    const { E, c, m } = ouvrir();
    volet(c, 'dip');
    saisir('#dip-nom-d0', '  ');
    expect(refuse('#dip-nom-d0')).toEqual(['true', 'Le nom du diplôme ne peut pas être vide : ses deux premières lettres composent le code de ses mentions.']);
    expect([E.DATA.diplomes.map((x) => x.nom), E.promos[0]!.nom, m.ecritures.length]).toEqual([['DN MADE', 'DN MADE', 'DSAA'], 'DNO-2024-2027', 0]);
  });
});
