// Receiving a file: the evaluation lines and their default choices, the students and results
// merge, the preview, and the application in one replacement of the entries, all or nothing.
import { describe, expect, it, vi } from 'vitest';
import { creerAcces } from '../../coffre/acces';
import { ErreurDuCoffre } from '../../coffre/client-coffre';
import { EnregistreurDiffere, type Minuterie } from '../../coffre/enregistreur';
import { composerFichierEchange, lireFichierEchange, type ElementPromotion, type FichierEchange } from '../../echange/fichier-echange';
import {
  apercuDonneesEleves,
  fusionnerDonneesEleves,
  fusionnerListeSaisie,
  fusionnerResultats,
  rapprocherPromotion,
} from '../../echange/fusion-eleves';
import { comparerReferentiels, referentielsArrivants } from '../../echange/fusion-referentiels';
import { MagasinEntrees, type Entrees } from '../../socle/magasin';
import {
  appliquerEvaluations,
  appliquerReception,
  choixInitiaux,
  comparerEvaluations,
  dateHeureCourte,
  referentielsInitiaux,
  rubriquesModifiees,
} from '../../echange/reception';
import { catalogueDe, donnees, entreesDe, lire, type Brut } from './echange-atelier';

function compteur(): (nature: string) => string {
  let n = 0;
  return (nature) => nature.charAt(0) + 'n' + ++n;
}

function recu(contenu: Brut, protege = true): FichierEchange {
  const f = lireFichierEchange(
    JSON.stringify({ format: 'zelmo-echange', version: 1, creeLe: '2026-12-01T08:00:00.000Z', expediteur: 'Ben', evaluations: [], referentiels: [], promotions: [], ...contenu }),
    protege,
  );
  if (typeof f === 'string') throw new Error(f);
  return f;
}

const P1 = {
  id: 'p1',
  nom: 'DNO-2025-2028',
  diplomeId: 'd1',
  debut: 2025,
  liste: [{ id: 's1', nom: 'Ana Durand' }, { id: 's2', nom: 'Bob Martin' }],
  eleves: 'Ana Durand\nBob Martin',
};

const LOCALE = {
  id: 'f1',
  titre: 'Maquette',
  consignes: 'Réaliser une maquette',
  classes: ['DNO-2025-2028'],
  promoId: 'p1',
  semestre: 'S1',
  res: { s1: { n: { 'one:C1.1': 1 } } },
  suivi: { saisie: '2026-01-05' },
  date: '2026-01-05',
  refV: 'vLocal',
};

async function local(fiches: (Brut | string)[] = [LOCALE], journal: Brut = { f1: { le: '2026-02-01T10:00:00.000Z', par: 'Ana' } }) {
  const entrees = entreesDe(donnees(), { 'dnmade.fiches': fiches, 'dnmade.promos': [P1], 'zelmo.modifications': journal });
  return { entrees, catalogue: await catalogueDe(entrees) };
}

const modeleDe = (f: Brut) => {
  const { res, suivi, date, promoId, refV, eleves, eleveIds, restit, ...modele } = f;
  return modele;
};

