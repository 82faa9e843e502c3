// @vitest-environment jsdom
// The announcement after a saved document: its parts, its 20-second timer, the students' warning,
// and opening the document.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { annoncerDocument, AVERTISSEMENT_ELEVES, DUREE_ANNONCE } from '../../coffre/annonce';

let appels: string[];
let ouvertureReussie: boolean;

beforeEach(() => {
  vi.useFakeTimers();
  appels = [];
  ouvertureReussie = true;
  vi.stubGlobal('fetch', async (url: string) => {
    appels.push(decodeURIComponent(url.split('/').pop()!));
    return ouvertureReussie
      ? new Response('null', { status: 200 })
      : new Response(JSON.stringify('ouverture impossible : aucune application'), { status: 500 });
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const annonce = () => document.querySelector<HTMLElement>('.annonce-export');
const bouton = (texte: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('.annonce-export button')].find((b) => b.textContent === texte);

describe('annoncerDocument', () => {
  it('shows the message, the hidden warning and the two buttons, at the end of the body', () => {
    document.body.append(document.createElement('main'));
    annoncerDocument('fiche <b>élève</b>.docx', false);
    const a = annonce()!;
    expect(document.body.lastElementChild).toBe(a);
    const [message, avertissement] = a.querySelectorAll('p');
    expect(message!.textContent).toBe('Document enregistré : fiche <b>élève</b>.docx');
    // Read out by the lasting polite region, its text set once it is there.
    const region = document.getElementById('rapport')!;
    expect([region.getAttribute('role'), region.getAttribute('aria-live'), region.textContent]).toEqual(['status', 'polite', '']);
    vi.advanceTimersByTime(40);
    expect(region.textContent).toBe('Document enregistré : fiche <b>élève</b>.docx');
    expect(a.querySelector('b')).toBeNull(); // a name is text, never markup
    expect(avertissement!.className).toBe('annonce-export-avertissement');
    expect(avertissement!.hidden).toBe(true);
    const boutons = [...a.querySelectorAll('.annonce-actions button')] as HTMLButtonElement[];
    expect(boutons.map((b) => [b.textContent, b.className, b.type])).toEqual([
      ['Fermer', 'btn ghost', 'button'],
      ['Ouvrir le document', 'btn primary', 'button'],
    ]);
  });

  it('closes by itself after 20 seconds, unless the document holds students’ data', () => {
    annoncerDocument('a.xlsx', false);
    vi.advanceTimersByTime(DUREE_ANNONCE - 1);
    expect(annonce()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(annonce()).toBeNull();

    annoncerDocument('notes.xlsx', true);
    const avertissement = annonce()!.querySelector<HTMLElement>('.annonce-export-avertissement')!;
    expect(avertissement.hidden).toBe(false);
    expect(avertissement.textContent).toBe(AVERTISSEMENT_ELEVES);
    vi.advanceTimersByTime(10 * DUREE_ANNONCE);
    expect(annonce()).not.toBeNull();
    bouton('Fermer')!.click();
    expect(annonce()).toBeNull();
  });

  it('one about students takes the focus; Escape or "Fermer" gives it back, a failed opening moves it to "Fermer"', async () => {
    const depart = document.createElement('button');
    document.body.append(depart);
    depart.focus();
    annoncerDocument('a.xlsx', false);
    expect(document.activeElement).toBe(depart); // a passing one leaves the focus where it is
    for (const fermer of [() => bouton('Fermer')!.click(), () => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))]) {
      annoncerDocument('notes.xlsx', true);
      expect(document.activeElement).toBe(bouton('Ouvrir le document'));
      fermer();
      expect(annonce()).toBeNull();
      expect(document.activeElement).toBe(depart);
    }
    ouvertureReussie = false;
    annoncerDocument('notes.xlsx', true);
    bouton('Ouvrir le document')!.click();
    await vi.waitFor(() => expect(bouton('Ouvrir le document')).toBeUndefined());
    expect(document.activeElement).toBe(bouton('Fermer'));
  });

  it('keeps one announcement at a time, and its timer does not close the next one', () => {
    annoncerDocument('premier.docx', false);
    vi.advanceTimersByTime(DUREE_ANNONCE / 2);
    annoncerDocument('second.docx', true);
    expect(document.querySelectorAll('.annonce-export')).toHaveLength(1);
    vi.advanceTimersByTime(DUREE_ANNONCE);
    expect(annonce()!.textContent).toContain('second.docx');
  });

  it('"Ouvrir le document" opens the last document and closes the announcement', async () => {
    annoncerDocument('fiche.odt', false);
    bouton('Ouvrir le document')!.click();
    await vi.waitFor(() => expect(annonce()).toBeNull());
    expect(appels).toEqual(['ouvrir_dernier_export']);
  });

  it('a failed opening keeps the announcement with its own message and no open button', async () => {
    ouvertureReussie = false;
    annoncerDocument('fiche.odt', false);
    bouton('Ouvrir le document')!.click();
    await vi.waitFor(() => expect(bouton('Ouvrir le document')).toBeUndefined());
    const echec = "Le document est bien enregistré (fiche.odt), mais aucun logiciel n'a pu l'ouvrir. Ouvrez-le depuis son dossier.";
    expect(annonce()!.querySelector('p')!.textContent).toBe(echec);
    vi.advanceTimersByTime(10 * DUREE_ANNONCE);
    expect(document.getElementById('rapport')!.textContent).toBe(echec);
    expect(annonce()).not.toBeNull();
    bouton('Fermer')!.click();
    expect(annonce()).toBeNull();
  });
});
