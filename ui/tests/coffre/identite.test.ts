// Identity rules: normalisation, creation, reading the stored record.
import { describe, expect, it } from 'vitest';
import { creerIdentite, lireIdentite, normaliserNom, texteIdentite } from '../../coffre/identite';

describe('normaliserNom', () => {
  it.each([
    ['  Ana   Lopez ', 'Ana Lopez'],
    ['Ana\t\n\u00a0\u2003\u2028Lopez', 'Ana Lopez'],
    ['Ana\u0085Lopez', 'Ana Lopez'],
    ['   ', ''],
    ['a'.repeat(85), 'a'.repeat(80)],
    ['😀'.repeat(81), '😀'.repeat(80)],
    ['a'.repeat(79) + ' b', 'a'.repeat(79)],
  ])('%j → %j', (entree, attendu) => {
    expect(normaliserNom(entree)).toBe(attendu);
  });
});

describe('creerIdentite and lireIdentite', () => {
  it('creates from a typed name, or nothing for an empty one', () => {
    expect(creerIdentite('  Ana ', 'id-1')).toEqual({ id: 'id-1', nom: 'Ana' });
    expect(creerIdentite(' \n ', 'id-1')).toBeNull();
  });

  it.each([
    ['{"id":"u","nom":" Ana  B "}', { id: 'u', nom: 'Ana B' }],
    ['{"nom":"Ana","id":"u","autre":1}', { id: 'u', nom: 'Ana' }],
    ['{"id":"u","nom":"   "}', null],
    ['{"id":"","nom":"Ana"}', null],
    ['{"id":1,"nom":"Ana"}', null],
    ['{"id":"u"}', null],
    ['["u","Ana"]', null],
    ['null', null],
    ['{pas du json', null],
    [null, null],
  ])('%s', (texte, attendu) => {
    expect(lireIdentite(texte)).toEqual(attendu);
  });

  it('stores id then nom', () => {
    expect(texteIdentite({ nom: 'Ana', id: 'u' } as never)).toBe('{"id":"u","nom":"Ana"}');
  });
});
