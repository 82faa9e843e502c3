// @vitest-environment jsdom
// The tab "Paramètres" in a document: its panes in order, the module switches as switches with
// their dependency and reports, the scales (default, activation, custom labels, a deactivated scale
// still in use, in the settings and in the editor), the vocabulary's "Autre…", and every change
// found again in a workspace loaded from the stored entries.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chargerEspace } from '../../espace/modele/espace';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { espace, lire, type MagasinEssai } from './outils';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

function reglages(entrees: Record<string, unknown> = {}) {
  const { E, m } = espace(entrees);
  const c = demarrerCadre(E);
  afficherOnglet(c, 'set');
  return { E, m, c };
}

/** The same entries loaded again, as after a reload of the workspace. */
function recharger(m: MagasinEssai) {
  document.body.replaceChildren();
  const E = chargerEspace(m);
  const c = demarrerCadre(E);
  afficherOnglet(c, 'set');
  return { E, c };
}

const $ = <T extends HTMLElement = HTMLElement>(sel: string) => document.querySelector<T>(sel)!;
const clic = (sel: string) => $(sel).click();
const rapport = () => {
  vi.advanceTimersByTime(100);
  return $('#rapport').textContent;
};
const interrupteurs = (prefixe: string) =>
  [...document.querySelectorAll<HTMLButtonElement>(`[role=switch][id^=${prefixe}]`)].map((b) => [b.id, b.getAttribute('aria-checked'), b.disabled]);
const texte = (sel: string) => $(sel).textContent!.replace(/\s+/g, ' ').trim();

describe('the tab', () => {
  it('shows its panes in order, each named by its heading', () => {
    reglages();
    expect([...document.querySelectorAll('#v-set h1, #v-set h2')].map((h) => h.textContent)).toEqual([
      'Paramètres', "Modules de l'application", 'Données des élèves', "Échelles d'évaluation", 'Exemple', 'Vocabulaire',
    ]);
    for (const s of document.querySelectorAll('#v-set section')) {
      expect(document.getElementById(s.getAttribute('aria-labelledby')!)!.tagName).toBe('H2');
    }
  });
});

describe('modules', () => {
  it('switches with names, state lines, the dependency both ways, reports and the defaults', () => {
    const { E, m } = reglages();
    expect(interrupteurs('mod-')).toEqual([['mod-base', 'true', true], ['mod-eleves', 'false', false], ['mod-dn', 'false', true]]);
    const nom = (id: string) => document.getElementById($(`#${id}`).getAttribute('aria-labelledby')!)!.textContent;
    expect(['mod-base', 'mod-eleves', 'mod-dn'].map(nom)).toEqual(['Base', 'Élèves', 'Niveaux DN MADE']);
    expect(document.getElementById($('#mod-dn').getAttribute('aria-describedby')!)!.textContent).toBe("activez d'abord le module Élèves");
    expect(texte('.compte-modules')).toBe('Modules actifs : 1 / 3');
    expect(texte('#v-set .reglage:nth-child(3) .reglage-titre')).toBe('Niveaux DN MADE nécessite le module Élèves');

    clic('#mod-eleves');
    expect(rapport()).toBe('Élèves : activé');
    clic('#mod-dn');
    expect(rapport()).toBe('Niveaux DN MADE : activé');
    expect(interrupteurs('mod-')).toEqual([['mod-base', 'true', true], ['mod-eleves', 'true', false], ['mod-dn', 'true', false]]);
    expect(texte('#mod-etat-dn')).toBe('désactivé par défaut');
    expect(texte('.compte-modules')).toBe('Modules actifs : 3 / 3');

    clic('#mod-eleves');
    expect(rapport()).toBe('Élèves : désactivé. Niveaux DN MADE désactivé aussi : il nécessite le module Élèves.');
    expect(interrupteurs('mod-').slice(1)).toEqual([['mod-eleves', 'false', false], ['mod-dn', 'false', true]]);
    expect(lire(m, 'dnmade.modules')).toMatchObject({ eleves: false, dn: false });

    clic('#mod-eleves');
    expect(E.MOD.eleves).toBe(true);
    clic('#mod-defaut');
    expect(rapport()).toBe('Modules remis par défaut.');
    expect(lire(m, 'dnmade.modules')).toMatchObject({ base: true, eleves: false, dn: false });
    expect(interrupteurs('mod-')[1]).toEqual(['mod-eleves', 'false', false]);
  });

  it('"Élèves" switched here changes the editor: its step 4 comes and goes', () => {
    const { c } = reglages();
    const etapes = () => {
      afficherOnglet(c, 'new');
      const n = document.querySelectorAll('#v-new .stepper .etape').length;
      afficherOnglet(c, 'set');
      return n;
    };
    const sans = etapes();
    clic('#mod-eleves');
    expect(etapes()).toBe(sans + 1);
  });
});

