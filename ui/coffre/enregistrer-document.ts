// Saving a document through the shell: its bytes and proposed name to the native save dialog; the
// announcement once it is written. Used by the bridge (the workspace's documents) and by the
// students' data export.
import { invoquerBrut } from '../socle/canal';
import type { DemandeEnregistrement } from '../socle/pont-types';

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
