// The catalogue of frameworks, their fingerprints and a sheet's base.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { creerAcces } from '../../coffre/acces';
import { MagasinEntrees } from '../../socle/magasin';
import {
  baseDeFiche,
  contenuLisible,
  dresserCatalogue,
  empreinte,
  promotionDeFiche,
  versionDeReference,
} from '../../coffre/catalogue';
import { jsonCanonique } from '../../socle/json-canonique';
import { catalogueDe, donnees, entreesDe, type Brut } from '../echange/echange-atelier';

describe('readable content and fingerprints', () => {
  it('drops ids, colours, tint, diploma name and mention at every depth, keeps the rest', () => {
    const ref = {
      meta: { diplome: 'DN MADE mention Objet', diplomeNom: 'DN MADE', mention: 'Objet', blocTint: '#fff', niveaux: [{ annee: 1, code: 'X' }] },
      ecs: [{ id: 'e1', nom: 'Atelier', couleur: '#000', codes: { 1: 'EC 1.1' } }],
      competences: [{ code: 'C1', ecs: [{ id: 'e1', ec: 'EC 1.1', couleur: '#000', dn: 'DNO1', sem: 'S1' }] }],
    };
    expect(contenuLisible(ref)).toEqual({
      meta: { niveaux: [{ annee: 1, code: 'X' }] },
      ecs: [{ nom: 'Atelier', codes: { 1: 'EC 1.1' } }],
      competences: [{ code: 'C1', ecs: [{ ec: 'EC 1.1', dn: 'DNO1', sem: 'S1' }] }],
    });
  });

  it('is the SHA-256 of the canonical text of the readable content, in lowercase hexadecimal', async () => {
    const ref = { competences: [{ libelle: 'Été', code: 'C1', id: 'x' }], meta: { niveaux: [] } };
    const attendu = createHash('sha256').update(jsonCanonique(contenuLisible(ref)), 'utf8').digest('hex');
    expect(await empreinte(ref)).toBe(attendu);
    expect(await empreinte(ref)).toMatch(/^[0-9a-f]{64}$/);
    // Member order does not count.
    expect(await empreinte({ meta: { niveaux: [] }, competences: [{ id: 'y', code: 'C1', libelle: 'Été' }] })).toBe(attendu);
  });

  async function empreinteDe(changer: (d: Brut) => void): Promise<string> {
    const d = donnees();
    changer(d);
    const [entree] = await catalogueDe(entreesDe(d));
    return entree!.empreinte;
  }

  it('two installations differing only in colours, ids, tint and diploma name share a fingerprint', async () => {
    const reference = await empreinteDe(() => {});
    const autre = await empreinteDe((d) => {
      d.dico.ecs[0].couleur = '#123456';
      d.dico.ues[0].couleur = '#654321';
      d.blocTint = '#000000';
      d.diplomes[0].nom = 'DN  made';
      d.diplomes[0].mention = 'objet';
      // The same framework under other dictionary ids.
      const renommer = (texte: string) => texte.replace(/"(c1|c2|e1|e2|u1|b1)"/g, '"$1x"').replace(/"d1"/g, '"dz"');
      Object.assign(d, JSON.parse(renommer(JSON.stringify({ dico: d.dico, refs: d.refs, diplomes: d.diplomes, activeDiplome: d.activeDiplome }))));
    });
    expect(autre).toBe(reference);
  });

  it.each<[string, (d: Brut) => void]>([
    ["one competency's wording", (d) => (d.dico.competences[1].libelle = 'Formuler une intention de projet')],
    ['a semester list', (d) => (d.refs.d1.competences[0].ecs[0].sems = ['S1', 'S2'])],
    ['a year code', (d) => (d.niveaux[0].code = 'DNX1')],
    ['the diploma code the year identifiers derive from', (d) => (d.diplomes[0].code = 'DNE')],
    ['the order of two competencies', (d) => d.refs.d1.competences.reverse()],
  ])('changing %s changes the fingerprint', async (_, changer) => {
    expect(await empreinteDe(changer)).not.toBe(await empreinteDe(() => {}));
  });
});

