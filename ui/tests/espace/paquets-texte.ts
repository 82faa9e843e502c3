// Checks of the text documents' markup that readers do not make (LibreOffice draws a Word document
// whatever its element order; Word refuses it): each returns the problems found, empty when sound.
// Word: the children of every property element in the schema's order, the section properties last
// in the body, every table cell ending with a paragraph, unique drawing ids, every picture's
// relationship known and pointing to a part. OpenDocument text: columns declared before the rows,
// every row as wide as its columns, pictures present, table and frame names unique, every
// paragraph and cell style defined. Needs a DOMParser (jsdom environment).
import JSZip from 'jszip';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

/** Child order of WordprocessingML and DrawingML elements (ECMA-376 sequences; aliases share a rank). */
const ORDRES: Record<string, string[][]> = {
  tblPr: ['tblStyle', 'tblpPr', 'tblOverlap', 'bidiVisual', 'tblStyleRowBandSize', 'tblStyleColBandSize', 'tblW', 'jc', 'tblCellSpacing', 'tblInd', 'tblBorders', 'shd', 'tblLayout', 'tblCellMar', 'tblLook', 'tblCaption', 'tblDescription'].map((n) => [n]),
  tcPr: ['cnfStyle', 'tcW', 'gridSpan', 'hMerge', 'vMerge', 'tcBorders', 'shd', 'noWrap', 'tcMar', 'textDirection', 'tcFitText', 'vAlign', 'hideMark'].map((n) => [n]),
  pPr: ['pStyle', 'keepNext', 'keepLines', 'pageBreakBefore', 'framePr', 'widowControl', 'numPr', 'suppressLineNumbers', 'pBdr', 'shd', 'tabs', 'suppressAutoHyphens', 'kinsoku', 'wordWrap', 'overflowPunct', 'topLinePunct', 'autoSpaceDE', 'autoSpaceDN', 'bidi', 'adjustRightInd', 'snapToGrid', 'spacing', 'ind', 'contextualSpacing', 'mirrorIndents', 'suppressOverlap', 'jc', 'textDirection', 'textAlignment', 'textboxTightWrap', 'outlineLvl', 'divId', 'cnfStyle', 'rPr', 'sectPr', 'pPrChange'].map((n) => [n]),
  rPr: ['rStyle', 'rFonts', 'b', 'bCs', 'i', 'iCs', 'caps', 'smallCaps', 'strike', 'dstrike', 'outline', 'shadow', 'emboss', 'imprint', 'noProof', 'snapToGrid', 'vanish', 'webHidden', 'color', 'spacing', 'w', 'kern', 'position', 'sz', 'szCs', 'highlight', 'u', 'effect', 'bdr', 'shd', 'fitText', 'vertAlign', 'rtl', 'cs', 'em', 'lang', 'eastAsianLayout', 'specVanish', 'oMath'].map((n) => [n]),
  sectPr: [['headerReference', 'footerReference'], ...['footnotePr', 'endnotePr', 'type', 'pgSz', 'pgMar', 'paperSrc', 'pgBorders', 'lnNumType', 'pgNumType', 'cols', 'formProt', 'vAlign', 'noEndnote', 'titlePg', 'textDirection', 'bidi', 'rtlGutter', 'docGrid', 'printerSettings'].map((n) => [n])],
  tbl: [['tblPr'], ['tblGrid'], ['tr']],
  tr: [['tblPrEx'], ['trPr'], ['tc']],
  tc: [['tcPr'], ['p', 'tbl']],
  tblBorders: [['top'], ['left', 'start'], ['bottom'], ['right', 'end'], ['insideH'], ['insideV']],
  tblCellMar: [['top'], ['left', 'start'], ['bottom'], ['right', 'end']],
  pBdr: [['top'], ['left'], ['bottom'], ['right'], ['between'], ['bar']],
  inline: [['extent'], ['effectExtent'], ['docPr'], ['cNvGraphicFramePr'], ['graphic']],
  pic: [['nvPicPr'], ['blipFill'], ['spPr']],
  nvPicPr: [['cNvPr'], ['cNvPicPr']],
  blipFill: [['blip'], ['srcRect'], ['tile', 'stretch']],
  spPr: [['xfrm'], ['custGeom', 'prstGeom']],
  xfrm: [['off'], ['ext']],
  r: [['rPr'], ['t', 'br', 'drawing', 'tab']],
  p: [['pPr'], ['r']],
  docDefaults: [['rPrDefault'], ['pPrDefault']],
  style: ['name', 'aliases', 'basedOn', 'next', 'link', 'autoRedefine', 'uiPriority', 'semiHidden', 'unhideWhenUsed', 'qFormat', 'locked', 'personal', 'personalCompose', 'personalReply', 'rsid', 'pPr', 'rPr', 'tblPr', 'trPr', 'tcPr', 'tblStylePr'].map((n) => [n]),
};

function analyser(texte: string): Document | null {
  const doc = new DOMParser().parseFromString(texte, 'application/xml');
  return doc.getElementsByTagName('parsererror').length ? null : doc;
}

/** Every element under `racine`, in document order (a plain walk: live collections are slow in jsdom). */
function elements(racine: Element): Element[] {
  const sortie: Element[] = [];
  const pile: Element[] = [racine];
  while (pile.length) {
    const e = pile.pop()!;
    sortie.push(e);
    const enfants: Element[] = [];
    for (let c = e.firstElementChild; c; c = c.nextElementSibling) enfants.push(c);
    for (let i = enfants.length - 1; i >= 0; i--) pile.push(enfants[i]!);
  }
  return sortie;
}

