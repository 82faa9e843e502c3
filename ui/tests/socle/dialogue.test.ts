// @vitest-environment jsdom
// The shared modal dialog: its structure, Escape, the focus going in and coming back.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { html } from 'lit-html';
import { ouvrirDialogue, retirerNotice } from '../../socle/dialogue';

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const echap = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
const tab = (shiftKey = false) =>
  document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true }));

function boutonDeDepart(): HTMLButtonElement {
  const b = document.createElement('button');
  b.textContent = 'Mon compte…';
  document.body.append(b);
  b.focus();
  return b;
}

describe('ouvrirDialogue', () => {
  it('builds a backdrop holding a modal box titled by its first child, the title as text', () => {
    const d = ouvrirDialogue('Titre <i>x</i>', html`<p class="echange-erreur" hidden></p>`);
    const fond = document.body.lastElementChild as HTMLElement;
    expect(fond.className).toBe('echange-fond');
    expect(fond.children).toHaveLength(1);
    const boite = fond.firstElementChild as HTMLElement;
    expect(boite).toBe(d.boite);
    expect(boite.className).toBe('echange-boite');
    expect(boite.getAttribute('role')).toBe('dialog');
    expect(boite.getAttribute('aria-modal')).toBe('true');
    const titre = boite.firstElementChild as HTMLElement;
    expect(titre.tagName).toBe('H2');
    expect(titre.textContent).toBe('Titre <i>x</i>');
    expect(boite.querySelector('i')).toBeNull();
    expect(boite.getAttribute('aria-labelledby')).toBe(titre.id);
  });

  it('moves the focus to its first field (else its first control) and gives it back on closing', () => {
    const depart = boutonDeDepart();
    const d = ouvrirDialogue('T', html`<button type="button">Fermer</button><input name="a" />`);
    expect(document.activeElement).toBe(d.boite.querySelector('input'));
    d.fermer();
    expect(document.activeElement).toBe(depart);
    const sansChamp = ouvrirDialogue('T', html`<p>Texte</p><button type="button">Fermer</button>`);
    expect(document.activeElement).toBe(sansChamp.boite.querySelector('button'));
    sansChamp.fermer();
  });

  it('gives the focus, when its opener is gone, to the dialog below it or else to the heading of the view shown', () => {
    document.body.innerHTML = `<main><section hidden><h2 tabindex="-1" data-repli-focus>Cachée</h2></section>
      <section><h2 tabindex="-1" data-repli-focus id="titre-vue">Vue</h2></section></main>`;
    const dessous = ouvrirDialogue('Dessous', html`<button type="button">Ouvrir</button><button type="button">Fermer</button>`);
    const ouvreur = dessous.boite.querySelector('button')!;
    const dessus = ouvrirDialogue('Dessus', html`<button type="button">OK</button>`);
    ouvreur.remove();
    dessus.fermer();
    expect(document.activeElement?.textContent).toBe('Fermer');
    dessous.fermer();
    expect(document.activeElement?.id).toBe('titre-vue');
    // Opened from nowhere (the button of a notice that removed itself): the heading too.
    document.body.focus();
    ouvrirDialogue('T', html`<button type="button">OK</button>`).fermer();
    expect(document.activeElement?.id).toBe('titre-vue');
  });

  it('removes a notice, its focus going to the heading of the view; a notice without the focus leaves it be', () => {
    document.body.innerHTML = `<main><h2 tabindex="-1" data-repli-focus id="titre-vue">Vue</h2></main>
      <div class="notice"><button type="button">Plus tard</button></div><div class="autre"></div><input id="champ" />`;
    document.querySelector<HTMLElement>('.notice button')!.focus();
    retirerNotice(document.querySelector<HTMLElement>('.notice')!);
    expect([document.querySelector('.notice'), document.activeElement?.id]).toEqual([null, 'titre-vue']);
    document.getElementById('champ')!.focus();
    retirerNotice(document.querySelector<HTMLElement>('.autre')!);
    expect(document.activeElement?.id).toBe('champ');
  });

  it('focuses the box itself when it holds no control', () => {
    const d = ouvrirDialogue('T', html`<p>Texte</p>`);
    expect(document.activeElement).toBe(d.boite);
  });

  it('closes on Escape: backdrop removed, callback run once, key listener removed', () => {
    const depart = boutonDeDepart();
    const ajout = vi.spyOn(document, 'addEventListener');
    const retrait = vi.spyOn(document, 'removeEventListener');
    const surFermeture = vi.fn();
    const d = ouvrirDialogue('T', html`<button type="button">OK</button>`, surFermeture);
    const [type, ecouteur, capture] = ajout.mock.calls.find(([t]) => t === 'keydown')!;
    echap();
    expect(d.ferme).toBe(true);
    expect(document.querySelector('.echange-fond')).toBeNull();
    expect(document.activeElement).toBe(depart);
    expect(retrait).toHaveBeenCalledWith(type, ecouteur, capture);
    echap();
    d.fermer();
    expect(surFermeture).toHaveBeenCalledTimes(1);
  });

  it('keeps Tab inside the box, both ways', () => {
    const d = ouvrirDialogue('T', html`<button type="button">Un</button><button type="button" disabled>Inactif</button><button type="button">Deux</button>`);
    const [un, , deux] = d.boite.querySelectorAll('button');
    expect(document.activeElement).toBe(un);
    tab(true);
    expect(document.activeElement).toBe(deux);
    tab();
    expect(document.activeElement).toBe(un);
  });

  it('Escape closes only the dialog on top', () => {
    const dessous = ouvrirDialogue('Échanger', html`<button type="button">A</button>`);
    const dessus = ouvrirDialogue("Changer d'ordinateur", html`<button type="button">B</button>`);
    echap();
    expect(dessus.ferme).toBe(true);
    expect(dessous.ferme).toBe(false);
    echap();
    expect(dessous.ferme).toBe(true);
  });
});
