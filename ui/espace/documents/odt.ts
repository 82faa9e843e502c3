// The OpenDocument text (.odt): the same sheets as the Word document, laid out as an OpenDocument
// 1.3 text package. Tables declare their columns before the header rows, a spanning cell is
// followed by covered cells so that every row has as many cells as columns, and one counter
// numbers both the tables and the picture frames. Each sheet after the first starts with a heading
// whose style breaks the page before it (an empty break paragraph after a table that fills the page
// would leave a blank page). Rows are kept whole and the tables may run on over pages, with the
// same sizes, widths and margins as the Word sheet, so that twelve lines of usual length fit one page.
import type JSZipModule from 'jszip';
import type { ContenuDocument, EleveDoc, Paire } from '../modele/export';
import { pctBounds } from '../modele/resultats';
import { AUCUNE_LIGNE, CONSIGNE_JAUGE, ligneLivrables } from './docx';
import { HAUTEUR_JAUGE, JeuJauges } from './jauge-png';
import { echapperLatin1, largeursTexte, lignesTexte } from './xml';

export const TOT_ODT = 15600;
/** The information table's columns: three pairs of label and value per row. */
export const COLONNES_INFO_ODT = [1900, 3300, 1900, 3300, 1900, 3300];
export const MIME_ODT = 'application/vnd.oasis.opendocument.text';

const DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n';
const ESPACES = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
  + ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
  + ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
  + ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
  + ' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
  + ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
  + ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
  + ' xmlns:xlink="http://www.w3.org/1999/xlink"'
  + ' office:version="1.3"';
const POLICES = '<office:font-face-decls><style:font-face style:name="Calibri" svg:font-family="Calibri, Carlito, sans-serif" style:font-family-generic="swiss"/></office:font-face-decls>';

/** A length of t twips in centimetres, three decimals. */
export function cm(t: number): string {
  return `${(t / 567).toFixed(3)}cm`;
}

const GRIS = '#5C6472';
/** Paragraph styles: [name, paragraph properties, text properties]. */
const STYLES_PARAGRAPHE: [string, string, string | null][] = [
  ['P', '', 'fo:font-size="8.5pt"'],
  ['P9', '', 'fo:font-size="7pt"'],
  ['Pb', '', 'fo:font-size="7pt" fo:font-weight="bold"'],
  ['Pk', '', `fo:font-size="6.5pt" fo:font-weight="bold" fo:color="${GRIS}" fo:text-transform="uppercase"`],
  // The information values and the instructions.
  ['P8', '', 'fo:font-size="8pt"'],
  // The diploma line of every sheet after the first: a new page starts there.
  ['PkB', 'fo:break-before="page"', `fo:font-size="6.5pt" fo:font-weight="bold" fo:color="${GRIS}" fo:text-transform="uppercase"`],
  ['Ph', 'fo:margin-top="0cm" fo:margin-bottom="0cm"', 'fo:font-size="16pt" fo:font-weight="bold"'],
  ['Pa', 'fo:margin-bottom="0.1cm" fo:border-bottom="0.5pt solid #C9CED6" fo:padding-bottom="0.05cm"', 'fo:font-size="9pt" fo:color="#1F4D8F"'],
  ['Ps', 'fo:margin-top="0.07cm" fo:margin-bottom="0cm"', `fo:font-size="8.5pt" fo:font-weight="bold" fo:color="${GRIS}" fo:text-transform="uppercase"`],
  ['Pi', 'fo:margin-bottom="0.035cm"', `fo:font-size="6.5pt" fo:font-style="italic" fo:color="${GRIS}"`],
  ['PhT', '', 'fo:font-size="7pt" fo:font-weight="bold" fo:text-transform="uppercase"'],
  ['PhC', 'fo:text-align="center"', 'fo:font-size="7pt" fo:font-weight="bold" fo:text-transform="uppercase"'],
  ['Pc', 'fo:text-align="center" fo:margin-top="0.03cm" fo:margin-bottom="0.03cm"', null],
  ['Pg', 'fo:text-align="center"', `fo:font-size="5.5pt" fo:color="${GRIS}"`],
];

