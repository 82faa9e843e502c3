// The entry keys: their stored names, and no other module naming a key by its text.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { CLE_EXEMPLE, CLE_IDENTITE, CLE_JOURNAL, CLES, PREFIXE_ESPACE } from '../../socle/cles';

const racine = fileURLToPath(new URL('../../', import.meta.url));

describe('entry keys', () => {
  // Stored in every vault: a renamed key loses the entry it names.
  it.each([
    ['data', 'dnmade.data'],
    ['fiches', 'dnmade.fiches'],
    ['draft', 'dnmade.draft'],
    ['promos', 'dnmade.promos'],
    ['modules', 'dnmade.modules'],
    ['echelles', 'dnmade.echelles'],
    ['prefs', 'dnmade.prefs'],
    ['ref', 'dnmade.ref'],
    ['supports', 'dnmade.supports'],
    ['hist', 'dnmade.hist'],
  ] as const)("the workspace's %s is %s", (nom, cle) => {
    expect(CLES[nom]).toBe(cle);
    expect(cle.startsWith(PREFIXE_ESPACE)).toBe(true);
  });

  it.each([
    ['identity', CLE_IDENTITE, 'zelmo.identite'],
    ['change journal', CLE_JOURNAL, 'zelmo.modifications'],
    ["example's snapshot", CLE_EXEMPLE, 'zelmo.exemple'],
  ])('the %s is %s, outside the workspace prefix', (_nom, cle, attendu) => {
    expect(cle).toBe(attendu);
    expect(cle.startsWith(PREFIXE_ESPACE)).toBe(false);
  });

  it('every key is listed once', () => {
    const toutes = [...Object.values(CLES), CLE_IDENTITE, CLE_JOURNAL, CLE_EXEMPLE];
    expect(new Set(toutes).size).toBe(toutes.length);
  });
});

/** The .ts files below a folder of the interface, tests and libraries left out. */
function sources(dossier: string): string[] {
  return readdirSync(`${racine}${dossier}`).flatMap((nom) => {
    const chemin = `${dossier}/${nom}`;
    if (statSync(`${racine}${chemin}`).isDirectory()) return sources(chemin);
    return nom.endsWith('.ts') ? [chemin] : [];
  });
}

/** The code of a module without its comments (a key quoted in a comment is documentation). */
function sansCommentaires(texte: string): string {
  return texte.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:\\])\/\/.*$/gm, '$1');
}

describe('one place names the keys', () => {
  const LITTERAL_CLE = /(['"`])(?:dnmade|zelmo)\.[\w.-]*\1/g;

  it('finds a key written as text', () => {
    expect(sansCommentaires("// \"zelmo.exemple\"\nconst a = 'dnmade.fiches'; /* 'zelmo.x' */").match(LITTERAL_CLE)).toEqual(["'dnmade.fiches'"]);
  });

  it('no module outside socle/cles.ts writes a key as text', () => {
    const dossiers = ['socle', 'coffre', 'espace', 'echange', 'droits', 'exemple', 'demarrage'];
    const trouves = dossiers
      .flatMap(sources)
      .filter((f) => f !== 'socle/cles.ts')
      .flatMap((f) => (sansCommentaires(readFileSync(`${racine}${f}`, 'utf8')).match(LITTERAL_CLE) ?? []).map((k) => `${f} ${k}`));
    expect(trouves).toEqual([]);
  });
});