describe('comparerEvaluations', () => {
  it('new, identical (member order aside) or changed; dates, authors, flags and default choice', async () => {
    const { entrees, catalogue } = await local();
    const base = { diplome: 'DN MADE', mention: 'Objet', empreinte: catalogue[0]!.empreinte, dateVersion: '' };
    const fichier = recu({
      evaluations: [
        { modele: { ...modeleDe(LOCALE), titre: 'Maquette v2' }, modifieLe: '2026-01-01T00:00:00.000Z', modifiePar: 'Ben', base },
        { modele: { id: 'n1', titre: '   ' }, modifieLe: '2026-03-01T00:00:00.000Z', modifiePar: 'Ben', base: { ...base, empreinte: 'autre' } },
      ],
    });
    const [ancienne, nouvelle] = comparerEvaluations(entrees, fichier, catalogue);
    expect(ancienne).toMatchObject({
      identifiant: 'f1',
      titre: 'Maquette v2',
      action: 'modifier',
      modifieIciLe: '2026-02-01T10:00:00.000Z',
      modifieIciPar: 'Ana',
      modifieDansFichierLe: '2026-01-01T00:00:00.000Z',
      modifieDansFichierPar: 'Ben',
      rubriquesModifiees: ['Intitulé'],
      referentiel: { etat: 'identique', versionId: '' },
      versionLocalePlusRecente: true,
      proposee: false,
    });
    expect(nouvelle).toMatchObject({ titre: '(sans intitulé)', action: 'creer', modifieIciLe: '', rubriquesModifiees: [], referentiel: { etat: 'different' }, proposee: true });

    const memeModele = Object.fromEntries(Object.entries(modeleDe(LOCALE)).reverse());
    const [identique] = comparerEvaluations(entrees, recu({ evaluations: [{ modele: memeModele }] }), catalogue);
    expect(identique).toMatchObject({ action: 'aucune', proposee: false, referentiel: { etat: 'inconnue' } });
  });

  it.each([
    ['the file is more recent', '2026-03-01T00:00:00.000Z', false, true],
    ['the file has no date', '', false, true],
  ])('changed, %s: proposed', async (_, le, plusRecente, proposee) => {
    const { entrees, catalogue } = await local();
    const [l] = comparerEvaluations(entrees, recu({ evaluations: [{ modele: { ...modeleDe(LOCALE), titre: 'x' }, modifieLe: le }] }), catalogue);
    expect([l!.versionLocalePlusRecente, l!.proposee]).toEqual([plusRecente, proposee]);
  });

  it('rubrics that differ, each label once, in French order; an absent member counts as null', () => {
    const a = { id: 'x', titre: 'A', consignes: 'c', classes: ['P'], classe: 'P', preset: 'a', niveaux: ['1'], opts: { crit: true }, ops: [] };
    const b = { id: 'x', titre: 'B', consignes: 'c', classes: ['Q'], classe: 'Q', preset: 'b', niveaux: ['2'], opts: { crit: true }, demo: true, semestre: null };
    expect(rubriquesModifiees(a, b)).toEqual(['Autres réglages', 'Échelle', 'Intitulé', 'Promotions']);
  });
});

describe('fusionnerListeSaisie', () => {
  it.each<[string, string, string, string, [string, string][], number]>([
    ['names already there (accents, case, spaces aside) map to their line', 'Ana\r\n  Bob \n\n', 'bob\nÂNA', 'Ana\nBob', [['libre0', 'libre1'], ['libre1', 'libre0']], 0],
    ['new names are appended and counted', 'Ana', '\nZoé\nAna\nLéo', 'Ana\nZoé\nLéo', [['libre0', 'libre1'], ['libre1', 'libre0'], ['libre2', 'libre2']], 2],
    ['an empty local list', '', 'A\nB', 'A\nB', [['libre0', 'libre0'], ['libre1', 'libre1']], 2],
  ])('%s', (_, a, b, texte, correspondances, ajoutes) => {
    const r = fusionnerListeSaisie(a, b);
    expect([r.texte, [...r.correspondances], r.ajoutes]).toEqual([texte, correspondances, ajoutes]);
  });
});

describe('fusionnerResultats', () => {
  const local = { s1: { n: { a: 1 } }, s2: { n: { a: 2 } } };
  const recus = { r1: { n: { a: 1 } }, r2: { n: { a: 3 } }, r3: { appr: 'nouveau' }, perdu: { n: { a: 0 } }, r4: 'pas un résultat' };
  const corr = new Map([['r1', 's1'], ['r2', 's2'], ['r3', 's3'], ['r4', 's4']]);

  it.each([
    ['without replacing, a different local result stays', false, { n: { a: 2 } }],
    ['replacing, the received one takes its place', true, { n: { a: 3 } }],
  ])('%s', (_, remplacer, s2) => {
    const { res, bilan } = fusionnerResultats(local, recus, corr, remplacer);
    expect(bilan).toEqual({ nouveaux: 1, differents: 1, identiques: 1 });
    expect(res).toEqual({ s1: { n: { a: 1 } }, s2, s3: { appr: 'nouveau' } });
    expect(local.s2).toEqual({ n: { a: 2 } });
  });

  it('ids such as "__proto__" and "constructor" are plain students', () => {
    const recusHostiles = JSON.parse('{"__proto__":{"n":{"a":1}},"constructor":{"n":{"a":2}}}');
    const { res, bilan } = fusionnerResultats({}, recusHostiles, new Map([['__proto__', '__proto__'], ['constructor', 'constructor']]), false);
    expect(bilan.nouveaux).toBe(2);
    expect(Object.keys(res)).toEqual(['__proto__', 'constructor']);
    expect(Object.getPrototypeOf(res)).toBe(Object.prototype);
    expect(JSON.parse(JSON.stringify(res))).toEqual(recusHostiles);
  });
});

