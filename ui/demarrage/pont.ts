// The bridge handed to the workspace layer (its shape: socle/pont-types.ts): its storage, document
// saving (coffre/enregistrer-document.ts), the additions' extension points, and the library globals.
import { enregistrerDocument, type Annonce } from '../coffre/enregistrer-document';
import { creerExtensions } from '../socle/extensions-espace';
import type { MagasinEntrees } from '../socle/magasin';
import type { ExtensionsEspace } from '../socle/pont-types';

export const ADRESSE_SCRIPT_HERITAGE = '/heritage/application.js';
export const MESSAGE_SCRIPT_NON_CHARGE = "le script de l'interface n'a pas pu être chargé";

/**
 * Puts the bridge on the page and loads the workspace's script. The extension points are filled
 * before: the workspace's first paint shows the additions' buttons.
 */
export async function installerPont(
  magasin: MagasinEntrees,
  annonce: Annonce = () => {},
  extensions: ExtensionsEspace = creerExtensions(),
): Promise<void> {
  // The spreadsheet and ZIP libraries are evaluated here, once the vault is open, not before the
  // vault screen: the build keeps them in the one script (no code splitting), run on first import.
  const [XLSX, { default: JSZip }] = await Promise.all([import('xlsx'), import('jszip')]);
  window.XLSX = XLSX;
  window.JSZip = JSZip;
  window.zelmoPont = {
    stockage: magasin,
    telechargements: { save: (demande) => enregistrerDocument(demande, annonce) },
    extensions,
  };
  return new Promise<void>((resoudre, rejeter) => {
    const script = document.createElement('script');
    script.src = ADRESSE_SCRIPT_HERITAGE;
    script.addEventListener('load', () => resoudre());
    script.addEventListener('error', () => rejeter(new Error(MESSAGE_SCRIPT_NON_CHARGE)));
    document.body.append(script);
  });
}
