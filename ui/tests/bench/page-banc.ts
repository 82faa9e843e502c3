// What the chromium bench pages share: a fresh host in the page, the floor of bare text items, the
// synchronous measures and the median.

const app = (): HTMLElement => document.getElementById('app')!;

/** A fresh element in the page, the previous one removed. */
export function neuf(): HTMLElement {
  const hote = document.createElement('div');
  hote.className = 'vue';
  app().replaceChildren(hote);
  return hote;
}

/** The floor: the same texts as bare list items, without buttons, styles or listeners; laid out. */
export function plancherListe(textes: string[]): number {
  const hote = neuf();
  const liste = document.createElement('ul');
  for (const t of textes) {
    const li = document.createElement('li');
    li.textContent = t;
    liste.append(li);
  }
  hote.append(liste);
  return hote.offsetHeight;
}

export function chrono(f: () => unknown): number {
  const t0 = performance.now();
  f();
  return performance.now() - t0;
}

/** The same, once what the previous measure left in the page is removed and laid out. */
export function chronoPageVide(f: () => unknown): number {
  app().replaceChildren();
  void app().offsetHeight;
  return chrono(f);
}

export const med = (l: number[]): number => [...l].sort((a, b) => a - b)[Math.floor(l.length / 2)]!;
