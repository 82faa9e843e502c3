// @vitest-environment jsdom
// The boot outside the shell, the in-memory store, and the start-up failure line.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { demarrer, signalerEchecDemarrage } from '../../demarrage/demarrage';
import { MagasinEntrees } from '../../socle/magasin';
import { dansLeShell } from '../../socle/canal';

afterEach(() => {
  document.body.innerHTML = '';
  document.documentElement.className = '';
  delete window.zelmoPont;
});

describe('demarrer outside the shell', () => {
  it('opens the page on an empty store and loads the workspace script', async () => {
    expect(dansLeShell()).toBe(false);
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    document.documentElement.classList.add('coffre-ferme');
    const fini = demarrer();
    await vi.waitFor(() => expect(document.body.lastElementChild?.tagName).toBe('SCRIPT'));
    expect(document.documentElement.classList.contains('coffre-ferme')).toBe(false);
    const stockage = window.zelmoPont!.stockage;
    expect(stockage.getItem('dnmade.data')).toBeNull();
    stockage.setItem('dnmade.data', '{"a":1}');
    expect(stockage.getItem('dnmade.data')).toBe('{"a":1}');
    (document.body.lastElementChild as HTMLScriptElement).dispatchEvent(new Event('load'));
    await fini;
    expect(fetch).not.toHaveBeenCalled(); // no channel, no vault
    vi.unstubAllGlobals();
  });
});

describe('MagasinEntrees', () => {
  it('notifies changes only, with a snapshot taken after the change', () => {
    const vus: Record<string, string>[] = [];
    const m = new MagasinEntrees({ a: '1', b: '2' }, (e) => vus.push(e));
    m.setItem('a', '1');
    m.removeItem('absente');
    expect(vus).toHaveLength(0);
    m.setItem('c', '3');
    m.removeItem('a');
    expect(vus).toEqual([{ a: '1', b: '2', c: '3' }, { b: '2', c: '3' }]);
    expect(Object.keys(m.entrees())).toEqual(['b', 'c']);
    m.entrees()['b'] = 'changé';
    expect(m.getItem('b')).toBe('2');
  });

  it('keeps keys like __proto__ as plain entries', () => {
    const m = new MagasinEntrees({});
    m.setItem('__proto__', 'x');
    expect(m.getItem('__proto__')).toBe('x');
    expect(Object.getPrototypeOf(m.entrees())).toBe(Object.prototype);
    expect(Object.keys(m.entrees())).toEqual(['__proto__']);
  });
});

describe('signalerEchecDemarrage', () => {
  it.each([
    [new Error('erreur du coffre : disque-inaccessible'), "ZELMO n'a pas pu démarrer : erreur du coffre : disque-inaccessible"],
    ['texte brut', "ZELMO n'a pas pu démarrer : texte brut"],
    [{ toString: (): string => 'objet' }, "ZELMO n'a pas pu démarrer : objet"],
  ])('puts one alert line first in the body (%s)', (erreur, texte) => {
    document.body.innerHTML = '<header class="bar"></header>';
    signalerEchecDemarrage(erreur);
    const ligne = document.body.firstElementChild!;
    expect(ligne.getAttribute('role')).toBe('alert');
    expect(ligne.textContent).toBe(texte);
  });

  it('shows markup in the message as text', () => {
    signalerEchecDemarrage(new Error('<img src=x onerror=alert(1)>'));
    expect(document.body.querySelector('img')).toBeNull();
  });
});