describe('dresserCatalogue', () => {
  function avecVersions(): Brut {
    const d = donnees();
    d.diplomes.push({ id: 'd2', nom: 'DN MADE', mention: 'Espace', code: '', duree: 3 }, 'abîmé');
    d.refs.d2 = { ues: [], ecs: [], blocs: [], competences: [] };
    const snap = structuredClone(d.refs.d1);
    snap.competences.pop();
    d.versions = { d1: [{ id: 'v2', date: '2026-09-01', note: '', snap: d.refs.d1 }, { id: 'v1', date: '2025-09-01', note: '', snap }, { date: 'sans id' }] };
    d.valide = { d1: 'v2' };
    return d;
  }

  it('lists each diploma: its working framework, then its versions in stored order', async () => {
    const catalogue = await catalogueDe(entreesDe(avecVersions()));
    expect(catalogue.map((e) => [e.diplomeId, e.versionId, e.dateVersion, e.enVigueur])).toEqual([
      ['d1', '', '', false],
      ['d1', 'v2', '2026-09-01', true],
      ['d1', 'v1', '2025-09-01', false],
      ['d2', '', '', false],
    ]);
    expect(catalogue[0]!.empreinte).toBe(catalogue[1]!.empreinte);
    expect(catalogue[2]!.empreinte).not.toBe(catalogue[1]!.empreinte);
    expect((catalogue[2]!.contenu as Brut).competences).toHaveLength(1);
    expect(catalogue[3]).toMatchObject({ diplome: 'DN MADE', mention: 'Espace' });
  });

  it('is empty while the workspace layer has set no projection, and skips what it cannot project', async () => {
    const entrees = entreesDe(avecVersions());
    expect(await dresserCatalogue(entrees, undefined)).toEqual([]);
    const catalogue = await dresserCatalogue(entrees, (d, v) => (d === 'd1' && v === '' ? { competences: [] } : null));
    expect(catalogue.map((e) => e.versionId)).toEqual(['']);
    expect(await dresserCatalogue({ 'dnmade.data': 'pas du JSON' }, () => ({}))).toEqual([]);
  });

  it("the access object's catalogue uses the projection the workspace layer has set, when it has", async () => {
    const entrees = entreesDe(avecVersions());
    let projeter: ((d: string, v: string) => unknown) | undefined;
    const acces = creerAcces({ magasin: new MagasinEntrees(entrees), enregistreur: {} as never, identite: { id: 'i', nom: 'A' }, projeterReferentiel: () => projeter });
    expect(await acces.dresserCatalogue(entrees)).toEqual([]);
    projeter = () => ({ competences: [] });
    expect((await acces.dresserCatalogue(entrees)).map((e) => e.versionId)).toEqual(['', 'v2', 'v1', '']);
  });

  it('the reference version is the one in force, else the working framework', async () => {
    const catalogue = await catalogueDe(entreesDe(avecVersions()));
    expect(versionDeReference(catalogue, 'd1')?.versionId).toBe('v2');
    expect(versionDeReference(catalogue, 'd2')?.versionId).toBe('');
    expect(versionDeReference(catalogue, 'inconnu')).toBeUndefined();
  });
});

describe("a sheet's promotion and base", () => {
  const promos = [
    { id: 'p1', nom: 'DNO-2025-2028', diplomeId: 'd1' },
    { id: 'p2', nom: 'DNO-2026-2029', diplomeId: 'd1', refV: 'v1' },
    { id: 'p3', nom: 'AUTRE', diplomeId: 'disparu' },
  ];

  it.each<[string, Brut, string | undefined]>([
    ['by promoId', { promoId: 'p2', classes: ['DNO-2025-2028'] }, 'p2'],
    ['an unknown promoId falls back to the classes', { promoId: 'zz', classes: ['DNO-2026-2029'] }, 'p2'],
    ['the first class naming a promotion, in the order of classes', { classes: ['', 'inconnue', 'DNO-2026-2029', 'DNO-2025-2028'] }, 'p2'],
    ['none', { classes: ['inconnue'] }, undefined],
  ])('%s', (_, fiche, attendu) => expect(promotionDeFiche(fiche, promos)?.id).toBe(attendu));

  it.each<[string, Brut, string | null]>([
    ["the sheet's refV", { promoId: 'p1', refV: 'v1' }, '2025-09-01'],
    ["else the promotion's refV", { promoId: 'p2' }, '2025-09-01'],
    ['else the version in force', { promoId: 'p1' }, '2026-09-01'],
    ['a refV naming no version is passed over', { promoId: 'p1', refV: 'disparue' }, '2026-09-01'],
    ['no promotion: null', { classes: [] }, null],
    ["the promotion's diploma does not exist: null", { promoId: 'p3' }, null],
  ])('%s', async (_, fiche, date) => {
    const d = donnees();
    const snap = structuredClone(d.refs.d1);
    d.versions = { d1: [{ id: 'v2', date: '2026-09-01', note: '', snap }, { id: 'v1', date: '2025-09-01', note: '', snap }] };
    d.valide = { d1: 'v2' };
    const entrees = entreesDe(d);
    const catalogue = await catalogueDe(entrees);
    const base = baseDeFiche(fiche, JSON.parse(entrees['dnmade.data']!), promos, catalogue);
    if (date === null) expect(base).toBeNull();
    else expect(base).toEqual({ diplome: 'DN MADE', mention: 'Objet', empreinte: catalogue[1]!.empreinte, dateVersion: date });
  });

  it('without a version in force the base is the working framework, with an empty date', async () => {
    const entrees = entreesDe(donnees());
    const catalogue = await catalogueDe(entrees);
    expect(baseDeFiche({ promoId: 'p1' }, JSON.parse(entrees['dnmade.data']!), promos, catalogue)).toEqual({
      diplome: 'DN MADE',
      mention: 'Objet',
      empreinte: catalogue[0]!.empreinte,
      dateVersion: '',
    });
  });
});
