// The builder of each export format, over the libraries the page provides.
import type { Constructeur, FormatExport } from '../modele/export';
import { buildDocx } from './docx';
import { buildOdt } from './odt';
import { buildXlsx, type Bibliotheques } from './tableur';

export function constructeursDocuments(libs: () => Bibliotheques): Partial<Record<FormatExport, Constructeur>> {
  return {
    docx: (c) => buildDocx(c, libs().JSZip),
    odt: (c) => buildOdt(c, libs().JSZip),
    xlsx: (c) => buildXlsx('xlsx', c, libs()),
    ods: (c) => buildXlsx('ods', c, libs()),
  };
}
