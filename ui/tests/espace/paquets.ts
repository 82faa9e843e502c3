// Package checks of exported documents, shared by the document tests: each function returns the
// list of problems found (empty when the package is sound), so that tests can assert both that good
// documents pass and that deliberately broken ones are caught.
// Office Open XML (.xlsx, .docx): ZIP checksums, well-formed parts, a content type for every part
// and a part for every content type, relationship targets, the workbook's sheet ids, the worksheet
// element order. OpenDocument (.ods, .odt): `mimetype` first, stored, without extra field, and the
// manifest listing exactly the parts. Needs a DOMParser (jsdom environment).
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, posix } from 'node:path';
import JSZip from 'jszip';

/** The children of a worksheet, in the order the SpreadsheetML schema requires. */
export const ORDRE_FEUILLE = [
  'sheetPr', 'dimension', 'sheetViews', 'sheetFormatPr', 'cols', 'sheetData', 'sheetCalcPr', 'sheetProtection', 'protectedRanges', 'scenarios',
  'autoFilter', 'sortState', 'dataConsolidate', 'customSheetViews', 'mergeCells', 'phoneticPr', 'conditionalFormatting', 'dataValidations',
  'hyperlinks', 'printOptions', 'pageMargins', 'pageSetup', 'headerFooter', 'rowBreaks', 'colBreaks', 'customProperties', 'cellWatches',
  'ignoredErrors', 'smartTags', 'drawing', 'legacyDrawing', 'legacyDrawingHF', 'picture', 'oleObjects', 'controls', 'webPublishItems',
  'tableParts', 'extLst',
];

export const MIMES_ODF: Readonly<Record<string, string>> = {
  ods: 'application/vnd.oasis.opendocument.spreadsheet',
  odt: 'application/vnd.oasis.opendocument.text',
};

function analyser(texte: string): Document | null {
  const doc = new DOMParser().parseFromString(texte, 'application/xml');
  return doc.getElementsByTagName('parsererror').length ? null : doc;
}