describe('rapprocherPromotion', () => {
  const recue = (p: Partial<ElementPromotion> = {}): ElementPromotion => ({
    id: 'pR',
    nom: 'dno-2025-2028',
    diplome: 'DN MADE',
    mention: 'Objet',
    debut: 2025,
    eleves: [{ id: 'x1', nom: 'ANA  durand' }, { id: 's2', nom: 'Autre nom' }, { id: 'x3', nom: 'Léa' }, { id: 'x4', nom: 'Léa' }],
    ...p,
  });
  const promos = [{ ...P1, liste: [...P1.liste, 'abîmé'] }, { id: 'pX', nom: 'AUTRE', diplomeId: 'd2', liste: [] }];

  it('found by name within the diploma: students matched by id, then by name; the others added once each', () => {
    const r = rapprocherPromotion(promos, recue(), 'd1', compteur())!;
    expect(r.promotionId).toBe('p1');
    expect([...r.correspondances]).toEqual([['x1', 's1'], ['s2', 's2'], ['x3', 'sn1'], ['x4', 'sn2']]);
    expect([r.elevesAjoutes, r.promotionCreee]).toEqual([2, false]);
    expect(r.promotions[0]).toMatchObject({ liste: [...P1.liste, 'abîmé', { id: 'sn1', nom: 'Léa' }, { id: 'sn2', nom: 'Léa' }], eleves: 'Ana Durand\nBob Martin\nLéa\nLéa' });
    expect(promos[0]!.liste).toHaveLength(3);
  });

  it('found by id whatever its diploma; nothing added leaves the promotions as they were', () => {
    const r = rapprocherPromotion(promos, recue({ id: 'pX', eleves: [] }), null, compteur())!;
    expect([r.promotionId, r.elevesAjoutes]).toEqual(['pX', 0]);
    expect(r.promotions).toEqual(promos);
  });

  it('none found: created under the local diploma with its students as sent; impossible without a diploma', () => {
    const r = rapprocherPromotion(promos, recue({ nom: 'DNO-2026-2029', debut: null }), 'd1', compteur())!;
    expect(r.promotions[2]).toEqual({ id: 'pR', nom: 'DNO-2026-2029', diplomeId: 'd1', liste: recue().eleves, eleves: 'ANA  durand\nAutre nom\nLéa\nLéa' });
    expect([r.promotionCreee, r.elevesAjoutes, [...r.correspondances.values()]]).toEqual([true, 4, ['x1', 's2', 'x3', 'x4']]);
    expect(rapprocherPromotion(promos, recue({ nom: 'DNO-2026-2029' }), null, compteur())).toBeNull();
    // A name whose comparison key is empty is never matched by name.
    expect(rapprocherPromotion([{ ...P1, nom: '' }], recue({ nom: ' ' }), 'd1', compteur())!.promotionCreee).toBe(true);
  });
});

