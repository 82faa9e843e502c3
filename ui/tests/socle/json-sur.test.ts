// JSON values from outside: reading a text, telling records apart, own members only.
import { describe, expect, it } from 'vitest';
import { copie, estIdentifiant, estObjet, lireJson, membre, poser } from '../../socle/json-sur';

describe('lireJson', () => {
  it.each([
    ['absent', undefined, undefined],
    ['null', null, undefined],
    ['empty', '', undefined],
    ['not JSON', '{"a":', undefined],
    ['trailing text', '[1] x', undefined],
    ['JSON null', 'null', null],
    ['a number', ' 42 ', 42],
    ['a list', '[1,"a",{}]', [1, 'a', {}]],
    ['a record', '{"a":{"b":[true]}}', { a: { b: [true] } }],
  ])('%s', (_, texte, attendu) => expect(lireJson(texte)).toEqual(attendu));

  it('keeps "__proto__" an own member, never the prototype', () => {
    const v = lireJson('{"__proto__":{"x":1}}');
    expect(estObjet(v) && Object.getPrototypeOf(v)).toBe(Object.prototype);
    expect(membre(v, '__proto__')).toEqual({ x: 1 });
  });
});

describe('records and members', () => {
  it.each([
    [{}, true],
    [{ a: 1 }, true],
    [[], false],
    [null, false],
    ['{}', false],
    [3, false],
    [undefined, false],
  ])('%j is a record: %s', (v, attendu) => expect(estObjet(v)).toBe(attendu));

  it.each([
    ['a', true],
    ['', false],
    [1, false],
    [null, false],
  ])('%j is an identifier: %s', (v, attendu) => expect(estIdentifiant(v)).toBe(attendu));

  it.each([
    [{ a: 1 }, 'a', 1],
    [{ a: 1 }, 'b', undefined],
    [{}, 'constructor', undefined],
    [{}, 'toString', undefined],
    [[1], '0', undefined],
    [null, 'a', undefined],
  ])('member of %j named %s: %j', (objet, cle, attendu) => expect(membre(objet, cle)).toEqual(attendu));

  it('sets "__proto__" as an own member; a copy keeps it so', () => {
    const o: Record<string, unknown> = {};
    poser(o, '__proto__', { x: 1 });
    expect(Object.getPrototypeOf(o)).toBe(Object.prototype);
    expect(Object.keys(copie(o))).toEqual(['__proto__']);
    expect(copie(undefined)).toBeUndefined();
  });
});
