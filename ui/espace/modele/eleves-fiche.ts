// Who the students of a sheet are: the students of its promotions (`promoElevesOf`), else the lines
// of its free list, narrowed to the chosen ones (`studentsOf`); and the choice of students at step 1.
import { migPromoCohorte } from './promotions';
import type { Donnees, Eleve, Espace, Fiche, Promotion } from './types';
import { lignes, objets, texte, textes } from './valeurs';

export interface EleveDePromo { eleve: Eleve; promo: Promotion }

function nomsDe(f: Pick<Fiche, 'classes' | 'classe'>): string[] {
  const noms = textes(f.classes).map((c) => c.trim()).filter(Boolean);
  return noms.length ? noms : texte(f.classe).split(',').map((c) => c.trim()).filter(Boolean);
}

/**
 * The promotions a sheet names (`classes`, else `classe` split on commas), each once, in that
 * order. Promotion names are not unique (a deleted mention's promotions take the active mention's
 * code): the sheet's own promotion (`promoId`) answers for the name it carries — for its first
 * name when it has been renamed since — so that another promotion of the same name never takes
 * its place; the other names go to the first promotion of that name. A sheet naming nothing
 * falls back on its own promotion.
 */
export function promosNommees(
  promos: readonly Promotion[], f: Pick<Fiche, 'classes' | 'classe' | 'promoId'>, noms: readonly string[] = nomsDe(f),
): Promotion[] {
  const propreId = texte(f.promoId);
  const propre = propreId ? promos.find((x) => x.id === propreId) : undefined;
  // The name that stands for the sheet's own promotion (none without `promoId`).
  const place = !propreId ? -1 : propre && noms.includes(propre.nom) ? noms.indexOf(propre.nom) : 0;
  const trouvees: Promotion[] = [];
  noms.forEach((nom, i) => {
    const p = i === place ? propre : promos.find((x) => x.nom === nom && x.id !== propreId);
    if (p && !trouvees.includes(p)) trouvees.push(p);
  });
  if (!noms.length && propre) trouvees.push(propre);
  return trouvees;
}

/**
 * The name under which a sheet knows its own promotion when that promotion no longer exists
 * (removed from "Promotions"): the sheet keeps its id and name, and finds it again once it is
 * put back. Empty otherwise.
 */
export function promotionDisparue(promos: readonly Promotion[], f: Pick<Fiche, 'classes' | 'classe' | 'promoId'>): string {
  const id = texte(f.promoId);
  if (!id || promos.some((p) => p.id === id)) return '';
  return nomsDe(f)[0] ?? '';
}

/** The sheet's promotions (`promosNommees`), named in `classes` only (its students are those of `classes`). */
export function promosDeFiche(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): Promotion[] {
  return promosNommees(E.promos, f, textes(f.classes).map((c) => c.trim()).filter(Boolean));
}

/** The students of the sheet's promotions (each promotion migrated first), each kept once by id, with his promotion. */
export function promoElevesOf(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): EleveDePromo[] {
  const d: Donnees = E.DATA;
  const vus = new Set<string>();
  const sortie: EleveDePromo[] = [];
  for (const p of promosDeFiche(E, f)) {
    migPromoCohorte(p, d);
    for (const eleve of objets<Eleve>(p.liste)) {
      const id = texte(eleve.id);
      if (!id || vus.has(id)) continue;
      vus.add(id);
      sortie.push({ eleve, promo: p });
    }
  }
  return sortie;
}

/** The students of the whole promotion(s), or of the free list ("libre" + line index), before any choice. */
export function tousLesEleves(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): { id: string; nom: string }[] {
  const parPromo = promoElevesOf(E, f).map(({ eleve }) => ({ id: texte(eleve.id), nom: texte(eleve.nom) }));
  if (parPromo.length) return parPromo;
  return lignes(f.eleves).map((nom, i) => ({ id: `libre${i}`, nom }));
}

/** The students evaluated: all of them, or those of `eleveIds` (all again when none of those is left). */
export function studentsOf(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): { id: string; nom: string }[] {
  const tous = tousLesEleves(E, f);
  const ids = new Set(textes(f.eleveIds));
  if (!ids.size) return tous;
  const choisis = tous.filter((e) => ids.has(e.id));
  return choisis.length ? choisis : tous;
}

/** Drops from `eleveIds` the students no longer among the sheet's promotions. True when anything was dropped. */
export function nettoyerEleveIds(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): boolean {
  const presents = new Set(promoElevesOf(E, f).map(({ eleve }) => texte(eleve.id)));
  const liste = Array.isArray(f.eleveIds);
  const avant = textes(f.eleveIds);
  f.eleveIds = avant.filter((id) => presents.has(id));
  return !liste || f.eleveIds.length !== avant.length;
}

/** A student chip: ticked students are the only ones evaluated. */
export function toggleEleve(f: Fiche, id: string): void {
  const ids = textes(f.eleveIds);
  f.eleveIds = ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id];
}

/** "Toute la promotion". */
export function toutePromotion(f: Fiche): void {
  f.eleveIds = [];
}

const s = (n: number) => (n > 1 ? 's' : '');

/** The hint of the students' group. */
export function aideEleves(E: Pick<Espace, 'DATA' | 'promos'>, f: Fiche): string {
  const tous = promoElevesOf(E, f).length;
  if (!promosDeFiche(E, f).length) return 'Choisis d\'abord une promotion.';
  const n = textes(f.eleveIds).length;
  if (!n) return `Toute la promotion — ${tous} élève${s(tous)}.`;
  return `${n} élève${s(n)} sur ${tous} : seuls ${n > 1 ? 'eux sont notés' : 'lui est noté'} à l'étape 4 et exporté${s(n)}.`;
}
