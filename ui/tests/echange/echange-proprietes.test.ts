// Properties of the exchange over generated inputs: fingerprints ignore member order, reading
// never throws and always yields the documented shapes, and a received file of any shape goes
// through comparison, preview and application without throwing or touching its inputs.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { empreinte } from '../../coffre/catalogue';
import { lireFichierEchange, type FichierEchange } from '../../echange/fichier-echange';
import { apercuDonneesEleves } from '../../echange/fusion-eleves';
import { comparerReferentiels, referentielsArrivants } from '../../echange/fusion-referentiels';
import { appliquerReception, choixInitiaux, comparerEvaluations } from '../../echange/reception';
import { catalogueDe, donnees, entreesDe } from './echange-atelier';

/** The same JSON value with every object's members in reverse order. */
function inverser(v: unknown): unknown {
  if (Array.isArray(v)) return v.map(inverser);
  if (v !== null && typeof v === 'object') return Object.fromEntries(Object.entries(v).reverse().map(([k, x]) => [k, inverser(x)]));
  return v;
}

const ids = fc.constantFrom('a', 'b', 'f1', 'p1', 's1', 's2', 'libre0', '__proto__', 'constructor', '');
const feuille = fc.oneof(fc.string({ maxLength: 6 }), fc.integer(), fc.boolean(), fc.constant(null), ids);
const valeur = fc.letrec((tie) => ({
  v: fc.oneof({ depthSize: 'small' }, feuille, fc.array(tie('v'), { maxLength: 3 }), fc.dictionary(fc.oneof(ids, fc.string({ maxLength: 4 })), tie('v'), { maxKeys: 4 })),
})).v;
// Mostly the expected shape, sometimes anything at all.
const peutEtre = <T>(a: fc.Arbitrary<T>) => fc.oneof({ arbitrary: a, weight: 5 }, { arbitrary: valeur, weight: 1 });
const idNonVide = fc.constantFrom('u1', 'e1', 'c1', 'x', '__proto__');
const element = fc.record({ id: idNonVide, nom: fc.constantFrom('A', 'B'), code: fc.constantFrom('C1', 'C2'), libelle: fc.string({ maxLength: 3 }), ueId: ids, ecs: fc.array(fc.record({ id: ids }), { maxLength: 2 }) }, { requiredKeys: ['id'] });
const quatre = fc.record({ ues: fc.array(element, { maxLength: 2 }), ecs: fc.array(element, { maxLength: 2 }), blocs: fc.array(element, { maxLength: 2 }), competences: fc.array(element, { maxLength: 2 }) });
const promoId = fc.constantFrom('p1', 'pN', '');
const eleve = fc.record({ id: peutEtre(fc.constantFrom('s1', 'x1', 'x2', '__proto__', '')), nom: peutEtre(fc.constantFrom('Ana', 'ANA', 'Bob', '')) });
const fichierGenere = fc.record({
  format: fc.constant('zelmo-echange'),
  version: fc.constant(1),
  expediteur: peutEtre(fc.string()),
  evaluations: fc.array(
    fc.record({
      modele: peutEtre(fc.record({ id: peutEtre(ids), titre: peutEtre(fc.string({ maxLength: 5 })), res: valeur })),
      modifieLe: peutEtre(fc.constantFrom('2026-01-01T00:00:00.000Z', '')),
      base: peutEtre(fc.record({ diplome: fc.constantFrom('DN MADE', 'BTS'), mention: fc.constantFrom('Objet', ''), empreinte: fc.string(), dateVersion: fc.constant('') })),
      donneesEleves: peutEtre(
        fc.record({ promotionId: peutEtre(promoId), champs: peutEtre(fc.record({ res: peutEtre(fc.dictionary(ids, fc.oneof(valeur, fc.record({ n: fc.dictionary(ids, fc.integer()) })))), eleves: peutEtre(fc.string()), eleveIds: peutEtre(fc.array(ids)), restit: valeur })) }),
      ),
    }),
    { maxLength: 4 },
  ),
  referentiels: peutEtre(fc.array(fc.record({ diplome: fc.constantFrom('DN MADE', 'BTS'), mention: fc.constantFrom('Objet', 'Textile'), empreinte: fc.string(), dateVersion: fc.constant(''), structure: peutEtre(quatre), dictionnaire: peutEtre(quatre), contenuLisible: valeur }), { maxLength: 2 })),
  promotions: peutEtre(fc.array(fc.record({ id: peutEtre(fc.constantFrom('p1', 'pN')), nom: peutEtre(fc.constantFrom('P', 'Q')), diplome: fc.constantFrom('DN MADE'), mention: fc.constantFrom('Objet', 'Textile'), debut: valeur, eleves: peutEtre(fc.array(eleve, { minLength: 1, maxLength: 3 })) }), { minLength: 1, maxLength: 2 })),
});

