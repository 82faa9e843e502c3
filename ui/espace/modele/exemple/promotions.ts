// The example's promotions: found again or created per mention and start year, their class lists
// re-synchronised with the example's names, or drawn for the extended example, the teacher's own
// students always kept.
import { newId, uid } from '../identifiants';
import { migPromoCohorte, syncListe } from '../promotions';
import type { Espace, Promotion } from '../types';
import { objets, texte } from '../valeurs';
import type { Generateur } from './generateurs';
import { eleveExemple, nomGenere, NOMS, PRENOMS } from './personnes';

/** The example's promotion of a mention and start year: reused when the example made it, else created. */
export function promoExemple(E: Pick<Espace, 'DATA' | 'promos'>, diplomeId: string, debut: number): Promotion {
  let p = E.promos.find((x) => x.demo === true && x.diplomeId === diplomeId && Number(x.debut) === debut);
  if (!p) {
    p = { id: uid(), diplomeId, debut, nom: '', liste: [], eleves: '', demo: true };
    E.promos.push(p);
  }
  return migPromoCohorte(p, E.DATA);
}

/** The example's class list on a promotion: its names re-synchronised, the teacher's own students kept after them. */
export function synchroniserExemple(p: Promotion, noms: readonly string[]): Promotion {
  const siens = objets<{ id: string; nom: string }>(p.liste).filter((e) => !eleveExemple(e.nom));
  syncListe(p, noms.join('\n'));
  if (siens.length) {
    p.liste.push(...siens);
    p.eleves = p.liste.map((e) => texte(e.nom)).join('\n');
  }
  return p;
}

/**
 * The extended example's students: drawn when the promotion has none (12 to 16 of them), or only
 * drawn names (as many, drawn again); a promotion holding another name is left as it is.
 */
export function tirerEleves(p: Promotion, g: Generateur): void {
  const liste = objets<{ id: string; nom: string }>(p.liste);
  if (!liste.length || liste.every((e) => nomGenere(texte(e.nom)))) {
    const combien = liste.length || 12 + Math.floor(g.draw() * 5);
    const tires: string[] = [];
    while (tires.length < combien) {
      const nom = `${g.pick(PRENOMS)} ${g.pick(NOMS)}`;
      if (!tires.includes(nom)) tires.push(nom);
    }
    if (liste.length) liste.forEach((e, i) => (e.nom = tires[i]!));
    else p.liste = tires.map((nom) => ({ id: newId('s'), nom }));
    p.eleves = objets<{ nom: string }>(p.liste).map((e) => e.nom).join('\n');
  }
}
