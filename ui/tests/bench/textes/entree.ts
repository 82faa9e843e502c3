// What the text documents' benchmark runs, bundled as the interface ships it: the spreadsheet
// benchmark's workspace (one saved sheet, 35 students, 12 lines), and the Word and OpenDocument
// text builders with their package parts.
export { espaceBanc, contenuBanc, ELEVES, LIGNES } from '../tableurs/entree';
export { buildDocx, partiesDocx, zipper, MIME_DOCX } from '../../../espace/documents/docx';
export { buildOdt, partiesOdt, zipperOdf } from '../../../espace/documents/odt';