describe('exchange properties', () => {
  it('a fingerprint does not depend on member order', async () => {
    await fc.assert(fc.asyncProperty(valeur, async (v) => {
      expect(await empreinte(inverser(v))).toBe(await empreinte(v));
    }), { numRuns: 200 });
  });

  it('reading any JSON text never throws, and yields a code or the documented shapes', () => {
    fc.assert(
      fc.property(fc.oneof(valeur, fichierGenere), fc.boolean(), (brut, protege) => {
        const lu = lireFichierEchange(JSON.stringify(brut) ?? '', protege);
        if (typeof lu === 'string') {
          expect(['illisible', 'format-inconnu', 'version-trop-recente']).toContain(lu);
          return;
        }
        for (const e of lu.evaluations) {
          expect(typeof e.modele.id === 'string' && e.modele.id !== '').toBe(true);
          expect(e.donneesEleves === null || (protege && typeof e.donneesEleves.promotionId === 'string')).toBe(true);
        }
        expect(new Set(lu.evaluations.map((e) => e.modele.id)).size).toBe(lu.evaluations.length);
        if (!protege) expect(lu.promotions).toEqual([]);
        expect(({} as Record<string, unknown>).pollue).toBeUndefined();
      }),
      { numRuns: 300 },
    );
  });

  it('any received file goes through comparison, preview and application, leaving its inputs alone', async () => {
    const entrees = entreesDe(donnees(), {
      'dnmade.fiches': [{ id: 'f1', titre: 'Locale', classes: ['P'], promoId: 'p1', res: { s1: { n: {} } } }],
      'dnmade.promos': [{ id: 'p1', nom: 'P', diplomeId: 'd1', debut: 2025, liste: [{ id: 's1', nom: 'Ana' }] }],
    });
    const catalogue = await catalogueDe(entrees);
    const avant = JSON.stringify(entrees);
    fc.assert(
      fc.property(fichierGenere, (brut) => {
        const fichier = lireFichierEchange(JSON.stringify(brut), true);
        if (typeof fichier === 'string') return;
        const copieFichier = JSON.stringify(fichier);
        const lignesEvaluations = comparerEvaluations(entrees, fichier as FichierEchange, catalogue);
        const lignesReferentiels = comparerReferentiels(fichier, catalogue);
        const apercu = apercuDonneesEleves(entrees, fichier, catalogue);
        const choix = choixInitiaux(lignesEvaluations, lignesReferentiels, apercu);
        // Everything ticked, results replaced: the widest application.
        const tout = { ...choix, acceptes: new Set(apercu.keys()), aRemplacer: new Set(apercu.keys()) };
        const apres = appliquerReception(entrees, fichier, catalogue, lignesEvaluations, lignesReferentiels, tout);
        for (const v of Object.values(apres)) expect(typeof v).toBe('string');
        expect(JSON.stringify(entrees)).toBe(avant);
        expect(JSON.stringify(fichier)).toBe(copieFichier);
        expect(({} as Record<string, unknown>).pollue).toBeUndefined();
      }),
      { numRuns: 300 },
    );
  });

  it("whichever frameworks are ticked, a new sheet's results are applied exactly when the preview calls them importable", async () => {
    const entrees = entreesDe(donnees());
    const catalogue = await catalogueDe(entrees);
    fc.assert(
      fc.property(fichierGenere, fc.array(fc.boolean(), { minLength: 2, maxLength: 2 }), (brut, coches) => {
        const fichier = lireFichierEchange(JSON.stringify(brut), true);
        if (typeof fichier === 'string') return;
        const lignesEvaluations = comparerEvaluations(entrees, fichier, catalogue);
        const lignesReferentiels = comparerReferentiels(fichier, catalogue);
        const referentiels = new Set(lignesReferentiels.filter((_, i) => coches[i]).map((l) => l.identifiant));
        const apercu = apercuDonneesEleves(entrees, fichier, catalogue, referentielsArrivants(entrees, lignesReferentiels, referentiels));
        const choix = { fiches: new Set(lignesEvaluations.map((l) => l.identifiant)), referentiels, acceptes: new Set(apercu.keys()), aRemplacer: new Set<string>() };
        const fiches: Record<string, unknown>[] = JSON.parse(appliquerReception(entrees, fichier, catalogue, lignesEvaluations, lignesReferentiels, choix)['dnmade.fiches'] ?? '[]');
        for (const [id, ligne] of apercu) expect(Object.hasOwn(fiches.find((f) => f.id === id)!, 'res')).toBe(ligne.possible);
      }),
      { numRuns: 300 },
    );
  });
});
