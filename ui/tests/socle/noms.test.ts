// Comparison keys of names: accents and case never make two names differ; white space as asked.
import { describe, expect, it } from 'vitest';
import { normaliserComparaison, type Espaces } from '../../socle/noms';

describe('normaliserComparaison', () => {
  it.each([
    ['accents and case', 'DN MADE Éléments', 'dn made elements'],
    ['combining marks typed apart', 'Cre\u0301ation', 'creation'],
    ['an accent standing alone, as pasted from a document', 'Ame\u00b4lie', 'amelie'],
    ['cedilla and ligature-free letters', 'Façonnage', 'faconnage'],
    ['a ligature stays a letter', 'ŒUVRE', 'œuvre'],
    ['capital I with a dot', '\u0130zmir', 'izmir'],
    ['null', null, ''],
    ['undefined', undefined, ''],
    ['a number', 5.2, '5.2'],
  ])('%s', (_, texte, attendu) => {
    for (const espaces of ['replier', 'rogner', 'garder'] as const) expect(normaliserComparaison(texte, espaces)).toBe(attendu);
  });

  it.each<[string, Espaces, string]>([
    ['  Objet \t et\n  Espace ', 'replier', 'objet et espace'],
    ['  Élodie\tDE  la Fontaine ', 'replier', 'elodie de la fontaine'],
    ['   ', 'replier', ''],
    ['  Objet \t et\n  Espace ', 'rogner', 'objet \t et\n  espace'],
    [' C 5.2 ', 'rogner', 'c 5.2'],
    ['   ', 'rogner', ''],
    ['  Objet \t et\n  Espace ', 'garder', '  objet \t et\n  espace '],
    ['ŒUVRE É.1 — x', 'garder', 'œuvre e.1 — x'],
    ['Démarche ', 'garder', 'demarche '],
  ])('%j with white space %s is %j', (texte, espaces, attendu) => expect(normaliserComparaison(texte, espaces)).toBe(attendu));

  it('folds runs of white space by default', () => {
    expect(normaliserComparaison(' Léa \u00a0 Roy ')).toBe('lea roy');
  });
});
