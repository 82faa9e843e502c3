// Day arithmetic on ISO dates for the example's calendar: plain arithmetic on day numbers
// (proleptic Gregorian calendar), so that no time zone can shift a date.

/** Days since 1970-01-01 of an ISO date. */
function jourUtc(iso: string): number {
  let a = Number(iso.slice(0, 4));
  const m = Number(iso.slice(5, 7));
  const j = Number(iso.slice(8, 10));
  a -= m <= 2 ? 1 : 0;
  const ere = Math.floor(a / 400);
  const ae = a - ere * 400;
  const ja = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + j - 1;
  const je = ae * 365 + Math.floor(ae / 4) - Math.floor(ae / 100) + ja;
  return ere * 146097 + je - 719468;
}

const deux = (n: number) => (n < 10 ? `0${n}` : String(n));

/** An ISO date moved by whole days. */
export function ajouterJours(iso: string, n: number): string {
  const z = jourUtc(iso) + n + 719468;
  const ere = Math.floor(z / 146097);
  const je = z - ere * 146097;
  const ae = Math.floor((je - Math.floor(je / 1460) + Math.floor(je / 36524) - Math.floor(je / 146096)) / 365);
  const ja = je - (365 * ae + Math.floor(ae / 4) - Math.floor(ae / 100));
  const mp = Math.floor((5 * ja + 2) / 153);
  const j = ja - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const a = ae + ere * 400 + (m <= 2 ? 1 : 0);
  return `${String(a).padStart(4, '0')}-${deux(m)}-${deux(j)}`;
}

/** Whole days from one ISO date to another (negative when the second comes first). */
export function ecartJours(de: string, a: string): number {
  return jourUtc(a) - jourUtc(de);
}
