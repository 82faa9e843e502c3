// The real example against the students' data rights: its removal after loadings with the teacher's
// work in between, and one student's export and erasure in a workspace filled by the example.
import { describe, expect, it } from 'vitest';
import { persistData } from '../../espace/modele/espace';
import { loadDemo } from '../../espace/modele/exemple/chargement';
import { CLE_EXEMPLE } from '../../socle/cles';
import type { Espace, Fiche, Promotion } from '../../espace/modele/types';
import { effacerEleve, extraireDonneesEleve, listerEleves } from '../../droits/donnees-eleve';
import { normaliserComparaison } from '../../socle/noms';
import { lireInstantane, retirerExemple } from '../../exemple/retrait-exemple';
import type { Entrees } from '../../socle/magasin';
import { espace, lire, type MagasinEssai } from './outils';

const AUJOURDHUI = '2026-12-16';
const entrees = (m: MagasinEssai): Entrees => Object.fromEntries(m.entrees);
const espaceDe = (e: Entrees) => espace(e);

function monEspace(): { E: Espace; m: MagasinEssai } {
  const { E, m } = espace({
    'dnmade.promos': [{ id: 'pm', diplomeId: 'd0', debut: 2025, nom: 'DN-2025-2028', liste: [{ id: 'sM1', nom: 'Agnès Réelle' }], eleves: 'Agnès Réelle' }],
    'dnmade.fiches': [{ id: 't0', titre: 'Ma première', classes: [], eleves: 'Lou Vrai', res: { libre0: { n: { 'one:C1': 1 } } } }],
  });
  persistData(E);
  return { E, m };
}

describe('removing the real example', () => {
  it('loaded twice with nothing done between: back to the state before the first loading', () => {
    const { E, m } = monEspace();
    const avant = entrees(m);
    loadDemo(E, AUJOURDHUI);
    loadDemo(E, AUJOURDHUI);
    const { entrees: apres, bilan } = retirerExemple(entrees(m), lireInstantane(entrees(m))!);
    expect(bilan.evaluationsRetirees).toBe(lire(m, 'dnmade.fiches').length - 1);
    expect(bilan.promotionsGardees).toBe(0);
    expect(apres).toEqual(avant);
  });

  it('load, create a sheet on an example promotion and a promotion, load again, remove: the teacher’s work survives', () => {
    const { E, m } = monEspace();
    loadDemo(E, AUJOURDHUI);
    const promoEx = (lire(m, 'dnmade.promos') as Promotion[]).find((p) => p.id !== 'pm')!;
    const mienne = { id: 't1', titre: 'Mon workshop', promoId: promoEx.id, classes: [promoEx.nom], classe: promoEx.nom, res: {} } as unknown as Fiche;
    E.fiches.unshift(mienne);
    E.LS.set('dnmade.fiches', E.fiches);
    E.promos.push({ id: 'pn', diplomeId: E.DATA.activeDiplome, debut: 2026, nom: 'X', liste: [], eleves: '' } as unknown as Promotion);
    E.LS.set('dnmade.promos', E.promos);
    loadDemo(E, AUJOURDHUI);

    const { entrees: apres, bilan } = retirerExemple(entrees(m), lireInstantane(entrees(m))!);
    const fiches = JSON.parse(apres['dnmade.fiches']!) as Fiche[];
    expect(fiches.map((f) => f.id).sort()).toEqual(['t0', 't1']);
    expect(fiches.find((f) => f.id === 't1')!.titre).toBe('Mon workshop');
    const promos = JSON.parse(apres['dnmade.promos']!) as Promotion[];
    expect(promos.map((p) => p.id)).toEqual(['pm', promoEx.id, 'pn']);
    expect(bilan).toMatchObject({ promotionsGardees: 1, referentielGarde: true });
    // The kept promotion's diploma is still there: the workspace record stays as the example left it.
    expect(apres['dnmade.data']).toBe(m.entrees.get('dnmade.data'));
    expect(apres).not.toHaveProperty(CLE_EXEMPLE);
    // The workspace loads from what is left, with the teacher's sheets.
    const { E: E2 } = espaceDe(apres);
    expect(E2.fiches.map((f) => f.id).sort()).toEqual(['t0', 't1']);
    expect(E2.promos.find((p) => p.id === promoEx.id)!.diplomeId).toBe(promoEx.diplomeId);
  });
});

