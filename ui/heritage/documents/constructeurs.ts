// The builder of each export format, over the libraries the page provides. The text documents
// (Word, OpenDocument text) join this table when they are built; until then their entries report
// that the format is not available.
import type { Constructeur, FormatExport } from '../modele/export';
import { buildXlsx, type Bibliotheques } from './tableur';

export function constructeursDocuments(libs: () => Bibliotheques): Partial<Record<FormatExport, Constructeur>> {
  return {
    xlsx: (c) => buildXlsx('xlsx', c, libs()),
    ods: (c) => buildXlsx('ods', c, libs()),
  };
}
