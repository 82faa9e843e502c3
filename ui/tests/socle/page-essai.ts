// What tests of dialogs and screens share: a page built from elements (never from markup text),
// and reading the top dialog's paragraphs and buttons as a teacher sees them.

/** Empties the page, then puts in it an element of each tag given ("main#app", "header.bar"). */
export function pageEssai(...balises: string[]): void {
  document.body.replaceChildren(...balises.map((b) => {
    const [, tag, sorte, nom] = /^([a-z]+)(?:([#.])([\w-]+))?$/.exec(b)!;
    const el = document.createElement(tag!);
    if (sorte === '#') el.id = nom!;
    else if (sorte === '.') el.className = nom!;
    return el;
  }));
}

/** The top dialog's box. */
export const boite = () => [...document.querySelectorAll<HTMLElement>('.echange-boite')].at(-1)!;
/** Its visible paragraphs, white space folded. */
export const paragraphes = (b = boite()) => [...b.querySelectorAll<HTMLElement>('p')].filter((p) => !p.hidden).map((p) => p.textContent!.replace(/\s+/g, ' ').trim());
/** Its button of that label. */
export const bouton = (texte: string, b: ParentNode = boite()) => [...b.querySelectorAll<HTMLButtonElement>('button')].find((x) => x.textContent!.trim() === texte)!;