describe('fusionnerDonneesEleves', () => {
  const promoRecue = { id: 'pR', nom: 'DNO-2025-2028', diplome: 'DN  MADE', mention: 'objet', debut: 2025, eleves: [{ id: 'x1', nom: 'Ana Durand' }, { id: 'x2', nom: 'Zoé' }] };
  const element = (donneesEleves: Brut) => recu({ evaluations: [{ modele: { id: 'f1' }, donneesEleves }], promotions: [promoRecue] });

  it('a promotion: results translated to local students, promoId and eleveIds set only when the sheet has none', async () => {
    const { catalogue } = await local();
    const fichier = element({ promotionId: 'pR', champs: { res: { x1: { n: { a: 1 } }, x2: { n: { a: 2 } }, x9: { n: {} } }, eleveIds: ['x1', 'x2', 'x9', 3], restit: { P: '2026-01-01' } } });
    const sansPromo = { id: 'f1', res: { s1: { n: { a: 1 } } } };
    const r = fusionnerDonneesEleves(sansPromo, fichier.evaluations[0]!, [P1], fichier, catalogue, false, compteur());
    expect(r.ligne).toEqual({ identifiant: 'f1', possible: true, bilan: { nouveaux: 1, differents: 0, identiques: 1 }, elevesAjoutes: 1, promotionCreee: false });
    // Not the sender's ids: the received restitution dates are not taken.
    expect(r.champs).toEqual({ promoId: 'p1', eleveIds: ['s1', 'sn1'], res: { s1: { n: { a: 1 } }, sn1: { n: { a: 2 } } } });
    const avecPromo = fusionnerDonneesEleves({ ...LOCALE, eleveIds: [] }, fichier.evaluations[0]!, [P1], fichier, catalogue, false, compteur());
    expect(Object.keys(avecPromo.champs)).toEqual(['res']);
  });

  it('restitution dates are taken when every student keeps its id and the sheet has none', async () => {
    const { catalogue } = await local();
    const fichier = recu({ evaluations: [{ modele: { id: 'f1' }, donneesEleves: { promotionId: 'p1', champs: { res: {}, restit: { P: '2026-01-01' } } } }], promotions: [{ ...promoRecue, id: 'p1', eleves: [{ id: 's1', nom: 'Ana Durand' }] }] });
    expect(fusionnerDonneesEleves({ id: 'f1' }, fichier.evaluations[0]!, [P1], fichier, catalogue, false, compteur()).champs.restit).toEqual({ P: '2026-01-01' });
    expect(fusionnerDonneesEleves({ id: 'f1', restit: {} }, fichier.evaluations[0]!, [P1], fichier, catalogue, false, compteur()).champs.restit).toBeUndefined();
    const abime = recu({ evaluations: [{ modele: { id: 'f1' }, donneesEleves: { promotionId: 'p1', champs: { restit: 'hier' } } }], promotions: fichier.promotions });
    expect(fusionnerDonneesEleves({ id: 'f1' }, abime.evaluations[0]!, [P1], abime, catalogue, false, compteur()).champs.restit).toBeUndefined();
  });

  it('a hand-typed list merged, results keyed by the merged positions', async () => {
    const { catalogue } = await local();
    const fichier = element({ promotionId: '', champs: { eleves: 'Zoé\nana', res: { libre0: { appr: 'Z' }, libre1: { appr: 'A' } } } });
    const r = fusionnerDonneesEleves({ id: 'f1', eleves: 'Ana\nBob', res: { libre0: { appr: 'A' } } }, fichier.evaluations[0]!, [], fichier, catalogue, false, compteur());
    expect(r.champs).toEqual({ eleves: 'Ana\nBob\nZoé', res: { libre0: { appr: 'A' }, libre2: { appr: 'Z' } } });
    expect(r.ligne).toMatchObject({ possible: true, bilan: { nouveaux: 1, identiques: 1, differents: 0 }, elevesAjoutes: 1 });
  });

  it.each<[string, Brut, Brut[]]>([
    ['the promotion is missing from the file', { promotionId: 'absente', champs: {} }, [P1]],
    ["its diploma is absent here and its id unknown", { promotionId: 'pT', champs: {} }, [P1]],
  ])('not possible when %s', async (_, donneesEleves, promos) => {
    const { catalogue } = await local();
    const fichier = recu({ evaluations: [{ modele: { id: 'f1' }, donneesEleves }], promotions: [{ ...promoRecue, id: 'pT', mention: 'Textile' }] });
    const r = fusionnerDonneesEleves(LOCALE, fichier.evaluations[0]!, promos, fichier, catalogue, false, compteur());
    expect(r.ligne).toEqual({ identifiant: 'f1', possible: false, bilan: { nouveaux: 0, differents: 0, identiques: 0 }, elevesAjoutes: 0, promotionCreee: false });
    expect(r.champs).toEqual({});
  });

  it('a sheet without student data has no line', async () => {
    const { catalogue } = await local();
    const fichier = recu({ evaluations: [{ modele: { id: 'f1' } }] });
    expect(fusionnerDonneesEleves(LOCALE, fichier.evaluations[0]!, [P1], fichier, catalogue, false, compteur()).ligne).toBeNull();
  });
});

describe('apercuDonneesEleves', () => {
  it('two sheets of one new promotion both announce its creation; nothing is stored', async () => {
    const { entrees, catalogue } = await local();
    const avant = structuredClone(entrees);
    const pN = { id: 'pN', nom: 'DNO-2026-2029', diplome: 'DN MADE', mention: 'Objet', debut: 2026, eleves: [{ id: 'n1', nom: 'Néo' }] };
    const fichier = recu({
      evaluations: [
        { modele: { id: 'a' }, donneesEleves: { promotionId: 'pN', champs: { res: { n1: {} } } } },
        { modele: { id: 'b' }, donneesEleves: { promotionId: 'pN', champs: { res: { n1: {} } } } },
        { modele: { id: 'c' } },
      ],
      promotions: [pN],
    });
    const apercu = apercuDonneesEleves(entrees, fichier, catalogue);
    expect([...apercu.keys()]).toEqual(['a', 'b']);
    for (const l of apercu.values()) expect(l).toMatchObject({ possible: true, promotionCreee: true, elevesAjoutes: 1, bilan: { nouveaux: 1 } });
    expect(entrees).toEqual(avant);
  });
});