describe('one student of the example, also in a hand-typed list under the same name', () => {
  function prepare() {
    const { E, m } = monEspace();
    loadDemo(E, AUJOURDHUI);
    // A student of the worked year-2 promotion: in the first and third sheets and in the draft.
    const f1 = E.fiches[0]!;
    const promo = E.promos.find((p) => p.id === f1.promoId)!;
    const eleve = promo.liste.find((s) => E.fiches.filter((f) => f.res[s.id]).length >= 2 && E.F.res[s.id])!;
    // A namesake in a hand-typed list, between two other students.
    E.fiches.push({ ...structuredClone(E.fiches.find((f) => f.id === 't0')!), id: 't2', titre: 'Atelier ouvert',
      eleves: `Lou Vrai\n${eleve.nom.toUpperCase()}\nNoa Autre`, res: { libre0: { n: { x: 0 } }, libre1: { n: { x: 1 }, appr: 'Homonyme' }, libre2: { n: { x: 2 } } } } as Fiche);
    E.LS.set('dnmade.fiches', E.fiches);
    return { m, eleve, promo };
  }

  it('exports exactly her results, then erasing leaves her name and id only in free texts', () => {
    const { m, eleve, promo } = prepare();
    const e = entrees(m);
    const entree = listerEleves(e).find((x) => x.cle === eleve.id)!;
    expect(entree.promotions).toEqual([promo.nom]);
    const fichier = extraireDonneesEleve(e, entree, AUJOURDHUI);
    const attendu = (lire(m, 'dnmade.fiches') as Fiche[]).filter((f) => f.res[eleve.id]).map((f) => f.res[eleve.id]);
    expect(attendu.length).toBeGreaterThanOrEqual(2);
    expect(fichier.evaluations.map((x) => x.resultats)).toEqual(attendu);
    expect(JSON.stringify(fichier)).not.toContain('Homonyme');

    const { entrees: apres, bilan } = effacerEleve(e, entree);
    expect(bilan.listesSaisies).toBe(1);
    const cle = normaliserComparaison(eleve.nom);
    // Everything but free texts (instructions, appreciations, observations, titles), nested JSON opened.
    const structure: string[] = [];
    const parcourir = (v: unknown): void => {
      if (typeof v === 'string') {
        try {
          const j: unknown = JSON.parse(v);
          if (j !== null && typeof j === 'object') return parcourir(j);
        } catch {
          // text
        }
        structure.push(v);
      } else if (Array.isArray(v)) v.forEach(parcourir);
      else if (v !== null && typeof v === 'object') {
        for (const [k, x] of Object.entries(v)) {
          structure.push(k);
          if (!['consignes', 'appr', 'obs', 'titre'].includes(k)) parcourir(x);
        }
      }
    };
    parcourir(apres);
    expect(structure.filter((t) => t === eleve.id || normaliserComparaison(t).includes(cle))).toEqual([]);
    // The namesake's neighbours keep their own results.
    const t2 = (JSON.parse(apres['dnmade.fiches']!) as Fiche[]).find((f) => f.id === 't2')!;
    expect(t2.eleves).toBe('Lou Vrai\nNoa Autre');
    expect(t2.res).toEqual({ libre0: { n: { x: 0 } }, libre1: { n: { x: 2 } } });

    // Removing the example afterwards cannot bring her back.
    const retrait = retirerExemple(apres, lireInstantane(apres)!).entrees;
    expect(JSON.stringify(retrait)).not.toContain(eleve.id);
  });
});
