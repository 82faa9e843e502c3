// @vitest-environment jsdom
// The text documents' rows as a word processor paginates them: every row of every table is kept
// whole on one page, and the competences table's header row is the one marked to repeat at the top
// of each page it runs onto (its table itself may still flow over pages).
import { describe, expect, it } from 'vitest';
import { partiesDocx } from '../../espace/documents/docx';
import { partiesOdt } from '../../espace/documents/odt';
import type { ContenuDocument } from '../../espace/modele/export';
import { contenu, contenuDouzeLignes } from './export-fixtures';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const STYLE = 'urn:oasis:names:tc:opendocument:xmlns:style:1.0';
const TABLE = 'urn:oasis:names:tc:opendocument:xmlns:table:1.0';
const FO = 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0';

function partie(parties: [string, string | Uint8Array][], nom: string): Document {
  const doc = new DOMParser().parseFromString(parties.find(([n]) => n === nom)![1] as string, 'application/xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  return doc;
}
const enfants = (e: Element, ns: string, nom: string) => [...e.children].filter((c) => c.namespaceURI === ns && c.localName === nom);

interface Lu { lignes: number; entieres: number; entetes: number; entetesEnTete: number; tablesSecables: number }

/** Word: the rows carrying "can't split", the header rows and where they sit. */
function lireDocx(c: ContenuDocument): Lu {
  const doc = partie(partiesDocx(c), 'word/document.xml');
  const lignes = [...doc.getElementsByTagNameNS(W, 'tr')];
  const entetes = lignes.filter((tr) => enfants(tr, W, 'trPr').some((p) => enfants(p, W, 'tblHeader').length));
  return {
    lignes: lignes.length,
    entieres: lignes.filter((tr) => enfants(tr, W, 'trPr').some((p) => enfants(p, W, 'cantSplit').length)).length,
    entetes: entetes.length,
    // The first row of a table with one grid column per column of the sheet.
    entetesEnTete: entetes.filter((tr) => enfants(tr.parentElement!, W, 'tr')[0] === tr
      && enfants(enfants(tr.parentElement!, W, 'tblGrid')[0]!, W, 'gridCol').length === c.colonnes.length).length,
    tablesSecables: 0,
  };
}

/** OpenDocument: the rows whose style keeps them together, the header rows and where they sit. */
function lireOdt(c: ContenuDocument): Lu {
  const doc = partie(partiesOdt(c), 'content.xml');
  const styles = new Map([...doc.getElementsByTagNameNS(STYLE, 'style')].map((s) => [s.getAttributeNS(STYLE, 'name'), s]));
  const propriete = (nom: string | null, ns: string, attr: string) => styles.get(nom ?? '')?.firstElementChild?.getAttributeNS(ns, attr);
  const lignes = [...doc.getElementsByTagNameNS(TABLE, 'table-row')];
  const entetes = [...doc.getElementsByTagNameNS(TABLE, 'table-header-rows')];
  const tables = [...doc.getElementsByTagNameNS(TABLE, 'table')];
  return {
    lignes: lignes.length,
    entieres: lignes.filter((r) => propriete(r.getAttributeNS(TABLE, 'style-name'), FO, 'keep-together') === 'always').length,
    entetes: entetes.reduce((n, h) => n + enfants(h, TABLE, 'table-row').length, 0),
    entetesEnTete: entetes.filter((h) => enfants(h.parentElement!, TABLE, 'table-column').length === c.colonnes.length
      && [...h.parentElement!.children].findIndex((x) => x.localName !== 'table-column') === [...h.parentElement!.children].indexOf(h)).length,
    // Tables whose style lets them run onto the next page: all of them.
    tablesSecables: tables.filter((t) => propriete(t.getAttributeNS(TABLE, 'style-name'), STYLE, 'may-break-between-rows') !== 'false').length,
  };
}

describe('text documents: rows kept whole, the header row repeated', () => {
  const cas: { nom: string; c: () => ContenuDocument }[] = [
    { nom: 'twelve-line restitutions', c: () => contenuDouzeLignes() },
    { nom: 'restitutions on the mark scale', c: () => contenu(1, true) },
    { nom: 'a blank grid', c: () => contenu(0, false) },
    { nom: 'a sheet without lines', c: () => contenu(1, true, (E) => void (E.F.items = [])) },
  ];
  it.each(cas)('Word: $nom', ({ c: faire }) => {
    const c = faire();
    const lu = lireDocx(c);
    const feuilles = Math.max(1, c.eleves.length);
    expect(lu.lignes).toBeGreaterThan(3 * feuilles);
    expect(lu.entieres).toBe(lu.lignes);
    expect([lu.entetes, lu.entetesEnTete]).toEqual([feuilles, feuilles]);
  });
  it.each(cas)('OpenDocument: $nom', ({ c: faire }) => {
    const c = faire();
    const lu = lireOdt(c);
    const feuilles = Math.max(1, c.eleves.length);
    expect(lu.lignes).toBeGreaterThan(3 * feuilles);
    expect(lu.entieres).toBe(lu.lignes);
    expect([lu.entetes, lu.entetesEnTete]).toEqual([feuilles, feuilles]);
    expect(lu.tablesSecables).toBe(partiesOdt(c).find(([n]) => n === 'content.xml')![1].toString().match(/<table:table /g)!.length);
  });
});
