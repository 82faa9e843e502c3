// The registry behind the bridge's extension points, and the rule it serves: parts of the interface
// meet through it, nothing watches the page for another part's markup.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { creerExtensions } from '../../socle/extensions-espace';
import { EMPLACEMENTS } from '../../socle/pont-types';

const action = (texte: string) => ({ texte, agir: () => {} });

describe('slots', () => {
  it('hold their own buttons, in their order of registration; an empty slot has none', () => {
    const x = creerExtensions();
    x.ajouterAction('entete-liste', action('a'));
    x.ajouterAction('volet-exemple', action('b'));
    x.ajouterAction('entete-liste', action('c'));
    expect(EMPLACEMENTS.map((e) => [e, x.actions(e).map((a) => a.texte)])).toEqual([
      ['entete-liste', ['a', 'c']],
      ['volet-exemple', ['b']],
      ['volet-donnees-eleves', []],
    ]);
  });
});

describe('events', () => {
  it('reach every listener in order, each time; a listener stopped hears no more', () => {
    const x = creerExtensions();
    const entendus: string[] = [];
    x.ecouter('exemple-charge', () => entendus.push('un'));
    const arreter = x.ecouter('exemple-charge', () => entendus.push('deux'));
    x.signaler('exemple-charge');
    arreter();
    x.signaler('exemple-charge');
    expect(entendus).toEqual(['un', 'deux', 'un']);
  });

  it('a listener that stops while the event is told does not keep the next one from hearing it', () => {
    const x = creerExtensions();
    const entendus: string[] = [];
    const arreter = x.ecouter('exemple-charge', () => {
      entendus.push('premier');
      arreter();
    });
    x.ecouter('exemple-charge', () => entendus.push('second'));
    x.signaler('exemple-charge');
    x.signaler('exemple-charge');
    expect(entendus).toEqual(['premier', 'second', 'second']);
  });

  it('the same function heard twice is told twice and stopped once per registration', () => {
    const x = creerExtensions();
    let n = 0;
    const f = () => n++;
    const arreter = x.ecouter('exemple-charge', f);
    x.ecouter('exemple-charge', f);
    arreter();
    x.signaler('exemple-charge');
    expect(n).toBe(1);
  });
});

describe('nothing watches the page', () => {
  const racine = fileURLToPath(new URL('../../', import.meta.url));
  const sources = (dossier: string): string[] =>
    readdirSync(racine + dossier).flatMap((nom) => {
      const chemin = `${dossier}/${nom}`;
      if (statSync(racine + chemin).isDirectory()) return sources(chemin);
      return nom.endsWith('.ts') ? [chemin] : [];
    });
  const fichiers = ['socle', 'coffre', 'espace', 'echange', 'droits', 'exemple', 'demarrage'].flatMap(sources);
  // Listeners on the whole page that serve their own part: the shell's close request, the list's
  // menus closed by a click elsewhere, the shared dialog's keys.
  const PERMIS = ['coffre/fermeture.ts: EVENEMENT_DOM_FERMETURE', 'espace/vues/liste.ts: click', 'socle/dialogue.ts: keydown'];

  it('no module observes the page\'s mutations', () => {
    expect(fichiers.length).toBeGreaterThan(50);
    expect(fichiers.filter((f) => readFileSync(racine + f, 'utf8').includes('MutationObserver'))).toEqual([]);
  });

  it('listeners on the whole page are the few that serve their own part', () => {
    const trouves = fichiers.flatMap((f) =>
      [...readFileSync(racine + f, 'utf8').matchAll(/\b(?:window|document|ownerDocument|body|documentElement)\.addEventListener\(\s*'?([\w-]+)/g)].map(
        (m) => `${f}: ${m[1]}`,
      ),
    );
    expect(trouves.sort()).toEqual(PERMIS);
  });
});
