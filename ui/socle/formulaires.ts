// What the forms of the vault, exchange and rights screens share: an error tied to the fields it
// is about, and the busy state while a command runs (a password check takes a second or two).

let compteur = 0;

/** An id unique in the page, for the links between a field and its error line. */
export function identifiant(prefixe: string): string {
  compteur += 1;
  return `${prefixe}-${compteur}`;
}

function decrire(element: Element, id: string, oui: boolean): void {
  const ids = (element.getAttribute('aria-describedby') ?? '').split(/\s+/).filter((i) => i && i !== id);
  if (oui) ids.push(id);
  if (ids.length) element.setAttribute('aria-describedby', ids.join(' '));
  else element.removeAttribute('aria-describedby');
}

/**
 * Marks the fields named in `noms` as invalid and described by the error `ligne` (which must have
 * an id), and unmarks every other field of the form; the first marked field takes the focus, its
 * text selected when `selectionner` is set (typing then replaces it).
 */
export function signalerChamps(formulaire: HTMLFormElement, ligne: HTMLElement, noms: readonly string[], selectionner = false): void {
  for (const element of formulaire.querySelectorAll<HTMLInputElement>('input')) {
    const concerne = noms.includes(element.name);
    if (concerne) element.setAttribute('aria-invalid', 'true');
    else element.removeAttribute('aria-invalid');
    decrire(element, ligne.id, concerne);
  }
  const premier = noms[0] === undefined ? null : formulaire.elements.namedItem(noms[0]);
  if (premier instanceof HTMLInputElement) {
    premier.focus();
    if (selectionner) premier.select();
  }
}

/**
 * The form is busy while a command runs: `aria-busy`, the button disabled and labelled with what
 * is happening. Returns the function that puts everything back.
 */
export function occuper(formulaire: HTMLFormElement, bouton: HTMLButtonElement, libelle: string): () => void {
  const libelleInitial = bouton.textContent;
  bouton.disabled = true;
  bouton.textContent = libelle;
  formulaire.setAttribute('aria-busy', 'true');
  return () => {
    formulaire.removeAttribute('aria-busy');
    bouton.textContent = libelleInitial;
    bouton.disabled = false;
  };
}