function styleParagraphe([nom, para, txt]: [string, string, string | null]): string {
  // Margins default to 0 unless the style sets its own: a table's lines stay as short as their text.
  const marges = `${para.includes('margin-top') ? '' : 'fo:margin-top="0cm" '}${para.includes('margin-bottom') ? '' : 'fo:margin-bottom="0cm" '}`;
  return `<style:style style:name="${nom}" style:family="paragraph"><style:paragraph-properties ${marges}${para}/>${txt ? `<style:text-properties ${txt}/>` : ''}</style:style>`;
}

const BORDURE = 'fo:padding-top="0.035cm" fo:padding-bottom="0.035cm" fo:padding-left="0.12cm" fo:padding-right="0.12cm" fo:border="0.5pt solid #BFC5CE"';
const STYLES_CELLULE: [string, string][] = [
  ['Cell', `${BORDURE} style:vertical-align="top"`],
  ['CellK', `${BORDURE} fo:background-color="#F4F5F7" style:vertical-align="top"`],
  ['CellH', `${BORDURE} fo:background-color="#EAEEF4" style:vertical-align="top"`],
  ['CellM', `${BORDURE} style:vertical-align="middle"`],
  ['CellN', 'fo:padding="0cm" fo:border="none" style:vertical-align="bottom"'],
];

/** `n` spaces as one space element. */
function espaces(n: number): string {
  return n > 1 ? `<text:s text:c="${n}"/>` : '<text:s/>';
}

const BLANCS = /\t| {2}|^ | $/;

/**
 * One escaped line with its tabs and spaces kept: a reader collapses every run of white space in a
 * paragraph into one space and drops it at the paragraph's start and end. A tab becomes a tab
 * element; a run of spaces inside the line, one space and then a space element for the others; a
 * run at the line's start or end, space elements only.
 */
export function blancsOdf(ligne: string): string {
  if (!BLANCS.test(ligne)) return ligne;
  return ligne.replace(/ +/g, (run: string, i: number) => (i === 0 || i + run.length === ligne.length ? espaces(run.length) : run.length > 1 ? ` ${espaces(run.length - 1)}` : ' '))
    .replace(/\t/g, '<text:tab/>');
}

/**
 * Paragraph writer: the lines joined by line breaks, their tabs and spaces as typed. The characters
 * beyond Latin-1 are written as character references, so that content.xml is built and joined as a
 * one-byte string.
 */
export function op(text: unknown, style = 'P'): string {
  return `<text:p text:style-name="${style}">${lignesTexte(echapperLatin1(text)).map(blancsOdf).join('<text:line-break/>')}</text:p>`;
}

/** Cell writer: an empty cell holds an empty paragraph. */
export function oc(content: string, style = 'Cell', span = 1): string {
  const s = span > 1 ? ` table:number-columns-spanned="${span}"` : '';
  const cell = `<table:table-cell table:style-name="${style}" office:value-type="string"${s}>${content || '<text:p/>'}</table:table-cell>`;
  return cell + '<table:covered-table-cell/>'.repeat(Math.max(0, span - 1));
}

/** Row writer: a row is never split across two pages (style `R`); a header row sits in the header-rows element, repeated on each page. */
export function orow(cells: readonly string[], header = false): string {
  const r = `<table:table-row table:style-name="R">${cells.join('')}</table:table-row>`;
  return header ? `<table:table-header-rows>${r}</table:table-header-rows>` : r;
}

export class ConstructionOdt {
  readonly jauges: JeuJauges;
  private compteur = 0;
  private readonly stylesTables: string[] = [];
  /** The lines' cells but the gauge and the observations, the same on every sheet of this build. */
  private readonly cellules = new Map<string, string>();
  constructor(readonly c: ContenuDocument) {
    this.jauges = new JeuJauges(Math.max(1, c.niveaux.length));
  }

