// The bridge handed to the workspace layer (its shape: socle/pont-types.ts): its storage, document
// saving, the additions' extension points, and the library globals.
import { invoquerBrut } from '../socle/canal';
import { creerExtensions } from '../socle/extensions-espace';
import type { MagasinEntrees } from '../socle/magasin';
import type { DemandeEnregistrement, ExtensionsEspace } from '../socle/pont-types';

export const ADRESSE_SCRIPT_HERITAGE = '/heritage/application.js';
export const MESSAGE_SCRIPT_NON_CHARGE = "le script de l'interface n'a pas pu être chargé";

export type Annonce = (nomFichier: string, eleves: boolean) => void;

/** Error raised when the user dismissed the save dialog; the workspace treats it as silent. */
export class EnregistrementDecline extends Error {
  readonly code = 'declined';
  constructor() {
    super('enregistrement annulé');
    this.name = 'EnregistrementDecline';
  }
}

/** The document's bytes: text as UTF-8, byte arrays as they are, buffers viewed, anything else read as a blob. */
export async function versOctets(data: unknown): Promise<Uint8Array> {
  if (typeof data === 'string') return new TextEncoder().encode(data);
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(await (data as Blob).arrayBuffer());
}

export async function enregistrerDocument(demande: DemandeEnregistrement, annonce: Annonce): Promise<void> {
  const octets = await versOctets(demande.data);
  const enregistre = await invoquerBrut<boolean>('enregistrer_fichier', octets, String(demande.filename ?? ''));
  if (enregistre !== true) throw new EnregistrementDecline();
  annonce(String(demande.filename ?? ''), demande.eleves === true);
}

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