export async function verifierPaquet(octets: Uint8Array, kind: 'xlsx' | 'docx' | 'ods' | 'odt'): Promise<string[]> {
  const problemes: string[] = [];
  let zip: JSZip;
  try {
    zip = await JSZip.loadAsync(octets, { checkCRC32: true });
  } catch (e) {
    return [`archive illisible : ${(e as Error).message}`];
  }
  const parties = Object.values(zip.files).filter((f) => !f.dir).map((f) => f.name);
  const docs = new Map<string, Document>();
  for (const p of parties.filter((n) => /\.(xml|rels|rdf)$/.test(n))) {
    const d = analyser(await zip.file(p)!.async('string'));
    if (d) docs.set(p, d);
    else problemes.push(`${p} : XML mal formé`);
  }
  if (kind === 'xlsx' || kind === 'docx') {
    const types = docs.get('[Content_Types].xml');
    if (!types) return [...problemes, '[Content_Types].xml absent'];
    const defauts = new Set([...types.getElementsByTagName('Default')].map((e) => (e.getAttribute('Extension') ?? '').toLowerCase()));
    const surcharges = [...types.getElementsByTagName('Override')].map((e) => (e.getAttribute('PartName') ?? '').replace(/^\//, ''));
    for (const p of parties) {
      if (p !== '[Content_Types].xml' && !surcharges.includes(p) && !defauts.has(p.split('.').pop()!.toLowerCase())) problemes.push(`${p} : sans type de contenu`);
    }
    for (const p of surcharges) if (!parties.includes(p)) problemes.push(`type de contenu d'une partie absente : ${p}`);
    const principale = kind === 'xlsx' ? 'xl/workbook.xml' : 'word/document.xml';
    if (!surcharges.includes(principale)) problemes.push(`${principale} : sans type de contenu propre`);
    if (!parties.includes('_rels/.rels')) problemes.push('_rels/.rels absent');
    for (const [rels, d] of [...docs].filter(([n]) => n.endsWith('.rels'))) {
      const source = posix.dirname(posix.dirname(rels));
      for (const r of d.getElementsByTagName('Relationship')) {
        if (r.getAttribute('TargetMode') === 'External') continue;
        const cible = r.getAttribute('Target') ?? '';
        const chemin = cible.startsWith('/') ? cible.slice(1) : posix.normalize(posix.join(source === '.' ? '' : source, cible));
        if (!parties.includes(chemin)) problemes.push(`${rels} : cible absente ${cible}`);
      }
    }
    if (kind === 'xlsx') {
      const relsClasseur = docs.get('xl/_rels/workbook.xml.rels');
      const ids = new Set(relsClasseur ? [...relsClasseur.getElementsByTagName('Relationship')].map((r) => r.getAttribute('Id')) : []);
      for (const s of docs.get('xl/workbook.xml')?.getElementsByTagName('sheet') ?? []) {
        if (!ids.has(s.getAttribute('r:id'))) problemes.push(`feuille ${s.getAttribute('name')} : relation ${s.getAttribute('r:id')} inconnue`);
      }
      for (const p of parties.filter((n) => /^xl\/worksheets\/[^/]+\.xml$/.test(n))) {
        if (!surcharges.includes(p)) problemes.push(`${p} : sans type de contenu propre`);
      }
      for (const [p, d] of [...docs].filter(([n]) => /^xl\/worksheets\/[^/]+\.xml$/.test(n))) {
        const enfants = [...d.documentElement.children].map((e) => e.localName);
        const rangs = enfants.map((n) => ORDRE_FEUILLE.indexOf(n));
        if (rangs.includes(-1) || rangs.some((r, i) => i > 0 && r < rangs[i - 1]!)) problemes.push(`${p} : éléments dans le désordre (${enfants.join(', ')})`);
      }
    }
  } else {
    const v = new DataView(octets.buffer, octets.byteOffset, octets.byteLength);
    const n = v.getUint16(26, true);
    const premier = new TextDecoder().decode(octets.subarray(30, 30 + n));
    if (premier !== 'mimetype') problemes.push(`première entrée : ${premier}, pas mimetype`);
    else {
      if (v.getUint16(8, true) !== 0) problemes.push('mimetype compressé');
      if (v.getUint16(28, true) !== 0) problemes.push('mimetype avec champ extra');
      const contenu = new TextDecoder().decode(octets.subarray(30 + n, 30 + n + v.getUint32(18, true)));
      if (contenu !== MIMES_ODF[kind]) problemes.push(`mimetype : ${contenu}`);
    }
    const manifeste = docs.get('META-INF/manifest.xml');
    if (!manifeste) problemes.push('manifeste absent');
    else {
      const listes = [...manifeste.getElementsByTagName('manifest:file-entry')].map((e) => e.getAttribute('manifest:full-path') ?? '').filter((p) => p !== '/');
      for (const p of listes) if (!parties.includes(p)) problemes.push(`manifeste : partie absente ${p}`);
      for (const p of parties) if (p !== 'mimetype' && p !== 'META-INF/manifest.xml' && !listes.includes(p)) problemes.push(`${p} : absente du manifeste`);
    }
  }
  return problemes;
}

/**
 * Validates the XML parts of OpenDocument packages against the OASIS RelaxNG schema of the version
 * each declares, one xmllint run per schema (loading the schema is most of the time). Returns, per
 * package name, its problems.
 */
export async function validerOdf(paquets: { nom: string; octets: Uint8Array }[], schemas: string): Promise<Map<string, string[]>> {
  const dossier = mkdtempSync(join(tmpdir(), 'zelmo-odf-'));
  const problemes = new Map<string, string[]>(paquets.map((p) => [p.nom, []]));
  try {
    const parSchema = new Map<string, { nom: string; fichier: string }[]>();
    for (const [i, { nom, octets }] of paquets.entries()) {
      const zip = await JSZip.loadAsync(octets);
      const version = /office:version="([\d.]+)"/.exec((await zip.file('content.xml')?.async('string')) ?? '')?.[1];
      if (version !== '1.2' && version !== '1.3') {
        problemes.get(nom)!.push(`version ODF inconnue : ${version}`);
        continue;
      }
      for (const p of ['content.xml', 'styles.xml', 'meta.xml', 'settings.xml', 'META-INF/manifest.xml']) {
        const f = zip.file(p);
        if (!f) continue;
        const fichier = join(dossier, String(i), p);
        mkdirSync(dirname(fichier), { recursive: true });
        writeFileSync(fichier, await f.async('uint8array'));
        const schema = join(schemas, p.startsWith('META-INF') ? `odf${version}-manifest-schema.rng` : `odf${version}-schema.rng`);
        parSchema.set(schema, [...(parSchema.get(schema) ?? []), { nom, fichier }]);
      }
    }
    for (const [schema, fichiers] of parSchema) {
      const r = spawnSync('xmllint', ['--noout', '--relaxng', schema, ...fichiers.map((f) => f.fichier)], { encoding: 'utf8' });
      for (const { nom, fichier } of fichiers) {
        if (!r.stderr.split('\n').includes(`${fichier} validates`)) {
          problemes.get(nom)!.push(`${fichier.slice(dossier.length + 1)} : ${r.stderr.split('\n').filter((l) => l.startsWith(fichier)).slice(0, 3).join(' | ') || r.stderr.slice(0, 300)}`);
        }
      }
    }
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
  return problemes;
}
