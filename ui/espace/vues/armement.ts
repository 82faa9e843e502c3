// Destructive buttons work in two clicks: the first arms the button (it reads "Confirmer", in the
// danger style, and its accessible name says what it will delete), the second acts. One button is
// armed at a time; changing tab or pane disarms it. The sheet editor's confirmations also lapse
// after six seconds, as the list's do (`armList`); what an action will cause is shown and announced
// while its button is armed.
import { html, nothing, type TemplateResult } from 'lit-html';
import { armer } from '../modele/interface';
import { armList, DELAI_ARMEMENT, estArme } from '../modele/suivi';
import type { Contexte } from './contexte';

export interface BoutonArme {
  /** Identifies the button among all those of the view (kind and record id). */
  cle: string;
  /** Its label before arming: "Supprimer", "Retirer"… */
  texte: string;
  /** What it acts on, to complete its name: "l'enseignant « Ana Lopez »". */
  quoi: string;
  agir: () => void;
  /** Its names before and once armed, when the default ones ("Supprimer " + quoi, "Confirmer : supprimer " + quoi) do not read well. */
  nom?: string;
  confirmation?: string;
  /** Its style before arming (a discreet button by default). */
  classe?: string;
  /** What the action will cause (counts, what follows), shown beside the armed button and announced as it arms. */
  avertissement?: () => string;
  /** The arming lapses after six seconds. */
  delai?: boolean;
}

/** Whether the button of that key is armed now (a lapsing one only within its six seconds). */
export function estArmeUi(c: Contexte, cle: string, delai = false): boolean {
  return delai ? estArme(c.ui, cle) : c.ui.arme === cle;
}

const lapses = new WeakMap<Contexte, ReturnType<typeof setTimeout>>();

/**
 * A click on a control that acts in two clicks within six seconds: true when it acts; otherwise
 * it is now armed, the view repainted, and repainted again once the arming has lapsed.
 */
export function armerAvecDelai(c: Contexte, cle: string): boolean {
  clearTimeout(lapses.get(c));
  if (armList(c.ui, cle)) return true;
  lapses.set(c, setTimeout(() => c.peindre(), DELAI_ARMEMENT));
  c.peindre();
  return false;
}

export function delBtn(c: Contexte, b: BoutonArme): TemplateResult {
  const arme = estArmeUi(c, b.cle, b.delai);
  const nom = arme ? (b.confirmation ?? `Confirmer : ${b.texte.toLowerCase()} ${b.quoi}`) : (b.nom ?? `${b.texte} ${b.quoi}`);
  const idNote = `arme-${b.cle}-note`;
  const note = arme && b.avertissement ? b.avertissement() : '';
  const clic = () => {
    if (b.delai ? armerAvecDelai(c, b.cle) : armDel(c, b.cle)) {
      b.agir();
      return;
    }
    if (b.avertissement) c.rapport(b.avertissement());
  };
  return html`<button type="button" class=${arme ? 'btn danger arme' : (b.classe ?? 'btn ghost')} id=${`arme-${b.cle}`}
    aria-label=${nom} title=${nom} aria-describedby=${note ? idNote : nothing} @click=${clic}>${arme ? 'Confirmer' : b.texte}</button>${note
      ? html`<span class="note-armee" id=${idNote}>${note}</span>`
      : nothing}`;
}

/** A click on an armed-deletion button: true when it acts; otherwise the button is now armed and repainted. */
export function armDel(c: Contexte, cle: string): boolean {
  if (armer(c.ui, cle)) return true;
  c.peindre();
  return false;
}
