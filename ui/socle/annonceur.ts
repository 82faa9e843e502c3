// One polite live region for the notices of the newer layer that appear as boxes (the retention
// reminder): made once and kept, its text set a moment after being cleared. Screen readers read the
// changes of a region already there, not a region that arrives with its text.

export const ID_ANNONCES = 'annonces';

export function annoncer(texte: string): void {
  let zone = document.getElementById(ID_ANNONCES);
  if (!zone) {
    zone = document.createElement('div');
    zone.id = ID_ANNONCES;
    zone.className = 'invisible';
    zone.setAttribute('role', 'status');
    zone.setAttribute('aria-live', 'polite');
    zone.setAttribute('aria-atomic', 'true');
    document.body.prepend(zone); // out of the way of what is appended at the end
  }
  const region = zone;
  region.textContent = '';
  setTimeout(() => (region.textContent = texte), 40);
}
