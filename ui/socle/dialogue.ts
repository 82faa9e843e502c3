// The shared modal dialog: a backdrop holding a box with its title; Escape closes it, focus moves
// into it and returns where it was on closing.
import { html, render, type TemplateResult } from 'lit-html';

export interface Dialogue {
  boite: HTMLDivElement;
  fermer(): void;
  readonly ferme: boolean;
}

const SELECTEUR_FOCALISABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

/**
 * Where the focus goes when the control that had it is gone: into the top dialog still open, else
 * to the heading of the view shown (the element marked as the focus's fall-back).
 */
export function focaliserRepli(): void {
  const boites = document.querySelectorAll<HTMLElement>('.echange-boite');
  const haut = boites[boites.length - 1];
  if (haut) {
    (haut.querySelector<HTMLElement>(SELECTEUR_FOCALISABLE) ?? haut).focus();
    return;
  }
  const titres = [...document.querySelectorAll<HTMLElement>('main [data-repli-focus]')];
  titres.find((t) => !t.closest('[hidden]'))?.focus();
}

/** Removes a notice (a box of the page, not a dialog); the focus it held goes to the fall-back. */
export function retirerNotice(notice: HTMLElement): void {
  const avaitFocus = notice.contains(document.activeElement);
  notice.remove();
  if (avaitFocus) focaliserRepli();
}

export function ouvrirDialogue(titre: string, contenu: TemplateResult, surFermeture?: () => void): Dialogue {
  const precedent = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
  const fond = document.createElement('div');
  fond.className = 'echange-fond';
  const boite = document.createElement('div');
  boite.className = 'echange-boite';
  boite.setAttribute('role', 'dialog');
  boite.setAttribute('aria-modal', 'true');
  const idTitre = `dialogue-${Math.random().toString(36).slice(2)}`;
  boite.setAttribute('aria-labelledby', idTitre);
  fond.append(boite);
  render(html`<h2 id=${idTitre}>${titre}</h2>${contenu}`, boite);

  let ferme = false;
  const touche = (e: KeyboardEvent) => {
    // With dialogs stacked (one opened from another), only the top one answers the keys.
    const fonds = document.querySelectorAll('.echange-fond');
    if (fonds[fonds.length - 1] !== fond) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      dialogue.fermer();
    } else if (e.key === 'Tab') {
      // Keep the focus inside the box while it is open.
      const elements = [...boite.querySelectorAll<HTMLElement>(SELECTEUR_FOCALISABLE)];
      if (!elements.length) return;
      const premier = elements[0]!;
      const dernier = elements[elements.length - 1]!;
      if (e.shiftKey && document.activeElement === premier) {
        e.preventDefault();
        dernier.focus();
      } else if (!e.shiftKey && document.activeElement === dernier) {
        e.preventDefault();
        premier.focus();
      }
    }
  };
  const dialogue: Dialogue = {
    boite,
    get ferme() {
      return ferme;
    },
    fermer() {
      if (ferme) return;
      ferme = true;
      document.removeEventListener('keydown', touche, true);
      fond.remove();
      // The opener may be gone (a notice removed by its own button): the fall-back then.
      if (precedent?.isConnected) precedent.focus();
      else focaliserRepli();
      surFermeture?.();
    },
  };
  document.addEventListener('keydown', touche, true);
  document.body.append(fond);
  // The first field when there is one (a list of selectors would match in page order), else any control.
  const cible =
    boite.querySelector<HTMLElement>('input:not([disabled])') ?? boite.querySelector<HTMLElement>(SELECTEUR_FOCALISABLE);
  if (!cible) boite.tabIndex = -1;
  (cible ?? boite).focus();
  return dialogue;
}
