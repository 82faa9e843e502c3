// Short reports ("toasts"): one polite live region, shown 3.2 seconds. The text is set a moment
// after the region is emptied, so that a report repeated word for word is announced again.
export const DUREE_RAPPORT = 3200;

export function creerRapport(zone: HTMLElement): (message: string) => void {
  let masquer: ReturnType<typeof setTimeout> | undefined;
  let afficher: ReturnType<typeof setTimeout> | undefined;
  return (message) => {
    clearTimeout(masquer);
    clearTimeout(afficher);
    zone.textContent = '';
    afficher = setTimeout(() => {
      zone.textContent = message;
      zone.classList.add('visible');
      masquer = setTimeout(() => {
        zone.classList.remove('visible');
        zone.textContent = '';
      }, DUREE_RAPPORT);
    }, 40);
  };
}
