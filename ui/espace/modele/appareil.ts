// The kind of device the workspace runs on (`DEVICE`), computed once at start from what the page
// can observe: a phone gets the phone layout, a tablet keeps the desktop one. The URL parameter
// "device" may force "phone" or "desktop".

export type Genre = 'phone' | 'tablet' | 'desktop';

export interface Appareil {
  kind: Genre;
  /** The detected kind, before any forcing. */
  auto: Genre;
  /** The kind forced by the URL parameter, or null. */
  force: 'phone' | 'desktop' | null;
  phone: boolean;
}

/** What the page observes, gathered by the frame (vues/appareil.ts). */
export interface Indices {
  /** The URL parameter "device", or null. */
  parametre: string | null;
  /** The browser's own mobile flag (user agent client hints), when it gives one. */
  mobile?: boolean;
  agent: string;
  /** The primary pointer is coarse. */
  pointeurGrossier: boolean;
  /** The primary pointer can hover. */
  survol: boolean;
  /** Some pointer is fine. */
  pointeurFin: boolean;
  /** The screen's sides in pixels; an unknown side is null. */
  largeur: number | null;
  hauteur: number | null;
}

const AGENT_MOBILE = /Android.*Mobile|iPhone|iPod|Windows Phone|IEMobile|Opera Mini|BlackBerry/i;
const COTE_INCONNU = 9999;

export function detecterAppareil(i: Indices): Appareil {
  const tactileSeul = i.pointeurGrossier && !i.survol && !i.pointeurFin;
  const cote = (n: number | null) => (typeof n === 'number' && Number.isFinite(n) && n > 0 ? n : COTE_INCONNU);
  const petit = Math.min(cote(i.largeur), cote(i.hauteur)) <= 640;
  const auto: Genre =
    i.mobile === true || AGENT_MOBILE.test(i.agent) || (tactileSeul && petit) ? 'phone' : tactileSeul ? 'tablet' : 'desktop';
  const force = i.parametre === 'phone' || i.parametre === 'desktop' ? i.parametre : null;
  const kind = force ?? auto;
  return { kind, auto, force, phone: kind === 'phone' };
}
