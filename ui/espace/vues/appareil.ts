// What the page observes of the device, read once at start; the kind of device is decided from
// these observations by the model (modele/appareil.ts).
import type { Indices } from '../modele/appareil';

/** The observations of a real page. */
export function indicesNavigateur(w: Window): Indices {
  const media = (q: string) => (typeof w.matchMedia === 'function' ? w.matchMedia(q).matches : false);
  const nav = w.navigator as Navigator & { userAgentData?: { mobile?: boolean } };
  return {
    parametre: new URLSearchParams(w.location.search).get('device'),
    mobile: nav.userAgentData?.mobile,
    agent: nav.userAgent ?? '',
    pointeurGrossier: media('(pointer: coarse)'),
    survol: media('(hover: hover)'),
    pointeurFin: media('(any-pointer: fine)'),
    largeur: w.screen?.width ?? null,
    hauteur: w.screen?.height ?? null,
  };
}
