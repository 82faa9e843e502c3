// The Word document (.docx): a minimal WordprocessingML package, one landscape A4 sheet per student
// (or one blank sheet) with the information table, the competences table whose level column holds
// a gauge picture per line, and the general appreciation. Property elements are written in the
// order the schema prescribes (Word refuses what LibreOffice lets pass), every table cell ends with
// a paragraph, and each sheet after the first starts with a heading carrying "page break before"
// (a break paragraph after a table that fills the page would leave a blank page). No table row is
// split across two pages, and the sizes, widths and margins let a sheet of twelve lines with
// observations of usual length fit one page; a longer one runs on under its repeated header row.
import type JSZipModule from 'jszip';
import type { ContenuDocument, EleveDoc, Paire } from '../modele/export';
import { pctBounds } from '../modele/resultats';
import { HAUTEUR_JAUGE, JeuJauges } from './jauge-png';
import { DECLARATION, echapper, largeursTexte, lignesTexte } from './xml';

/** Total width of a sheet's tables, in twips. */
export const TOT_DOCX = 15600;
/** The information table's columns: three pairs of label and value per row. */
export const COLONNES_INFO_DOCX = [1900, 3300, 1900, 3300, 1900, 3300];
export const CONSIGNE_JAUGE =
  "Niveau d'acquisition : griser la jauge de gauche à droite jusqu'au point atteint, en suivant les niveaux indiqués au-dessus ; dans la zone du premier niveau, ne rien griser, dans celle du dernier, griser jusqu'au bout.";
export const AUCUNE_LIGNE = 'Aucune compétence sélectionnée.';
const EMU = 635;

const NS_W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const NS_R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const NS_WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing';
const NS_A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
const NS_PIC = 'http://schemas.openxmlformats.org/drawingml/2006/picture';

export interface OptionsParagraphe {
  b?: boolean;
  i?: boolean;
  sz?: number;
  color?: string;
  caps?: boolean;
  jc?: 'center' | 'left';
  before?: number;
  after?: number;
  border?: boolean;
  /** The paragraph starts a new page. */
  saut?: boolean;
}

/** `wp`: one paragraph; each line of the text a run, separated by line-break runs. */
export function wp(text: unknown, o: OptionsParagraphe = {}): string {
  let ppr = '';
  if (o.saut) ppr += '<w:pageBreakBefore/>';
  if (o.border) ppr += '<w:pBdr><w:bottom w:val="single" w:sz="8" w:space="2" w:color="C9CED6"/></w:pBdr>';
  ppr += `<w:spacing w:before="${o.before ?? 0}" w:after="${o.after ?? 60}" w:line="240" w:lineRule="auto"/>`;
  if (o.jc) ppr += `<w:jc w:val="${o.jc}"/>`;
  let rpr = '';
  if (o.b) rpr += '<w:b/>';
  if (o.i) rpr += '<w:i/>';
  if (o.caps) rpr += '<w:caps/>';
  if (o.color) rpr += `<w:color w:val="${o.color}"/>`;
  if (o.sz) rpr += `<w:sz w:val="${Math.round(o.sz * 2)}"/><w:szCs w:val="${Math.round(o.sz * 2)}"/>`;
  const rPr = rpr ? `<w:rPr>${rpr}</w:rPr>` : '';
  const runs = lignesTexte(text).map((l) => `<w:r>${rPr}<w:t xml:space="preserve">${echapper(l)}</w:t></w:r>`).join(`<w:r>${rPr}<w:br/></w:r>`);
  return `<w:p><w:pPr>${ppr}</w:pPr>${runs}</w:p>`;
}

export interface OptionsCellule { w: number; span?: number; fill?: string; valign?: 'top' | 'center' | 'bottom' }