describe('appliquerEvaluations', () => {
  it('a changed sheet takes the model and keeps its students, results, follow-up and dates; new sheets first', async () => {
    const { entrees, catalogue } = await local([LOCALE, { id: 'f2', titre: 'Autre' }, 'abîmée'], { f2: { le: '2026-01-01T00:00:00.000Z', par: 'Ana' }, f1: { le: '2026-02-01T10:00:00.000Z', par: 'Ana' } });
    const fichier = recu({
      evaluations: [
        { modele: { id: 'f1', titre: 'Maquette v2', consignes: 'Nouvelles', res: { intrus: {} } }, modifieLe: '2026-03-01T00:00:00.000Z', modifiePar: 'Ben' },
        { modele: { id: 'n2', titre: 'Deuxième nouvelle' }, modifiePar: 'Ben' },
        { modele: { id: 'n1', titre: 'Nouvelle' }, modifieLe: '2026-03-02T00:00:00.000Z', modifiePar: 'Ben', base: { diplome: 'DN MADE', mention: 'Objet', empreinte: catalogue[0]!.empreinte, dateVersion: '' } },
        { modele: { id: 'n3', titre: 'Non cochée' } },
        { modele: { id: 'f2', titre: 'Autre' } },
      ],
    });
    const lignes = comparerEvaluations(entrees, fichier, catalogue).map((l) => (l.identifiant === 'n1' ? { ...l, referentiel: { etat: 'identique' as const, versionId: 'v7' } } : l));
    const apres = appliquerEvaluations(entrees, lignes, new Set(['f1', 'n1', 'n2']), new Date('2026-12-16T19:00:00.000Z'));
    const fiches = lire(apres, 'dnmade.fiches');
    expect(fiches.map((f: Brut) => f.id ?? f)).toEqual(['n2', 'n1', 'f1', 'f2', 'abîmée']);
    expect(fiches[2]).toEqual({ titre: 'Maquette v2', consignes: 'Nouvelles', id: 'f1', res: LOCALE.res, suivi: LOCALE.suivi, date: LOCALE.date, promoId: 'p1', refV: 'vLocal' });
    expect(fiches[1]).toEqual({ titre: 'Nouvelle', id: 'n1', refV: 'v7' });
    expect(fiches[0]).toEqual({ titre: 'Deuxième nouvelle', id: 'n2' });
    // The journal: the file's dates and authors (the instant when the file has none), in the sheets' order.
    expect(apres['zelmo.modifications']).toBe(
      JSON.stringify({
        n2: { le: '2026-12-16T19:00:00.000Z', par: 'Ben' },
        n1: { le: '2026-03-02T00:00:00.000Z', par: 'Ben' },
        f1: { le: '2026-03-01T00:00:00.000Z', par: 'Ben' },
        f2: { le: '2026-01-01T00:00:00.000Z', par: 'Ana' },
      }),
    );
    // Unticked lines, and identical ones even when ticked, change nothing.
    expect(lignes.at(-1)!.action).toBe('aucune');
    expect(appliquerEvaluations(entrees, lignes, new Set(['f2', 'inconnue']), new Date())).toBe(entrees);
  });
});

/** The sender: the fixture's framework validated as a version, one promotion, two sheets with results. */
async function expediteurAvecResultats(): Promise<FichierEchange> {
  const d = donnees();
  d.dico.competences[1].libelle = 'Formuler une intention de projet';
  d.versions = { d1: [{ id: 'vB', date: '2026-09-01', note: '', snap: structuredClone(d.refs.d1) }] };
  d.valide = { d1: 'vB' };
  const entrees = entreesDe(d, {
    'dnmade.promos': [{ id: 'pB', nom: 'DNO-2026-2029', diplomeId: 'd1', debut: 2026, liste: [{ id: 'b1', nom: 'Ana Durand' }, { id: 'b2', nom: 'Néo' }] }],
    'dnmade.fiches': [
      { id: 'g1', titre: 'Graphisme', classes: ['DNO-2026-2029'], promoId: 'pB', res: { b1: { n: { x: 1 } }, b2: { n: { x: 2 } } } },
      { id: 'g2', titre: 'Volume', classes: ['DNO-2026-2029'], promoId: 'pB', res: { b2: { n: { x: 3 } } } },
    ],
    'zelmo.modifications': { g1: { le: '2026-11-01T00:00:00.000Z', par: 'Ben' } },
  });
  const f = composerFichierEchange(entrees, new Set(['g1', 'g2']), '2026-12-01T08:00:00.000Z', 'Ben', await catalogueDe(entrees), ['d1'], true);
  return lireFichierEchange(JSON.stringify(f), true) as FichierEchange;
}

