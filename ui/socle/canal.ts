// The only way to reach the native half: a same-origin POST per command on the program's own
// scheme. Bodies are always sent as bytes (a Blob body crashes the web view), and header values
// are percent-encoded (non-Latin-1 header values make fetch throw).

/** Scheme of the embedded interface; the page runs inside the shell exactly when it is served from it. */
export const SCHEMA_SHELL = 'zelmo:';
const CHEMIN_CANAL = '/_canal/';

export function dansLeShell(): boolean {
  return typeof location !== 'undefined' && location.protocol === SCHEMA_SHELL;
}

/** Percent-encodes a text's UTF-8 bytes, keeping only A–Z a–z 0–9 - _ . ! ~ * ' ( ). */
export function encoderEntete(texte: string): string {
  // Lone surrogates cannot be encoded: they become U+FFFD, as a UTF-8 encoder would do.
  const propre = texte.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
  return encodeURIComponent(propre);
}

async function envoyer(nom: string, corps: Uint8Array, entetes: Record<string, string>): Promise<unknown> {
  let reponse: Response;
  try {
    reponse = await fetch(CHEMIN_CANAL + encodeURIComponent(nom), {
      method: 'POST',
      headers: { 'x-zelmo-canal': '1', ...entetes },
      body: corps as BufferSource,
    });
  } catch {
    throw 'le canal de commandes ne répond pas';
  }
  let valeur: unknown;
  try {
    valeur = await reponse.json();
  } catch {
    throw 'réponse illisible du canal de commandes';
  }
  if (!reponse.ok) throw valeur;
  return valeur;
}

/**
 * Calls a command with its argument object. Resolves with the success value; rejects with the
 * failure value exactly as the native half sent it (a code, or a sentence).
 */
export function invoquer<T = unknown>(nom: string, args: Record<string, unknown> = {}): Promise<T> {
  const corps = new TextEncoder().encode(JSON.stringify(args));
  return envoyer(nom, corps, { 'content-type': 'application/json' }) as Promise<T>;
}

/** Calls a command with a raw byte body; the file name travels percent-encoded in "x-nom-fichier". */
export function invoquerBrut<T = unknown>(nom: string, octets: Uint8Array, nomFichier?: string): Promise<T> {
  const entetes: Record<string, string> = { 'content-type': 'application/octet-stream' };
  if (nomFichier !== undefined) entetes['x-nom-fichier'] = encoderEntete(nomFichier);
  return envoyer(nom, octets, entetes) as Promise<T>;
}

/** Platform operations (outside the fourteen commands), by their channel names. */
export const plateforme = {
  version: () => invoquer<string>('plateforme.version'),
  ecouterFenetre: (evenement: string) => invoquer<null>('plateforme.fenetre_ecouter', { evenement }),
  nePlusEcouterFenetre: (evenement: string) => invoquer<null>('plateforme.fenetre_ne_plus_ecouter', { evenement }),
  detruireFenetre: () => invoquer<null>('plateforme.fenetre_detruire'),
  ouvrirUrl: (url: string) => invoquer<null>('plateforme.ouvrir_url', { url }),
  redemarrer: () => invoquer<null>('plateforme.redemarrer'),
  /** null when no newer release is published, else the release and its handle. */
  majVerifier: () => invoquer<unknown>('plateforme.maj_verifier'),
  majTelechargerInstaller: (poignee: string) => invoquer<null>('plateforme.maj_telecharger_installer', { poignee }),
  /** The exchange file the program was opened with, once: null, or {nom, texte}. */
  fichierLancement: () => invoquer<unknown>('plateforme.fichier_lancement'),
};