/** `wtc`: one cell; its content always ends with a paragraph. */
export function wtc(content: string, o: OptionsCellule): string {
  let tcpr = `<w:tcW w:w="${o.w}" w:type="dxa"/>`;
  if (o.span && o.span > 1) tcpr += `<w:gridSpan w:val="${o.span}"/>`;
  if (o.fill) tcpr += `<w:shd w:val="clear" w:color="auto" w:fill="${o.fill}"/>`;
  tcpr += `<w:vAlign w:val="${o.valign ?? 'top'}"/>`;
  const fin = content.endsWith('</w:p>') ? '' : '<w:p/>';
  return `<w:tc><w:tcPr>${tcpr}</w:tcPr>${content}${fin}</w:tc>`;
}

/** `wtr`: one row, never split across two pages; a header row repeats at the top of each page. */
export function wtr(cells: readonly string[], o: { header?: boolean } = {}): string {
  return `<w:tr><w:trPr><w:cantSplit/>${o.header ? '<w:tblHeader/>' : ''}</w:trPr>${cells.join('')}</w:tr>`;
}

const BORDURES = ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'];

/** `wtable`: a bordered table of auto width with a grid of the given widths. */
export function wtable(rows: readonly string[], widths: readonly number[]): string {
  const bordures = BORDURES.map((b) => `<w:${b} w:val="single" w:sz="6" w:space="0" w:color="BFC5CE"/>`).join('');
  return `<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>${bordures}</w:tblBorders>`
    + '<w:tblCellMar><w:top w:w="20" w:type="dxa"/><w:left w:w="70" w:type="dxa"/><w:bottom w:w="20" w:type="dxa"/><w:right w:w="70" w:type="dxa"/></w:tblCellMar></w:tblPr>'
    + `<w:tblGrid>${widths.map((w) => `<w:gridCol w:w="${w}"/>`).join('')}</w:tblGrid>${rows.join('')}</w:tbl>`;
}

/** The state of one build: the gauge images and the placed-picture counter. */
export class ConstructionDocx {
  readonly jauges: JeuJauges;
  private dessins = 0;
  /** What every sheet of this build repeats: the competences header row and the lines' cells but the gauge and the observations. */
  private entete: string | undefined;
  private readonly cellules = new Map<string, string>();
  constructor(readonly c: ContenuDocument) {
    this.jauges = new JeuJauges(Math.max(1, c.niveaux.length));
  }

  /** The level scale over the gauges, for a level column w twips wide. */
  echelle(w: number): string {
    const W = w - 200;
    const t = pctBounds(Math.max(1, this.c.niveaux.length));
    const niveaux = t.slice(0, -1).map((_, i) => this.c.niveaux[i] ?? '');
    const largeurs = niveaux.map((_, i) => Math.max(80, Math.round((W * (t[i + 1]! - t[i]!)) / 100)));
    const total = largeurs.reduce((s, x) => s + x, 0);
    const cells = niveaux.map((nom, i) => wtc(wp(nom, { jc: 'center', sz: 5.5, color: '5C6472', after: 0 }), { w: largeurs[i]!, valign: 'bottom' }));
    const nil = BORDURES.map((b) => `<w:${b} w:val="nil"/>`).join('');
    return `<w:tbl><w:tblPr><w:tblW w:w="${total}" w:type="dxa"/><w:jc w:val="center"/><w:tblBorders>${nil}</w:tblBorders><w:tblLayout w:type="fixed"/>`
      + '<w:tblCellMar><w:left w:w="0" w:type="dxa"/><w:right w:w="0" w:type="dxa"/></w:tblCellMar></w:tblPr>'
      + `<w:tblGrid>${largeurs.map((x) => `<w:gridCol w:w="${x}"/>`).join('')}</w:tblGrid>${wtr(cells)}</w:tbl>`
      + wp('', { sz: 1, after: 0 });
  }

  /** `wGauge`: the gauge picture of value p (or none) for a level column w twips wide. */
  jauge(p: number | undefined, w: number): string {
    const W = w - 200;
    const img = this.jauges.image(p, W);
    const id = 1000 + ++this.dessins;
    const cx = W * EMU;
    const cy = HAUTEUR_JAUGE * EMU;
    return '<w:p><w:pPr><w:spacing w:before="20" w:after="20" w:line="240" w:lineRule="auto"/><w:jc w:val="center"/></w:pPr><w:r><w:drawing>'
      + `<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="${cx}" cy="${cy}"/><wp:docPr id="${id}" name="Jauge ${id}"/>`
      + `<a:graphic xmlns:a="${NS_A}"><a:graphicData uri="${NS_PIC}"><pic:pic xmlns:pic="${NS_PIC}">`
      + `<pic:nvPicPr><pic:cNvPr id="${id}" name="${img.fichier}"/><pic:cNvPicPr/></pic:nvPicPr>`
      + `<pic:blipFill><a:blip r:embed="${img.rid}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>`
      + `<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>`
      + '</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>';
  }