describe('appliquerReception between two installations', () => {
  async function preparer() {
    const fichier = await expediteurAvecResultats();
    const { entrees, catalogue } = await local();
    const lignesEvaluations = comparerEvaluations(entrees, fichier, catalogue);
    const lignesReferentiels = comparerReferentiels(fichier, catalogue);
    const apercu = apercuDonneesEleves(entrees, fichier, catalogue);
    return { fichier, entrees, catalogue, lignesEvaluations, lignesReferentiels, apercu, choix: choixInitiaux(lignesEvaluations, lignesReferentiels, apercu) };
  }

  it('frameworks, then sheets attached to the version just added, then one new promotion and its results', async () => {
    const p = await preparer();
    expect(p.lignesReferentiels.map((l) => l.action)).toEqual(['ajouter']);
    expect(p.lignesEvaluations.map((l) => [l.action, l.referentiel.etat, l.proposee])).toEqual([['creer', 'different', true], ['creer', 'different', true]]);
    expect([...p.apercu.values()].map((l) => [l.possible, l.promotionCreee, l.bilan.nouveaux])).toEqual([[true, true, 2], [true, true, 1]]);
    expect(p.choix).toEqual({ fiches: new Set(['g1', 'g2']), referentiels: new Set([p.lignesReferentiels[0]!.identifiant]), acceptes: new Set(['g1', 'g2']), aRemplacer: new Set() });

    const maintenant = new Date(2026, 11, 16, 20, 5);
    const apres = appliquerReception(p.entrees, p.fichier, p.catalogue, p.lignesEvaluations, p.lignesReferentiels, p.choix, { maintenant, generer: compteur() });
    const record = lire(apres, 'dnmade.data');
    expect(record.versions.d1).toEqual([{ id: 'vn1', date: '2026-09-01', note: 'Reçu de Ben le 16/12/2026 20:05', snap: expect.any(Object) }]);
    expect(record.valide).toEqual({});
    const fiches = lire(apres, 'dnmade.fiches');
    expect(fiches.map((f: Brut) => [f.id, f.refV, f.promoId])).toEqual([['g1', 'vn1', 'pB'], ['g2', 'vn1', 'pB'], ['f1', 'vLocal', 'p1']]);
    expect(fiches[0].res).toEqual({ b1: { n: { x: 1 } }, b2: { n: { x: 2 } } });
    const promos = lire(apres, 'dnmade.promos');
    expect(promos.map((p: Brut) => p.id)).toEqual(['p1', 'pB']); // created once for both sheets
    expect(JSON.parse(apres['zelmo.modifications']!)).toEqual({
      g1: { le: '2026-11-01T00:00:00.000Z', par: 'Ben' },
      g2: { le: maintenant.toISOString(), par: '' },
      f1: { le: '2026-02-01T10:00:00.000Z', par: 'Ana' },
    });
    expect(Object.keys(apres)).toEqual(Object.keys(p.entrees));
  });

  it('receiving the same file again changes nothing more: identical lines, results counted identical', async () => {
    const p = await preparer();
    const une = appliquerReception(p.entrees, p.fichier, p.catalogue, p.lignesEvaluations, p.lignesReferentiels, p.choix, { generer: compteur() });
    const catalogue = await catalogueDe(une);
    const lignes = comparerEvaluations(une, p.fichier, catalogue);
    expect(lignes.map((l) => [l.action, l.referentiel])).toEqual([['aucune', { etat: 'identique', versionId: 'vn1' }], ['aucune', { etat: 'identique', versionId: 'vn1' }]]);
    expect(comparerReferentiels(p.fichier, catalogue).map((l) => l.action)).toEqual(['aucune']);
    const apercu = apercuDonneesEleves(une, p.fichier, catalogue);
    expect([...apercu.values()].map((l) => l.bilan)).toEqual([{ nouveaux: 0, differents: 0, identiques: 2 }, { nouveaux: 0, differents: 0, identiques: 1 }]);
    expect(choixInitiaux(lignes, comparerReferentiels(p.fichier, catalogue), apercu).acceptes.size).toBe(0);
  });

  it('leaves its inputs untouched, so that applying again after a failed write gives the same entries', async () => {
    const p = await preparer();
    const avant = JSON.stringify([p.entrees, p.fichier, p.lignesEvaluations, p.lignesReferentiels]);
    const options = { maintenant: new Date('2026-12-16T19:00:00.000Z'), generer: compteur };
    const une = appliquerReception(p.entrees, p.fichier, p.catalogue, p.lignesEvaluations, p.lignesReferentiels, p.choix, { ...options, generer: compteur() });
    const deux = appliquerReception(p.entrees, p.fichier, p.catalogue, p.lignesEvaluations, p.lignesReferentiels, p.choix, { ...options, generer: compteur() });
    expect(deux).toEqual(une);
    expect(JSON.stringify([p.entrees, p.fichier, p.lignesEvaluations, p.lignesReferentiels])).toBe(avant);
  });

  it('all or nothing: a failed write or a failure while merging leaves the store as it was, and nothing reloads', async () => {
    const p = await preparer();
    const minuterieInerte: Minuterie = { armer: () => 1, desarmer: () => {} };
    let echouer = true;
    const ecritures: Entrees[] = [];
    const enregistreur = new EnregistreurDiffere(
      async (e) => {
        if (echouer) throw new ErreurDuCoffre('disque-inaccessible');
        ecritures.push(e);
      },
      400,
      minuterieInerte,
      () => {},
    );
    const magasin = new MagasinEntrees(p.entrees);
    const recharger = vi.fn();
    const acces = creerAcces({ magasin, enregistreur, identite: { id: 'i', nom: 'Ana' }, recharger });
    const appliquer = (generer = compteur()) =>
      acces.remplacerEntrees(appliquerReception(acces.lireEntrees(), p.fichier, p.catalogue, p.lignesEvaluations, p.lignesReferentiels, p.choix, { generer }));

    await expect(appliquer()).rejects.toEqual(new ErreurDuCoffre('disque-inaccessible'));
    expect(magasin.entrees()).toEqual(p.entrees);

    // A failure midway (here, drawing a student id) throws before anything is handed over.
    const lignes = p.lignesEvaluations;
    const enPanne = (nature: string) => {
      if (nature === 's') throw new Error('aléa indisponible');
      return compteur()(nature);
    };
    const avecEleveAjoute = { ...p.choix };
    // The sender's promotion is the local p1, where Néo has to be added.
    const fichier = {
      ...p.fichier,
      evaluations: p.fichier.evaluations.map((e) => ({ ...e, donneesEleves: { ...e.donneesEleves!, promotionId: 'p1' } })),
      promotions: p.fichier.promotions.map((x) => ({ ...x, id: 'p1' })),
    };
    await expect(
      (async () => acces.remplacerEntrees(appliquerReception(acces.lireEntrees(), fichier, p.catalogue, lignes, p.lignesReferentiels, avecEleveAjoute, { generer: enPanne })))(),
    ).rejects.toThrow('aléa indisponible');
    expect(magasin.entrees()).toEqual(p.entrees);
    expect(recharger).not.toHaveBeenCalled();

    echouer = false;
    await appliquer();
    expect(recharger).toHaveBeenCalledOnce();
    expect(ecritures).toHaveLength(1);
    expect(lire(magasin.entrees(), 'dnmade.promos').map((x: Brut) => x.id)).toEqual(['p1', 'pB']);
  });
});

