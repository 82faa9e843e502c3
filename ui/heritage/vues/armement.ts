// Destructive buttons work in two clicks: the first arms the button (it reads "Confirmer", in the
// danger style, and its accessible name says what it will delete), the second acts. One button is
// armed at a time; changing tab or pane disarms it.
import { html, type TemplateResult } from 'lit-html';
import { armer } from '../modele/interface';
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
}

export function delBtn(c: Contexte, b: BoutonArme): TemplateResult {
  const arme = c.ui.arme === b.cle;
  const nom = arme ? (b.confirmation ?? `Confirmer : ${b.texte.toLowerCase()} ${b.quoi}`) : (b.nom ?? `${b.texte} ${b.quoi}`);
  const clic = () => {
    if (armDel(c, b.cle)) b.agir();
  };
  return html`<button type="button" class=${arme ? 'btn danger arme' : (b.classe ?? 'btn ghost')} id=${`arme-${b.cle}`}
    aria-label=${nom} title=${nom} @click=${clic}>${arme ? 'Confirmer' : b.texte}</button>`;
}

/** A click on an armed-deletion button: true when it acts; otherwise the button is now armed and repainted. */
export function armDel(c: Contexte, cle: string): boolean {
  if (armer(c.ui, cle)) return true;
  c.peindre();
  return false;
}
