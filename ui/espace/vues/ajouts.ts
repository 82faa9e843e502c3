// The slots of the workspace's views where the additions' buttons stand (the bridge's extension
// points, socle/pont-types.ts): painted by the workspace among its own, each asked at every paint
// whether it shows.
import { html, nothing, type TemplateResult } from 'lit-html';
import type { ActionAjoutee, Emplacement } from '../../socle/pont-types';
import type { Contexte } from './contexte';

/** The buttons of a slot that show now. An addition whose question fails is left out, the paint goes on. */
export function actionsVisibles(c: Contexte, emplacement: Emplacement): ActionAjoutee[] {
  return (c.extensions?.actions(emplacement) ?? []).filter((a) => {
    try {
      return a.visible?.() ?? true;
    } catch {
      return false;
    }
  });
}

/** The buttons, as the workspace's own: their texts as text. */
export function boutonsAjoutes(actions: readonly ActionAjoutee[]): TemplateResult[] {
  return actions.map(
    (a) => html`<button type="button" id=${a.id ?? nothing} class=${a.classes ? `btn ${a.classes}` : 'btn'} @click=${() => a.agir()}>${a.texte}</button>`,
  );
}

/** A slot: the buttons registered for it that show now. */
export function emplacement(c: Contexte, nom: Emplacement): TemplateResult[] {
  return boutonsAjoutes(actionsVisibles(c, nom));
}