describe('results whose diploma arrives with them', () => {
  const vide = () => ({ ues: [], ecs: [], blocs: [], competences: [] });
  const textile = () => {
    const d = donnees();
    d.diplomes[0].mention = 'Textile';
    return d;
  };
  it.each([
    ['a fresh installation, whose lone empty diploma is reused', { diplomes: [{ id: 'd0', nom: 'Nouveau diplôme', mention: '' }], activeDiplome: 'd0', dico: vide(), refs: { d0: vide() }, niveaux: [], versions: {}, valide: {} }, true],
    ['a workspace with another diploma only, where one is created', textile(), false],
  ])('%s: one reception takes every result; unticking the framework makes them non-importable and applies none', async (_, record, reutilise) => {
    const fichier = await expediteurAvecResultats();
    const entrees = entreesDe(record as Brut);
    const catalogue = await catalogueDe(entrees);
    const lignesEvaluations = comparerEvaluations(entrees, fichier, catalogue);
    const lignesReferentiels = comparerReferentiels(fichier, catalogue);
    expect(lignesReferentiels.map((l) => l.action)).toEqual(['creer-diplome']);
    const apercuAvec = (referentiels: Set<string>) =>
      apercuDonneesEleves(entrees, fichier, catalogue, referentielsArrivants(entrees, lignesReferentiels, referentiels));
    const possibles = (a: ReturnType<typeof apercuAvec>) => [...a].map(([id, l]) => [id, l.possible, l.promotionCreee, l.bilan.nouveaux]);

    // The framework ticked (as at first): the promotion will be created under the arriving diploma.
    const apercu = apercuAvec(referentielsInitiaux(lignesReferentiels));
    expect(possibles(apercu)).toEqual([['g1', true, true, 2], ['g2', true, true, 1]]);
    const choix = choixInitiaux(lignesEvaluations, lignesReferentiels, apercu);
    expect(choix.acceptes).toEqual(new Set(['g1', 'g2']));
    const apres = appliquerReception(entrees, fichier, catalogue, lignesEvaluations, lignesReferentiels, choix, { generer: compteur() });
    const diplome = lire(apres, 'dnmade.data').diplomes.find((d: Brut) => d.mention === 'Objet');
    expect(diplome.id === 'd0').toBe(reutilise);
    const promos = lire(apres, 'dnmade.promos');
    expect(promos.map((p: Brut) => [p.id, p.diplomeId])).toEqual([['pB', diplome.id]]);
    expect(lire(apres, 'dnmade.fiches').map((f: Brut) => [f.id, f.promoId, f.res])).toEqual([
      ['g1', 'pB', { b1: { n: { x: 1 } }, b2: { n: { x: 2 } } }],
      ['g2', 'pB', { b2: { n: { x: 3 } } }],
    ]);
    // Nothing was left behind: the same file again has only identical results.
    const ensuite = await catalogueDe(apres);
    expect([...apercuDonneesEleves(apres, fichier, ensuite).values()].map((l) => l.bilan)).toEqual([
      { nouveaux: 0, differents: 0, identiques: 2 },
      { nouveaux: 0, differents: 0, identiques: 1 },
    ]);

    // The framework unticked: no diploma arrives, the results cannot be attached, even if still accepted.
    expect(possibles(apercuAvec(new Set()))).toEqual([['g1', false, false, 0], ['g2', false, false, 0]]);
    expect(possibles(apercuDonneesEleves(entrees, fichier, catalogue))).toEqual([['g1', false, false, 0], ['g2', false, false, 0]]);
    const sans = appliquerReception(entrees, fichier, catalogue, lignesEvaluations, lignesReferentiels, { ...choix, referentiels: new Set() }, { generer: compteur() });
    expect(lire(sans, 'dnmade.fiches').map((f: Brut) => [f.id, f.promoId, f.res])).toEqual([['g1', undefined, undefined], ['g2', undefined, undefined]]);
    expect([sans['dnmade.data'], sans['dnmade.promos']]).toEqual([entrees['dnmade.data'], undefined]);
  });
});