  /** Table writer: columns declared before any row. */
  table(widths: readonly number[], rows: readonly string[], align: 'left' | 'center' = 'left'): string {
    const n = ++this.compteur;
    const total = widths.reduce((s, w) => s + w, 0);
    this.stylesTables.push(`<style:style style:name="T${n}" style:family="table"><style:table-properties style:width="${cm(total)}" table:align="${align}" fo:margin-top="0cm" fo:margin-bottom="0cm"/></style:style>`);
    widths.forEach((w, i) => this.stylesTables.push(`<style:style style:name="T${n}C${i + 1}" style:family="table-column"><style:table-column-properties style:column-width="${cm(w)}"/></style:style>`));
    const colonnes = widths.map((_, i) => `<table:table-column table:style-name="T${n}C${i + 1}"/>`).join('');
    return `<table:table table:name="Tableau${n}" table:style-name="T${n}">${colonnes}${rows.join('')}</table:table>`;
  }

  /** The level scale over the gauges, for a column w twips wide. */
  echelle(w: number): string {
    const W = w - 200;
    const t = pctBounds(Math.max(1, this.c.niveaux.length));
    const largeurs = t.slice(0, -1).map((_, i) => Math.max(80, Math.round((W * (t[i + 1]! - t[i]!)) / 100)));
    return this.table(largeurs, [orow(largeurs.map((_, i) => oc(op(this.c.niveaux[i] ?? '', 'Pg'), 'CellN')))], 'center');
  }

  /** The gauge frame of value p (or none) for a column w twips wide. */
  jauge(p: number | undefined, w: number): string {
    const W = w - 200;
    const img = this.jauges.image(p, W);
    const n = ++this.compteur;
    return `<text:p text:style-name="Pc"><draw:frame draw:name="j${n}" text:anchor-type="as-char" svg:width="${cm(W)}" svg:height="${cm(HAUTEUR_JAUGE)}" draw:z-index="0">`
      + `<draw:image xlink:href="Pictures/${img.fichier}" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></text:p>`;
  }

  fiche(e: EleveDoc | null, paires: readonly Paire[], saut: boolean): string {
    const c = this.c;
    const x: string[] = [
      op(c.diplome, saut ? 'PkB' : 'Pk'),
      op(c.titre || 'Évaluation', 'Ph'),
      op(ligneLivrables(c), 'Pa'),
    ];
    const infos = paires.filter((p) => p.value !== '');
    const rangees: string[] = [];
    const parRangee = COLONNES_INFO_ODT.length / 2;
    for (let i = 0; i < infos.length; i += parRangee) {
      const cells: string[] = [];
      for (const p of Array.from({ length: parRangee }, (_, k) => infos[i + k])) cells.push(oc(op(p?.label ?? '', 'Pk'), 'CellK'), oc(op(p?.value ?? '', 'P8')));
      rangees.push(orow(cells));
    }
    if (rangees.length) x.push(this.table(COLONNES_INFO_ODT, rangees));
    if (c.consignes) x.push(op('Consignes et attendus', 'Ps'), op(c.consignes, 'P8'));
    x.push(op('Compétences évaluées', 'Ps'), op(CONSIGNE_JAUGE, 'Pi'));
    const largeurs = largeursTexte(TOT_ODT, c.colonnes);
    const entete = orow(c.colonnes.map((col, k) => oc(col.niv ? op(col.h, 'PhC') + this.echelle(largeurs[k]!) : op(col.h, 'PhT'), 'CellH')), true);
    const lignes = c.lignes.length
      ? c.lignes.map((l, j) => orow(c.colonnes.map((col, k) => {
        const r = e?.niveaux[l.key];
        switch (col.key) {
          case 'niv':
            return oc(this.jauge(r?.pct, largeurs[k]!), 'CellM');
          case 'obs':
            return oc(op(r?.obs ?? '', 'P9'));
          default: {
            const cle = `${j}:${k}`;
            let cellule = this.cellules.get(cle);
            if (cellule === undefined) {
              cellule = oc(col.key === 'lib' ? op(l.lib, l.op ? 'Pb' : 'P9') : op(String(l[col.key]), 'P9'));
              this.cellules.set(cle, cellule);
            }
            return cellule;
          }
        }
      })))
      : [orow([oc(op(AUCUNE_LIGNE, 'Pi'), 'Cell', c.colonnes.length)])];
    x.push(this.table(largeurs, [entete, ...lignes]));
    x.push(op('Appréciation générale', 'Ps'));
    x.push(this.table([TOT_ODT], [orow([oc(e?.appr ? op(e.appr, 'P') : op('', 'P').repeat(4))])]));
    return x.join('');
  }