function enfants(e: Element): Element[] {
  const l: Element[] = [];
  for (let c = e.firstElementChild; c; c = c.nextElementSibling) l.push(c);
  return l;
}

export async function verifierDocx(octets: Uint8Array): Promise<string[]> {
  const problemes = new Set<string>();
  const zip = await JSZip.loadAsync(octets);
  const doc = analyser((await zip.file('word/document.xml')?.async('string')) ?? '');
  const rels = analyser((await zip.file('word/_rels/document.xml.rels')?.async('string')) ?? '');
  const styles = analyser((await zip.file('word/styles.xml')?.async('string')) ?? '');
  if (!doc || !rels || !styles) return ['document.xml, styles.xml ou leurs relations illisibles'];
  const cibles = new Map(elements(rels.documentElement).filter((r) => r.localName === 'Relationship').map((r) => [r.getAttribute('Id'), r.getAttribute('Target')]));
  const ids: string[] = [];
  for (const e of [...elements(doc.documentElement), ...elements(styles.documentElement)]) {
    const o = ORDRES[e.localName];
    const fils = enfants(e);
    if (o && !(e.localName === 'r' && e.namespaceURI !== W)) {
      const rangs = fils.map((c) => o.findIndex((groupe) => groupe.includes(c.localName)));
      if (rangs.includes(-1) || rangs.some((r, i) => i > 0 && r < rangs[i - 1]!)) problemes.add(`${e.localName} : éléments dans le désordre (${fils.map((c) => c.localName).join(', ')})`);
    }
    switch (e.localName) {
      case 'body':
        if (fils.at(-1)?.localName !== 'sectPr') problemes.add('sectPr pas en dernier dans le corps');
        break;
      case 'tc':
        if (fils.at(-1)?.localName !== 'p') problemes.add(`cellule finissant par ${fils.at(-1)?.localName}`);
        break;
      case 'tbl': {
        const grille = fils.find((c) => c.localName === 'tblGrid');
        const colonnes = grille ? enfants(grille).length : 0;
        for (const tr of fils.filter((c) => c.localName === 'tr')) {
          const largeur = enfants(tr).filter((c) => c.localName === 'tc').reduce((s, tc) => {
            const tcPr = enfants(tc).find((c) => c.localName === 'tcPr');
            const span = tcPr && enfants(tcPr).find((c) => c.localName === 'gridSpan')?.getAttributeNS(W, 'val');
            return s + Number(span ?? 1);
          }, 0);
          if (largeur !== colonnes) problemes.add(`ligne de ${largeur} colonnes dans une grille de ${colonnes}`);
        }
        break;
      }
      case 'docPr':
        ids.push(e.getAttribute('id') ?? '');
        break;
      case 'blip': {
        const id = e.getAttribute('r:embed');
        const cible = cibles.get(id);
        if (!cible) problemes.add(`image sans relation : ${id}`);
        else if (!zip.file(`word/${cible}`)) problemes.add(`image absente : ${cible}`);
        break;
      }
      case 'inline': {
        const noms = elements(e).map((x) => x.localName);
        if (!['extent', 'docPr', 'graphicData', 'cNvPr', 'cNvPicPr', 'blip', 'stretch', 'xfrm', 'prstGeom'].every((n) => noms.includes(n))) problemes.add('image incomplète');
        break;
      }
    }
  }
  if (new Set(ids).size !== ids.length) problemes.add('identifiants de dessin en double');
  if (ids.some((id) => !/^[1-9]\d*$/.test(id))) problemes.add('identifiant de dessin invalide');
  return [...problemes];
}

const TABLE = 'urn:oasis:names:tc:opendocument:xmlns:table:1.0';

export async function verifierOdt(octets: Uint8Array): Promise<string[]> {
  const problemes = new Set<string>();
  const zip = await JSZip.loadAsync(octets);
  const doc = analyser((await zip.file('content.xml')?.async('string')) ?? '');
  if (!doc) return ['content.xml illisible'];
  const tous = elements(doc.documentElement);
  const definis = new Set(tous.filter((e) => e.localName === 'style' && e.prefix === 'style').map((s) => s.getAttribute('style:name')));
  const noms: string[] = [];
  for (const e of tous) {
    for (const a of ['text:style-name', 'table:style-name']) {
      const s = e.getAttribute(a);
      if (s && !definis.has(s)) problemes.add(`style non défini : ${s}`);
    }
    if (e.namespaceURI === TABLE && e.localName === 'table') {
      const nom = e.getAttribute('table:name') ?? '';
      noms.push(nom);
      const fils = enfants(e);
      const premiereLigne = fils.findIndex((c) => c.localName !== 'table-column');
      if (premiereLigne >= 0 && fils.slice(premiereLigne).some((c) => c.localName === 'table-column')) problemes.add(`${nom} : colonnes après les lignes`);
      const colonnes = fils.filter((c) => c.localName === 'table-column').length;
      const lignes = fils.flatMap((c) => (c.localName === 'table-header-rows' ? enfants(c) : [c])).filter((c) => c.localName === 'table-row');
      for (const l of lignes) {
        const n = enfants(l).filter((c) => c.localName === 'table-cell' || c.localName === 'covered-table-cell').length;
        if (n !== colonnes) problemes.add(`${nom} : ligne de ${n} cellules pour ${colonnes} colonnes`);
      }
    }
    if (e.localName === 'frame') noms.push(e.getAttribute('draw:name') ?? '');
    if (e.localName === 'image') {
      const href = e.getAttribute('xlink:href') ?? '';
      if (!zip.file(href)) problemes.add(`image absente : ${href}`);
    }
  }
  if (new Set(noms).size !== noms.length) problemes.add('noms de tableaux ou de cadres en double');
  return [...problemes];
}