describe('scales', () => {
  const radio = (cle: string) => $<HTMLInputElement>(`#ech-def-${cle}`);

  it('one row per offered scale: the default one frozen on, radios only for active scales, labels as pills', () => {
    reglages();
    expect(interrupteurs('ech-')).toEqual([
      ['ech-maitrise', 'true', true], ['ech-acq', 'false', false], ['ech-note', 'false', false], ['ech-libre', 'false', false],
    ]);
    expect($('#ech-acq').getAttribute('aria-label')).toBe("Activer Degrés d'acquisition");
    expect([...document.querySelectorAll<HTMLInputElement>('input[name=ech-defaut]')].map((r) => [r.value, r.checked, r.disabled]))
      .toEqual([['maitrise', true, false], ['acq', false, true], ['note', false, true], ['libre', false, true]]);
    expect(radio('note').getAttribute('aria-label')).toBe('Échelle par défaut : Note chiffrée');
    expect([...document.querySelectorAll('#v-set .reglage:first-child .puce-choix')].map((p) => p.textContent))
      .toEqual(['1. Insuffisant', '2. Fragile', '3. Satisfaisant', '4. Très bonne maîtrise']);
    expect($<HTMLInputElement>('#ech-libre-niveaux').placeholder).toBe('Niveau 1 / Niveau 2 / …');
  });

  it('a new default, the former one deactivated while a begun sheet uses it: shown in the settings and in the editor', () => {
    const { E, m, c } = reglages({ 'dnmade.draft': { id: 'f1', titre: 'Rendu', preset: 'maitrise', niveaux: ['A', 'B'] } });
    clic('#ech-acq');
    radio('acq').checked = true;
    radio('acq').dispatchEvent(new Event('change', { bubbles: true }));
    expect(rapport()).toBe("Échelle par défaut : Degrés d'acquisition");
    expect(interrupteurs('ech-').slice(0, 2)).toEqual([['ech-maitrise', 'true', false], ['ech-acq', 'true', true]]);
    clic('#ech-maitrise');
    expect(lire(m, 'dnmade.echelles')).toMatchObject({ actifs: ['acq'], def: 'acq' });
    expect(radio('maitrise').disabled).toBe(true);
    expect(document.getElementById($('#ech-maitrise').getAttribute('aria-describedby')!)!.textContent)
      .toBe('Désactivée, encore utilisée par une évaluation, qui la garde.');

    afficherOnglet(c, 'new');
    const choix = $<HTMLSelectElement>('#ed-echelle');
    expect([...choix.options].map((o) => [o.value, o.textContent, o.selected])).toEqual([
      ['maitrise', 'Niveaux de maîtrise — désactivée', true],
      ['acq', "Degrés d'acquisition (par défaut)", false],
    ]);
    expect(E.F.niveaux).toEqual(['A', 'B']);
  });

  it('the custom labels are taken when committed; a field of slashes and spaces changes nothing and comes back', () => {
    const { m } = reglages({ 'dnmade.echelles': { actifs: ['maitrise', 'libre'], libre: ['Vu', 'Su'] } });
    const champ = $<HTMLInputElement>('#ech-libre-niveaux');
    expect(champ.value).toBe('Vu / Su');
    const valider = (v: string) => {
      champ.value = v;
      champ.dispatchEvent(new Event('change', { bubbles: true }));
    };
    valider(' Découvert /  / Pratiqué / Maîtrisé ');
    expect(lire(m, 'dnmade.echelles').libre).toEqual(['Découvert', 'Pratiqué', 'Maîtrisé']);
    expect(champ.value).toBe('Découvert / Pratiqué / Maîtrisé');
    const ecritures = m.ecritures.length;
    valider(' / / ');
    expect(m.ecritures.length).toBe(ecritures);
    expect(champ.value).toBe('Découvert / Pratiqué / Maîtrisé');
  });
});

describe('vocabulary', () => {
  const selecteur = () => $<HTMLSelectElement>('#voc-choix');
  const choisir = (v: string) => {
    selecteur().value = v;
    selecteur().dispatchEvent(new Event('change', { bubbles: true }));
  };

  it('a choice, then "Autre…" typed (even like a choice) keeps its field and focus; a reload shows what was stored', () => {
    const { E, m } = reglages();
    expect([...selecteur().options].map((o) => o.textContent)).toEqual([
      'Critère observable', 'Critère opérationnel', 'Compétence opérationnelle', 'Attendu', 'Indicateur de réussite', 'Autre…',
    ]);
    expect(selecteur().value).toBe('Critère observable');
    expect(document.getElementById('voc-perso')).toBeNull();
    choisir('Attendu');
    expect(lire(m, 'dnmade.prefs')).toEqual({ critLabel: 'Attendu' });

    choisir('');
    const champ = $<HTMLInputElement>('#voc-perso');
    expect([champ.labels![0]!.textContent, champ.placeholder, champ.value]).toEqual(['Nom personnalisé', 'Attendu, indicateur…', '']);
    champ.focus();
    for (const t of ['Att', 'Attendu', 'Attendu principal']) {
      champ.value = t;
      champ.dispatchEvent(new Event('input', { bubbles: true }));
      E.repeindre!();
      expect([selecteur().value, document.activeElement?.id, lire(m, 'dnmade.prefs').critLabel]).toEqual(['', 'voc-perso', t]);
    }

    const apres = recharger(m);
    expect([selecteur().value, $<HTMLInputElement>('#voc-perso').value]).toEqual(['', 'Attendu principal']);
    expect(apres.E.PREFS.critLabel).toBe('Attendu principal');
  });
});

describe('after a reload', () => {
  it('modules and scales are found as they were left', () => {
    const { m } = reglages();
    clic('#mod-eleves');
    clic('#ech-note');
    const n = $<HTMLInputElement>('#ech-def-note');
    n.checked = true;
    n.dispatchEvent(new Event('change', { bubbles: true }));
    recharger(m);
    expect(interrupteurs('mod-')[1]).toEqual(['mod-eleves', 'true', false]);
    expect(interrupteurs('ech-')).toEqual([
      ['ech-maitrise', 'true', false], ['ech-acq', 'false', false], ['ech-note', 'true', true], ['ech-libre', 'false', false],
    ]);
    expect($<HTMLInputElement>('#ech-def-note').checked).toBe(true);
  });
});