  /**
   * content.xml, once every sheet is built: joined in one go, so that the part is one flat string
   * (copied once here, not again when the archive encodes it).
   */
  contenu(feuilles: readonly string[]): string {
    const styles = STYLES_PARAGRAPHE.map(styleParagraphe).join('')
      + STYLES_CELLULE.map(([nom, p]) => `<style:style style:name="${nom}" style:family="table-cell"><style:table-cell-properties ${p}/></style:style>`).join('')
      + '<style:style style:name="R" style:family="table-row"><style:table-row-properties fo:keep-together="always"/></style:style>'
      + this.stylesTables.join('');
    return [
      `${DECLARATION}<office:document-content ${ESPACES}>${POLICES}<office:automatic-styles>${styles}</office:automatic-styles><office:body><office:text>`,
      ...feuilles,
      '</office:text></office:body></office:document-content>',
    ].join('');
  }
}

const STYLES = `${DECLARATION}<office:document-styles ${ESPACES}>${POLICES}<office:styles>`
  + '<style:default-style style:family="paragraph"><style:text-properties style:font-name="Calibri" fo:font-family="Calibri, Carlito, sans-serif" fo:font-size="10pt" fo:language="fr" fo:country="FR"/></style:default-style>'
  + '</office:styles><office:automatic-styles><style:page-layout style:name="pm1">'
  + '<style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm" style:print-orientation="landscape" fo:margin-top="0.6cm" fo:margin-bottom="0.6cm" fo:margin-left="1cm" fo:margin-right="1cm"/>'
  + '</style:page-layout></office:automatic-styles><office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles></office:document-styles>';

/** The parts of the OpenDocument package, `mimetype` first. */
export function partiesOdt(c: ContenuDocument): [string, string | Uint8Array][] {
  const construction = new ConstructionOdt(c);
  const feuilles = c.eleves.length
    ? c.eleves.map((e, i) => construction.fiche(e, c.pairesEleves[i] ?? c.paires, i > 0))
    : [construction.fiche(null, c.paires, false)];
  const contenu = construction.contenu(feuilles);
  const images = construction.jauges.images;
  const manifeste = `${DECLARATION}<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">`
    + `<manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type="${MIME_ODT}"/>`
    + '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
    + '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
    + images.map((img) => `<manifest:file-entry manifest:full-path="Pictures/${img.fichier}" manifest:media-type="image/png"/>`).join('')
    + '</manifest:manifest>';
  return [
    ['mimetype', MIME_ODT],
    ['content.xml', contenu],
    ['styles.xml', STYLES],
    ['META-INF/manifest.xml', manifeste],
    ...images.map((img): [string, Uint8Array] => [`Pictures/${img.fichier}`, img.octets]),
  ];
}

/** Writes the parts, `mimetype` stored, the others compressed. */
export async function zipperOdf(parties: [string, string | Uint8Array][], JSZip: typeof JSZipModule): Promise<Uint8Array> {
  const z = new JSZip();
  for (const [nom, donnees] of parties) z.file(nom, donnees, { compression: nom === 'mimetype' ? 'STORE' : 'DEFLATE', createFolders: false });
  return z.generateAsync({ type: 'uint8array', mimeType: MIME_ODT });
}

/** `buildOdt`: the bytes of the OpenDocument text of a document's content. */
export async function buildOdt(c: ContenuDocument, JSZip: typeof JSZipModule): Promise<Uint8Array> {
  return zipperOdf(partiesOdt(c), JSZip);
}
