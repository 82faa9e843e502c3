// @vitest-environment jsdom
// The OpenDocument paragraph writer: tabs and runs of spaces as typed, written as the elements a
// reader does not collapse, the markup characters still escaped.
import { describe, expect, it } from 'vitest';
import { op } from '../../espace/documents/odt';

const TEXT = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0';

/** The paragraph's text as a reader of OpenDocument gets it: runs of white space in the character
 * data collapsed to one space, none at the paragraph's start or end; the space, tab and line-break
 * elements as what they stand for. */
function lire(xml: string): string {
  const p = new DOMParser().parseFromString(`<r xmlns:text="${TEXT}">${xml}</r>`, 'application/xml');
  expect(p.getElementsByTagName('parsererror')).toHaveLength(0);
  const morceaux: [string, boolean][] = [];
  for (let n = p.documentElement.firstElementChild!.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === n.TEXT_NODE) morceaux.push([n.textContent!.replace(/[ \t\r\n]+/g, ' '), true]);
    else {
      const e = n as Element;
      expect(e.namespaceURI).toBe(TEXT);
      morceaux.push([{ tab: '\t', 'line-break': '\n', s: ' '.repeat(Number(e.getAttribute('text:c') ?? 1)) }[e.localName]!, false]);
    }
  }
  if (morceaux[0]?.[1]) morceaux[0][0] = morceaux[0][0].trimStart();
  if (morceaux.at(-1)?.[1]) morceaux.at(-1)![0] = morceaux.at(-1)![0].trimEnd();
  return morceaux.map(([t]) => t).join('');
}

describe('op', () => {
  it.each([
    ['a single space', 'Bon travail', 'Bon travail'],
    ['a tab', 'Retrait\tici', 'Retrait<text:tab/>ici'],
    ['two spaces', 'deux  espaces', 'deux <text:s/>espaces'],
    ['five spaces', 'cinq     espaces', 'cinq <text:s text:c="4"/>espaces'],
    ['a leading space', ' début', '<text:s/>début'],
    ['leading spaces', '   début', '<text:s text:c="3"/>début'],
    ['a trailing space', 'fin ', 'fin<text:s/>'],
    ['trailing spaces', 'fin   ', 'fin<text:s text:c="3"/>'],
    ['a tab between spaces', 'a \t b', 'a <text:tab/> b'],
    ['a tab between runs of spaces', 'a  \t  b', 'a <text:s/><text:tab/> <text:s/>b'],
    ['a leading tab', '\tretrait', '<text:tab/>retrait'],
    ['spaces only', '   ', '<text:s text:c="3"/>'],
    ['spaces and tabs on two lines', ' un  \n\tdeux ', '<text:s/>un<text:s text:c="2"/><text:line-break/><text:tab/>deux<text:s/>'],
    ['markup characters', '<b>  &amp; "x"\t</b>', '&lt;b&gt; <text:s/>&amp;amp; &quot;x&quot;<text:tab/>&lt;/b&gt;'],
    ['beyond Latin-1', 'é —  🎨', 'é &#8212; <text:s/>&#127912;'],
    ['an empty text', '', ''],
  ])('%s', (_, texte, attendu) => {
    const xml = op(texte);
    expect(xml).toBe(`<text:p text:style-name="P">${attendu}</text:p>`);
    expect(lire(xml)).toBe(texte);
  });
});
