// The bridge handed to the workspace layer: its storage, document saving, and the library globals.
import { invoquerBrut } from '../socle/canal';
import type { MagasinEntrees } from '../socle/magasin';

export const ADRESSE_SCRIPT_HERITAGE = '/heritage/application.js';
export const MESSAGE_SCRIPT_NON_CHARGE = "le script de l'interface n'a pas pu être chargé";

export interface DemandeEnregistrement {
  filename: string;
  data: unknown;
  eleves?: unknown;
}

export type Annonce = (nomFichier: string, eleves: boolean) => void;

export interface ZelmoPont {
  stockage: Pick<MagasinEntrees, 'getItem' | 'setItem' | 'removeItem'>;
  telechargements: { save(demande: DemandeEnregistrement): Promise<void> };
  projeterReferentiel?: (diplomeId: string, versionId: string) => unknown;
}

declare global {
  interface Window {
    zelmoPont?: ZelmoPont;
    XLSX?: unknown;
    JSZip?: unknown;
  }
}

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

export async function installerPont(magasin: MagasinEntrees, annonce: Annonce = () => {}): Promise<void> {
  // The spreadsheet and ZIP libraries are evaluated here, once the vault is open, not before the
  // vault screen: the build keeps them in the one script (no code splitting), run on first import.
  const [XLSX, { default: JSZip }] = await Promise.all([import('xlsx'), import('jszip')]);
  window.XLSX = XLSX;
  window.JSZip = JSZip;
  window.zelmoPont = {
    stockage: magasin,
    telechargements: { save: (demande) => enregistrerDocument(demande, annonce) },
  };
  return new Promise<void>((resoudre, rejeter) => {
    const script = document.createElement('script');
    script.src = ADRESSE_SCRIPT_HERITAGE;
    script.addEventListener('load', () => resoudre());
    script.addEventListener('error', () => rejeter(new Error(MESSAGE_SCRIPT_NON_CHARGE)));
    document.body.append(script);
  });
}