  /** `ficheXml`: the body of one sheet, for a student or blank (null). */
  fiche(e: EleveDoc | null, paires: readonly Paire[], saut: boolean): string {
    const c = this.c;
    const x: string[] = [];
    x.push(wp(c.diplome, { sz: 7.5, caps: true, color: '5C6472', after: 0, saut }));
    x.push(wp(c.titre || 'Évaluation', { b: true, sz: 16, after: 0 }));
    x.push(wp(ligneLivrables(c), { sz: 9, color: '1F4D8F', after: 60, border: true }));
    // Information table, three pairs per row.
    const infos = paires.filter((p) => p.value !== '');
    const rangees: string[] = [];
    const parRangee = COLONNES_INFO_DOCX.length / 2;
    for (let i = 0; i < infos.length; i += parRangee) {
      const cells: string[] = [];
      for (let k = 0; k < parRangee; k++) {
        const p = infos[i + k];
        const [wl, wv] = [COLONNES_INFO_DOCX[k * 2]!, COLONNES_INFO_DOCX[k * 2 + 1]!];
        cells.push(
          wtc(p ? wp(p.label, { b: true, sz: 6.5, caps: true, color: '5C6472', after: 0 }) : wp('', { sz: 6.5, after: 0 }), { w: wl, fill: 'F4F5F7' }),
          wtc(p ? wp(p.value, { sz: 8, after: 0 }) : wp('', { sz: 8, after: 0 }), { w: wv }),
        );
      }
      rangees.push(wtr(cells));
    }
    if (rangees.length) x.push(wtable(rangees, COLONNES_INFO_DOCX));
    if (c.consignes) {
      x.push(wp('Consignes et attendus', { b: true, sz: 8.5, caps: true, color: '5C6472', before: 40, after: 0 }));
      x.push(wp(c.consignes, { sz: 8, after: 20 }));
    }
    x.push(wp('Compétences évaluées', { b: true, sz: 8.5, caps: true, color: '5C6472', before: 40, after: 0 }));
    x.push(wp(CONSIGNE_JAUGE, { i: true, sz: 6.5, color: '5C6472', after: 20 }));
    // Competences table.
    const largeurs = largeursTexte(TOT_DOCX, c.colonnes);
    const entete = this.entete ??= wtr(c.colonnes.map((col, k) => wtc(
      col.niv
        ? wp(col.h, { b: true, sz: 7, caps: true, jc: 'center', after: 0 }) + this.echelle(largeurs[k]!)
        : wp(col.h, { b: true, sz: 7, caps: true, jc: 'left', after: 0 }),
      { w: largeurs[k]!, fill: 'EAEEF4' },
    )), { header: true });
    const lignes = c.lignes.length
      ? c.lignes.map((l, j) => wtr(c.colonnes.map((col, k) => {
        const w = largeurs[k]!;
        const r = e?.niveaux[l.key];
        switch (col.key) {
          case 'niv':
            return wtc(this.jauge(r?.pct, w), { w, valign: 'center' });
          case 'obs':
            return wtc(r?.obs ? wp(r.obs, { sz: 7, after: 0 }) : wp('', { sz: 7, after: 0 }).repeat(2), { w });
          default: {
            const cle = `${j}:${k}`;
            let cellule = this.cellules.get(cle);
            if (cellule === undefined) {
              cellule = wtc(wp(col.key === 'lib' ? l.lib : String(l[col.key]), { sz: 7, b: col.key === 'lib' && l.op, after: 0 }), { w });
              this.cellules.set(cle, cellule);
            }
            return cellule;
          }
        }
      })))
      : [wtr([wtc(wp(AUCUNE_LIGNE, { sz: 10, i: true }), { w: TOT_DOCX, span: c.colonnes.length })])];
    x.push(wtable([entete, ...lignes], largeurs));
    x.push(wp('Appréciation générale', { b: true, sz: 8.5, caps: true, color: '5C6472', before: 80, after: 0 }));
    const appr = e?.appr ? wp(e.appr, { sz: 8.5, after: 0 }) : wp('', { sz: 8.5, after: 0 }).repeat(4);
    x.push(wtable([wtr([wtc(appr, { w: TOT_DOCX })])], [TOT_DOCX]));
    return x.join('');
  }
}