describe('the version note and date', () => {
  it("a working framework received is dated from the local calendar day of the instant", async () => {
    const d = donnees();
    d.dico.competences[0].libelle = 'Autre';
    const envoi = entreesDe(d);
    const fichier = lireFichierEchange(JSON.stringify(composerFichierEchange(envoi, new Set(), '', '', await catalogueDe(envoi), ['d1'], false)), false) as FichierEchange;
    const { entrees, catalogue } = await local();
    const lignes = comparerReferentiels(fichier, catalogue);
    // Just after midnight local time: the UTC date may still be the day before.
    const maintenant = new Date(2026, 11, 17, 0, 30);
    const choix = { fiches: new Set<string>(), referentiels: new Set([lignes[0]!.identifiant]), acceptes: new Set<string>(), aRemplacer: new Set<string>() };
    const apres = appliquerReception(entrees, fichier, catalogue, [], lignes, choix, { maintenant, generer: compteur() });
    expect(lire(apres, 'dnmade.data').versions.d1[0]).toMatchObject({ date: '2026-12-17', note: 'Reçu de un enseignant non identifié le 17/12/2026 00:30' });
  });
});

describe('dateHeureCourte', () => {
  it('day/month/year hours:minutes, local time', () => expect(dateHeureCourte(new Date(2026, 0, 5, 8, 3))).toBe('05/01/2026 08:03'));
});
