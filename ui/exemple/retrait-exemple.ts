// Removing the example: its own sheets and promotions go, the other records it changed come back
// as they were, unless the teacher changed them since. No DOM here.
import type { Entrees } from '../socle/magasin';
import { estObjet, lireJson, type Objet } from '../socle/json-sur';
import { CLE_EXEMPLE, CLE_JOURNAL, CLES } from '../socle/cles';
import { ecrireJournal, lireJournal } from '../coffre/journal';
import {
  CLES_A_IDENTIFIANTS, idDe, memeEnregistrement, memeValeur, parId, tableau, type InstantaneExemple,
} from '../socle/instantane-exemple';

export { enregistrerChargement, entreesEspace, lireInstantane, type InstantaneExemple } from '../socle/instantane-exemple';

export interface BilanRetrait {
  evaluationsRetirees: number;
  promotionsRetirees: number;
  promotionsGardees: number;
  etablissementConserve: boolean;
  /** The workspace record stays as the example left it: evaluations kept rest on its framework. */
  referentielGarde: boolean;
}

/** The entries after removing the example, and what the removal does. */
export function retirerExemple(entrees: Entrees, instantane: InstantaneExemple): { entrees: Entrees; bilan: BilanRetrait } {
  const { avant, apres } = instantane;
  const nouvelles: Entrees = { ...entrees };
  delete nouvelles[CLE_EXEMPLE];
  const bilan: BilanRetrait = {
    evaluationsRetirees: 0,
    promotionsRetirees: 0,
    promotionsGardees: 0,
    etablissementConserve: false,
    referentielGarde: false,
  };

  // Sheets the example added: in `apres`, not in `avant`. Everything else stays as it is now.
  const fichesAvant = parId(tableau(avant[CLES.fiches]));
  const fichesExemple = new Set([...parId(tableau(apres[CLES.fiches])).keys()].filter((id) => !fichesAvant.has(id)));
  const retirees = new Set<string>();
  const fiches = tableau(nouvelles[CLES.fiches]);
  let restantes: Objet[] = [];
  if (fiches && nouvelles[CLES.fiches] !== undefined) {
    const gardees = fiches.filter((f) => {
      const id = idDe(f);
      if (id === null || !fichesExemple.has(id)) return true;
      retirees.add(id);
      return false;
    });
    bilan.evaluationsRetirees = fiches.length - gardees.length;
    if (bilan.evaluationsRetirees) nouvelles[CLES.fiches] = JSON.stringify(gardees);
    restantes = gardees.filter(estObjet);
  }
  // Sheets made since the example (neither before it nor its own) rest on its framework.
  const creeesDepuis = restantes.some((f) => {
    const id = idDe(f);
    return id !== null && !fichesAvant.has(id) && !fichesExemple.has(id);
  });

  // Every other entry the example changed: restored unless changed again since. Done before the
  // promotions so that the sheet being edited, as it will stay, counts among the remaining ones.
  const cles = new Set([...Object.keys(avant), ...Object.keys(apres)]);
  const aRestaurer: [string, string | undefined][] = [];
  for (const cle of cles) {
    if (CLES_A_IDENTIFIANTS.includes(cle) || memeValeur(avant[cle], apres[cle])) continue;
    if (!memeValeur(nouvelles[cle], apres[cle])) bilan.etablissementConserve = true;
    else aRestaurer.push([cle, avant[cle]]);
  }

  const promos = tableau(nouvelles[CLES.promos]);
  if (promos && nouvelles[CLES.promos] !== undefined) {
    const promosAvant = parId(tableau(avant[CLES.promos]));
    const promosApres = parId(tableau(apres[CLES.promos]));
    const brouillon = (() => {
      const restaure = aRestaurer.find(([cle]) => cle === CLES.draft);
      const texte = restaure ? restaure[1] : nouvelles[CLES.draft];
      const v = lireJson(texte);
      return estObjet(v) ? [v] : [];
    })();
    const rattachees = [...restantes, ...brouillon];
    const resultat: unknown[] = [];
    let change = false;
    for (const p of promos) {
      const id = idDe(p);
      if (id === null || !promosApres.has(id)) {
        resultat.push(p);
        continue;
      }
      if (!promosAvant.has(id)) {
        const nom = (p as Objet).nom;
        const utilisee = rattachees.some(
          (f) => f.promoId === id || (typeof nom === 'string' && Array.isArray(f.classes) && f.classes.includes(nom)),
        );
        if (utilisee) {
          bilan.promotionsGardees++;
          resultat.push(p);
        } else {
          bilan.promotionsRetirees++;
          change = true;
        }
        continue;
      }
      if (memeEnregistrement(p, promosApres.get(id))) {
        resultat.push(promosAvant.get(id));
        change = true;
      } else resultat.push(p);
    }
    if (change) nouvelles[CLES.promos] = JSON.stringify(resultat);
  }

  // Kept example promotions and sheets made since belong to the example's diplomas and framework.
  const garderDonnees = bilan.promotionsGardees > 0 || creeesDepuis;
  for (const [cle, valeur] of aRestaurer) {
    if (cle === CLES.data && garderDonnees) {
      bilan.referentielGarde = true;
      continue;
    }
    if (valeur === undefined) delete nouvelles[cle];
    else nouvelles[cle] = valeur;
  }

  if (retirees.size && nouvelles[CLE_JOURNAL] !== undefined) {
    const journal = lireJournal(nouvelles[CLE_JOURNAL]);
    let change = false;
    for (const id of retirees) change = journal.delete(id) || change;
    if (change) nouvelles[CLE_JOURNAL] = ecrireJournal(journal);
  }
  return { entrees: nouvelles, bilan };
}