/** The line under the title: deliverables, semester and DN label. */
export function ligneLivrables(c: Pick<ContenuDocument, 'livrables' | 'semestre' | 'dnLabel'>): string {
  const livr = c.livrables.filter((l) => l !== '');
  return `${livr.length ? `${livr.join(' · ')} — ` : ''}${c.semestre}${c.dnLabel ? ` · ${c.dnLabel}` : ''}`;
}

const TYPES = DECLARATION
  + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
  + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
  + '<Default Extension="xml" ContentType="application/xml"/>'
  + '<Default Extension="png" ContentType="image/png"/>'
  + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
  + '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
  + '</Types>';

const RELS = DECLARATION
  + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
  + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
  + '</Relationships>';

const STYLES = DECLARATION
  + `<w:styles xmlns:w="${NS_W}"><w:docDefaults>`
  + '<w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri"/><w:sz w:val="20"/><w:szCs w:val="20"/><w:lang w:val="fr-FR"/></w:rPr></w:rPrDefault>'
  + '<w:pPrDefault><w:pPr><w:spacing w:after="80" w:line="252" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
  + '</w:docDefaults>'
  + '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
  + '</w:styles>';

const SECTION = '<w:sectPr><w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>'
  + '<w:pgMar w:top="340" w:right="567" w:bottom="340" w:left="567" w:header="170" w:footer="170" w:gutter="0"/></w:sectPr>';

/** The parts of the Word package, in their order in the archive. */
export function partiesDocx(c: ContenuDocument): [string, string | Uint8Array][] {
  const construction = new ConstructionDocx(c);
  const feuilles = c.eleves.length
    ? c.eleves.map((e, i) => construction.fiche(e, c.pairesEleves[i] ?? c.paires, i > 0))
    : [construction.fiche(null, c.paires, false)];
  // Joined in one go: one flat string, copied once here, not again when the archive encodes it.
  const document = [`${DECLARATION}<w:document xmlns:w="${NS_W}" xmlns:r="${NS_R}" xmlns:wp="${NS_WP}"><w:body>`, ...feuilles, `${SECTION}</w:body></w:document>`].join('');
  const images = construction.jauges.images;
  const relsDoc = DECLARATION
    + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    + images.map((img) => `<Relationship Id="${img.rid}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/${img.fichier}"/>`).join('')
    + '</Relationships>';
  return [
    ['[Content_Types].xml', TYPES],
    ['_rels/.rels', RELS],
    ['word/document.xml', document],
    ['word/styles.xml', STYLES],
    ['word/_rels/document.xml.rels', relsDoc],
    ...images.map((img): [string, Uint8Array] => [`word/media/${img.fichier}`, img.octets]),
  ];
}

export const MIME_DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

/** Writes parts into a ZIP archive, each compressed. */
export async function zipper(parties: [string, string | Uint8Array][], JSZip: typeof JSZipModule, mimeType: string): Promise<Uint8Array> {
  const z = new JSZip();
  for (const [nom, donnees] of parties) z.file(nom, donnees, { compression: 'DEFLATE', createFolders: false });
  return z.generateAsync({ type: 'uint8array', mimeType });
}

/** `buildDocx`: the bytes of the Word package of a document's content. */
export async function buildDocx(c: ContenuDocument, JSZip: typeof JSZipModule): Promise<Uint8Array> {
  return zipper(partiesDocx(c), JSZip, MIME_DOCX);
}
