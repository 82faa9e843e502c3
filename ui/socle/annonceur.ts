// The page's one polite live region (#rapport), for both bundles: short reports ("toasts") shown
// 3.2 seconds at the bottom of the window, and the notices of a box already on the page (a saved
// document, a release, the retention reminder), read but not shown. Screen readers read the changes
// of a region already there: a text is set a moment after the region is emptied, so that the same
// words again are read again. A notice that comes while a report is pending or shown is read once
// the report has gone, so that neither silences the other. Each bundle carries its own copy of this
// module: what is pending is kept on the region itself.

export const ID_RAPPORT = 'rapport';
export const DUREE_RAPPORT = 3200;
/** Between emptying the region and giving it its text. */
const PAUSE = 40;

interface Etat {
  minuterie?: ReturnType<typeof setTimeout>;
  /** A report waits for its text or is shown. */
  rapport: boolean;
  /** Notices to read once the region is free, in order. */
  notices: string[];
}

// A registered symbol: the same for the two bundles' copies.
const ETAT = Symbol.for('annonceur.etat');
type Region = HTMLElement & { [ETAT]?: Etat };

/** The region, made once at the start of the body (out of the way of what is appended at its end). */
export function regionRapport(doc: Document = document): HTMLElement {
  let zone = doc.getElementById(ID_RAPPORT);
  if (!zone) {
    zone = doc.createElement('div');
    zone.id = ID_RAPPORT;
    zone.className = 'toast';
    zone.setAttribute('role', 'status');
    zone.setAttribute('aria-live', 'polite');
    zone.setAttribute('aria-atomic', 'true');
    doc.body.prepend(zone);
  }
  return zone;
}

function etatDe(zone: Region): Etat {
  return (zone[ETAT] ??= { rapport: false, notices: [] });
}

function lireNotices(zone: HTMLElement, etat: Etat): void {
  if (!etat.notices.length) return;
  clearTimeout(etat.minuterie);
  zone.textContent = '';
  etat.minuterie = setTimeout(() => {
    zone.textContent = etat.notices.join(' ');
    etat.notices = [];
  }, PAUSE);
}

/** A short report, shown 3.2 seconds; it takes the place of the one shown. */
export function rapporter(message: string, doc: Document = document): void {
  const zone = regionRapport(doc);
  const etat = etatDe(zone);
  clearTimeout(etat.minuterie);
  etat.rapport = true;
  zone.textContent = '';
  etat.minuterie = setTimeout(() => {
    zone.textContent = message;
    zone.classList.add('visible');
    etat.minuterie = setTimeout(() => {
      zone.classList.remove('visible');
      zone.textContent = '';
      etat.rapport = false;
      lireNotices(zone, etat);
    }, DUREE_RAPPORT);
  }, PAUSE);
}

/** The notice of a box on the page: read, not shown; after the report pending or shown, if any. */
export function annoncer(texte: string, doc: Document = document): void {
  const zone = regionRapport(doc);
  const etat = etatDe(zone);
  etat.notices.push(texte);
  if (!etat.rapport) lireNotices(zone, etat);
}
