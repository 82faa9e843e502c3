// Exchange files: composing one from a selection, its text, reading a received one back, and
// refusing damaged or hostile ones with the right code while the rest of a file stays usable.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ErreurDuCoffre } from '../../coffre/client-coffre';
import {
  composerFichierEchange,
  estFichierProtege,
  lireFichierEchange,
  MESSAGES_LECTURE,
  offreEnvoi,
  profondeurJson,
  texteFichierEchange,
  type FichierEchange,
} from '../../echange/fichier-echange';
import { ecrireFichierEchange, ouvrirFichierRecu } from '../../echange/fichier-disque';
import type { Entrees } from '../../socle/magasin';
import { Echec, simulerCanal } from '../socle/canal-factice';
import { catalogueDe, donnees, entreesDe, type Brut } from './echange-atelier';

const CREE = '2026-12-16T19:00:00.000Z';

function fiches(): (Brut | string)[] {
  return [
    {
      titre: 'Maquette',
      classes: ['DNO-2025-2028'],
      promoId: 'p1',
      semestre: 'S1',
      items: [{ code: 'C1.1', ecs: ['EC 1.1'], libelle: '', op: '' }],
      res: { s1: { n: { 'one:C1.1': 2 } }, s2: { nr: '2026-01-10' } },
      eleveIds: ['s1', 's2'],
      restit: { 'DNO-2025-2028': '2026-02-01' },
      suivi: { saisie: '2026-01-01' },
      date: '2026-01-01',
      id: 'f1',
    },
    { id: 'f2', titre: 'Oral', classes: [], eleves: 'Ana\nBob', res: { libre0: { appr: 'Bien' } } },
    { id: 'f3', titre: 'Non choisie', classes: ['DNO-2025-2028'] },
    { id: 'f4', titre: 'Même promotion', classes: ['DNO-2025-2028'], res: {} },
    'abîmée',
    { titre: 'sans id' },
  ];
}

const PROMOS = [
  { id: 'p1', nom: 'DNO-2025-2028', diplomeId: 'd1', debut: 2025, liste: [{ id: 's1', nom: 'Ana Durand' }, { id: 's2', nom: 'Bob' }, { id: '', nom: 'x' }, 'abîmé'], eleves: 'Ana Durand\nBob' },
  { id: 'p9', nom: 'ORPHELINE', diplomeId: 'disparu', debut: 2024, liste: [] },
];

async function installation(): Promise<{ entrees: Entrees; catalogue: Awaited<ReturnType<typeof catalogueDe>> }> {
  const d = donnees();
  d.dico.competences.push({ id: 'c9', code: 'C9', libelle: 'Hors de ce diplôme' });
  const entrees = entreesDe(d, {
    'dnmade.fiches': fiches(),
    'dnmade.promos': PROMOS,
    'zelmo.modifications': { f1: { le: '2026-02-01T10:00:00.000Z', par: 'Ana' } },
  });
  return { entrees, catalogue: await catalogueDe(entrees) };
}

describe('composerFichierEchange', () => {
  it('without students: the ticked sheets as models with their journal entry and base, no student data', async () => {
    const { entrees, catalogue } = await installation();
    const fichier = composerFichierEchange(entrees, new Set(['f2', 'f1', 'inconnue']), CREE, 'Ana Prof', catalogue, [], false);
    expect(Object.keys(fichier)).toEqual(['format', 'version', 'creeLe', 'expediteur', 'evaluations', 'referentiels', 'promotions']);
    expect(fichier).toMatchObject({ format: 'zelmo-echange', version: 1, creeLe: CREE, expediteur: 'Ana Prof', referentiels: [], promotions: [] });
    expect(fichier.evaluations.map((e) => e.modele.id)).toEqual(['f1', 'f2']); // stored order
    const [f1, f2] = fichier.evaluations;
    expect(Object.keys(f1!)).toEqual(['donneesEleves', 'modele', 'modifieLe', 'modifiePar', 'base']);
    expect(f1!.modele).toEqual({ titre: 'Maquette', classes: ['DNO-2025-2028'], semestre: 'S1', items: (fiches()[0] as Brut).items, id: 'f1' });
    expect(f1).toMatchObject({ donneesEleves: null, modifieLe: '2026-02-01T10:00:00.000Z', modifiePar: 'Ana' });
    expect(f1!.base).toEqual({ diplome: 'DN MADE', mention: 'Objet', empreinte: catalogue[0]!.empreinte, dateVersion: '' });
    expect(f2).toMatchObject({ donneesEleves: null, modifieLe: '', modifiePar: '', base: null });
  });

  it("with students: each sheet's promotion once, its valid students, and the per-student members as stored", async () => {
    const { entrees, catalogue } = await installation();
    const fichier = composerFichierEchange(entrees, new Set(['f1', 'f2', 'f4']), CREE, 'Ana', catalogue, [], true);
    expect(fichier.promotions).toEqual([
      { id: 'p1', nom: 'DNO-2025-2028', diplome: 'DN MADE', mention: 'Objet', debut: 2025, eleves: [{ id: 's1', nom: 'Ana Durand' }, { id: 's2', nom: 'Bob' }] },
    ]);
    const f1 = fiches()[0] as Brut;
    expect(fichier.evaluations[0]!.donneesEleves).toEqual({
      promotionId: 'p1',
      champs: { res: f1.res, eleveIds: f1.eleveIds, restit: f1.restit },
    });
    // A sheet without promotion: its hand-typed list travels, its base is null.
    expect(fichier.evaluations[1]).toMatchObject({ base: null, donneesEleves: { promotionId: '', champs: { eleves: 'Ana\nBob', res: { libre0: { appr: 'Bien' } } } } });
    expect(fichier.evaluations[2]!.donneesEleves).toEqual({ promotionId: 'p1', champs: { res: {} } });
  });

  it("frameworks: each ticked diploma's reference version, its dictionary restricted to the ids it uses", async () => {
    const d = donnees();
    d.dico.competences.push({ id: 'c9', code: 'C9', libelle: 'Hors' });
    const snap = structuredClone(d.refs.d1);
    snap.competences.pop();
    d.versions = { d1: [{ id: 'v1', date: '2026-09-01', note: '', snap }] };
    d.valide = { d1: 'v1' };
    d.diplomes.push({ id: 'd2', nom: 'DN MADE', mention: 'Espace', code: '', duree: 3 }, { id: 'd3', nom: 'Abîmé', mention: '' });
    d.refs.d2 = { ues: [], ecs: [], blocs: [], competences: [] };
    d.refs.d3 = { ues: [{ sems: [] }], ecs: [], blocs: [], competences: [] };
    const entrees = entreesDe(d);
    // The stored record keeps the broken framework as it is.
    const brut = JSON.parse(entrees['dnmade.data']!);
    brut.refs.d3 = { ues: [{ sems: [] }], ecs: [], blocs: [], competences: [] };
    entrees['dnmade.data'] = JSON.stringify(brut);
    const catalogue = await catalogueDe(entrees);
    const fichier = composerFichierEchange(entrees, new Set(), CREE, 'Ana', catalogue, ['d2', 'd3', 'inconnu', 'd1'], false);
    expect(fichier.referentiels.map((r) => [r.mention, r.dateVersion])).toEqual([['Espace', ''], ['Objet', '2026-09-01']]);
    const objet = fichier.referentiels[1]!;
    expect(objet.empreinte).toBe(catalogue.find((e) => e.versionId === 'v1')!.empreinte);
    expect(objet.structure).toEqual(brut.versions.d1[0].snap);
    expect(objet.dictionnaire.competences.map((c) => c.id)).toEqual(['c1']);
    expect(objet.dictionnaire.ecs.map((c) => c.id)).toEqual(['e1', 'e2']);
    expect(objet.contenuLisible).toMatchObject({ meta: { niveaux: expect.any(Array) }, competences: [{ code: 'C1.1' }] });
    expect(JSON.stringify(objet.contenuLisible)).not.toMatch(/"(id|couleur|mention|diplome)"/);
  });
});

describe('offreEnvoi', () => {
  it("every saved sheet with an id, and each diploma's reference version in catalogue order", async () => {
    const d = donnees();
    d.diplomes.push({ id: 'd2', nom: 'DN MADE', mention: 'Espace', code: '', duree: 3 });
    d.refs.d2 = { ues: [], ecs: [], blocs: [], competences: [] };
    d.versions = { d1: [{ id: 'v1', date: '2025-09-01', note: '', snap: structuredClone(d.refs.d1) }, { id: 'v2', date: '2026-09-01', note: '', snap: structuredClone(d.refs.d1) }] };
    d.valide = { d1: 'v2' };
    const entrees = entreesDe(d, { 'dnmade.fiches': fiches() });
    const offre = offreEnvoi(entrees, await catalogueDe(entrees));
    expect(offre.fiches.map((f) => f.id)).toEqual(['f1', 'f2', 'f3', 'f4']);
    expect(offre.referentiels.map((r) => [r.diplomeId, r.versionId])).toEqual([['d1', 'v2'], ['d2', '']]);
    expect(offreEnvoi({}, [])).toEqual({ fiches: [], referentiels: [] });
  });
});

describe('reading back what was composed', () => {
  it.each([
    ['a plain file without students', false, false],
    ['a protected file with students', true, true],
  ])('%s reads back equal', async (_, avecEleves, protege) => {
    const { entrees, catalogue } = await installation();
    const fichier = composerFichierEchange(entrees, new Set(['f1', 'f2', 'f4']), CREE, 'Ana Prof', catalogue, ['d1'], avecEleves);
    const texte = texteFichierEchange(fichier);
    expect(texte).not.toMatch(/\n/);
    expect(lireFichierEchange(texte, protege)).toEqual(fichier);
  });

  it('a plain file carrying students and promotions (written by hand) is read without them', async () => {
    const { entrees, catalogue } = await installation();
    const fichier = composerFichierEchange(entrees, new Set(['f1']), CREE, 'Ana', catalogue, [], true);
    const lu = lireFichierEchange(texteFichierEchange(fichier), false) as FichierEchange;
    expect(lu.evaluations[0]!.donneesEleves).toBeNull();
    expect(lu.promotions).toEqual([]);
  });
});

function fichierBrut(changer: (f: Brut) => void = () => {}): string {
  const f: Brut = { format: 'zelmo-echange', version: 1, creeLe: CREE, expediteur: 'Ana', evaluations: [], referentiels: [], promotions: [] };
  changer(f);
  return JSON.stringify(f);
}

describe('lireFichierEchange refuses with a code', () => {
  const valide = fichierBrut((f) => f.evaluations.push({ modele: { id: 'a', titre: 'x' } }));
  it.each<[string, string, string]>([
    ['not JSON', 'ceci est un fichier', 'illisible'],
    ['truncated', valide.slice(0, valide.length - 5), 'illisible'],
    ['empty', '', 'illisible'],
    ['an array', '[]', 'illisible'],
    ['null', 'null', 'illisible'],
    ['another format', fichierBrut((f) => (f.format = 'zelmo-coffre')), 'format-inconnu'],
    ['no format', fichierBrut((f) => delete f.format), 'format-inconnu'],
    ['a version given as a string', fichierBrut((f) => (f.version = '1')), 'format-inconnu'],
    ['no version', fichierBrut((f) => delete f.version), 'format-inconnu'],
    ['version 2, everything else readable', fichierBrut((f) => (f.version = 2)), 'version-trop-recente'],
    ['version 2 with nothing else readable', JSON.stringify({ format: 'zelmo-echange', version: 2 }), 'version-trop-recente'],
    ['neither evaluations nor frameworks as arrays', fichierBrut((f) => ((f.evaluations = {}), (f.referentiels = 'x'))), 'illisible'],
    ['both missing', fichierBrut((f) => (delete f.evaluations, delete f.referentiels)), 'illisible'],
    ['nested deeper than any sheet', fichierBrut((f) => f.evaluations.push({ modele: { id: 'b', items: JSON.parse('['.repeat(200) + ']'.repeat(200)) } })), 'illisible'],
  ])('%s', (_, texte, code) => expect(lireFichierEchange(texte, true)).toBe(code));

  it('a text longer than the largest file the open command accepts', () => {
    const enorme = fichierBrut((f) => (f.expediteur = 'x'.repeat(20_971_520)));
    expect(lireFichierEchange(enorme, true)).toBe('illisible');
    expect(estFichierProtege(enorme)).toBe(false);
  });

  it('each code has its French message', () => {
    expect(MESSAGES_LECTURE).toEqual({
      illisible: "Ce fichier n'est pas un fichier d'échange ZELMO, ou il est endommagé.",
      'format-inconnu': "Ce fichier n'est pas un fichier d'échange ZELMO.",
      'version-trop-recente': "Ce fichier a été créé par une version plus récente de ZELMO. Mettez l'application à jour pour l'ouvrir.",
    });
  });

  it('counts nesting without being fooled by brackets inside strings', () => {
    expect(profondeurJson('{"a":[1,{"b":"[[[{{{\\"]]]"}]}')).toBe(3);
    expect(profondeurJson('"[["')).toBe(0);
  });
});

describe('lireFichierEchange keeps what is well formed, element by element', () => {
  const dico = { ues: [{ id: 'u1', nom: 'UE' }], ecs: [], blocs: [], competences: [] };
  const referentiel = (changer: (r: Brut) => void = () => {}) => {
    const r: Brut = { diplome: 'DN MADE', mention: 'Objet', empreinte: 'abc', dateVersion: '', structure: { ues: [{ id: 'u1', sems: [] }], ecs: [], blocs: [], competences: [] }, dictionnaire: dico, contenuLisible: { meta: { niveaux: [] }, ecs: [{ id: 'e1', nom: 'A', couleur: '#000' }] } };
    changer(r);
    return r;
  };

  it('a framework-only file is valid; sheets without a model id, or repeated, are dropped', () => {
    const texte = fichierBrut((f) => {
      delete f.evaluations;
      f.referentiels = [referentiel()];
    });
    expect(lireFichierEchange(texte, false)).toMatchObject({ evaluations: [], referentiels: [{ diplome: 'DN MADE' }] });
    const lu = lireFichierEchange(
      fichierBrut((f) => {
        f.evaluations = [null, 'x', [], { modele: [] }, { modele: { titre: 'sans id' } }, { modele: { id: '' } }, { modele: { id: 7 } }, { modele: { id: 'a', titre: 'premier' } }, { modele: { id: 'a', titre: 'second' } }, { modele: { id: 'b' } }];
      }),
      false,
    ) as FichierEchange;
    expect(lu.evaluations.map((e) => [e.modele.id, e.modele.titre])).toEqual([['a', 'premier'], ['b', undefined]]);
  });

  it('reduces each sheet: local-only members dropped, dates and names checked, base reduced or null', () => {
    const lu = lireFichierEchange(
      fichierBrut((f) => {
        f.expediteur = '  Ana \n  Prof ';
        f.evaluations = [
          { modele: { id: 'a', titre: 'T', res: { s1: {} }, suivi: {}, refV: 'v9', promoId: 'p', date: '2020-01-01', eleves: 'X', eleveIds: [], eleveId: 's', restit: {} }, modifieLe: 12, modifiePar: '  Ana   ' + 'é'.repeat(100), base: { diplome: 'D', mention: 'M', empreinte: 'e', dateVersion: '', autre: 1 } },
          { modele: { id: 'b' }, modifieLe: '2026-01-01T00:00:00.000Z', modifiePar: 3, base: { diplome: 'D', mention: 'M', empreinte: 5, dateVersion: '' } },
        ];
      }),
      true,
    ) as FichierEchange;
    expect(lu.expediteur).toBe('Ana Prof');
    expect(lu.evaluations[0]).toEqual({ donneesEleves: null, modele: { titre: 'T', id: 'a' }, modifieLe: '', modifiePar: 'Ana ' + 'é'.repeat(76), base: { diplome: 'D', mention: 'M', empreinte: 'e', dateVersion: '' } });
    expect(lu.evaluations[1]).toMatchObject({ modifieLe: '2026-01-01T00:00:00.000Z', modifiePar: '', base: null });
  });

  it("student data of a protected file: kept when well formed, reduced to the sheet's student members", () => {
    const lu = lireFichierEchange(
      fichierBrut((f) => {
        f.evaluations = [
          { modele: { id: 'a' }, donneesEleves: { promotionId: 'p1', champs: { res: { s1: {} }, suivi: { x: 1 }, titre: 'non' } } },
          { modele: { id: 'b' }, donneesEleves: { promotionId: 3, champs: {} } },
          { modele: { id: 'c' }, donneesEleves: { promotionId: '', champs: [] } },
        ];
        f.promotions = [
          { id: 'p1', nom: 'P', diplome: 'DN MADE', mention: 'Objet', debut: '2025', eleves: [{ id: 's1', nom: 'Ana' }, { id: 's2' }, { id: '', nom: 'x' }, 'y'] },
          { id: 'p2', nom: 'P', diplome: 'DN MADE' },
          { id: '', nom: 'P', diplome: 'DN MADE', mention: '' },
        ];
      }),
      true,
    ) as FichierEchange;
    expect(lu.evaluations.map((e) => e.donneesEleves)).toEqual([{ promotionId: 'p1', champs: { res: { s1: {} } } }, null, null]);
    expect(lu.promotions).toEqual([{ id: 'p1', nom: 'P', diplome: 'DN MADE', mention: 'Objet', debut: null, eleves: [{ id: 's1', nom: 'Ana' }] }]);
  });

  it.each<[string, (r: Brut) => void]>([
    ['a kind missing from the structure', (r) => delete r.structure.blocs],
    ['a structure element without id', (r) => r.structure.ues.push({ sems: [] })],
    ['a dictionary element that is not an object', (r) => (r.dictionnaire = { ...dico, ecs: ['e1'] })],
    ['a fingerprint that is not a string', (r) => (r.empreinte = null)],
    ['no mention', (r) => delete r.mention],
  ])('a framework with %s is dropped, the others kept', (_, casser) => {
    const lu = lireFichierEchange(fichierBrut((f) => (f.referentiels = [referentiel(casser), referentiel((r) => (r.mention = 'Espace'))])), false) as FichierEchange;
    expect(lu.referentiels.map((r) => r.mention)).toEqual(['Espace']);
  });

  it('a kept framework is reduced: four kinds only, readable content cleared again, fingerprint as sent', () => {
    const lu = lireFichierEchange(fichierBrut((f) => (f.referentiels = [referentiel((r) => (r.structure.autre = [1]))])), false) as FichierEchange;
    expect(lu.referentiels[0]).toMatchObject({ empreinte: 'abc', contenuLisible: { meta: { niveaux: [] }, ecs: [{ nom: 'A' }] } });
    expect(Object.keys(lu.referentiels[0]!.structure)).toEqual(['ues', 'ecs', 'blocs', 'competences']);
  });

  it('keys such as "__proto__" and "constructor" stay plain data and reach no prototype', () => {
    const texte =
      '{"format":"zelmo-echange","version":1,"evaluations":[{"modele":{"id":"a","__proto__":{"pollue":1},"constructor":{"prototype":{"pollue":2}}},' +
      '"donneesEleves":{"promotionId":"","champs":{"__proto__":{"pollue":3},"res":{"__proto__":{"pollue":4}}}}}],' +
      '"referentiels":[{"diplome":"D","mention":"","empreinte":"e","dateVersion":"","structure":{"ues":[],"ecs":[],"blocs":[],"competences":[]},"dictionnaire":{"ues":[],"ecs":[],"blocs":[],"competences":[]},"contenuLisible":{"__proto__":{"pollue":5}}}]}';
    const lu = lireFichierEchange(texte, true) as FichierEchange;
    expect(({} as Brut).pollue).toBeUndefined();
    expect(Object.keys(lu.evaluations[0]!.modele)).toEqual(['__proto__', 'constructor', 'id']);
    expect(Object.getPrototypeOf(lu.evaluations[0]!.modele)).toBe(Object.prototype);
    expect(Object.keys(lu.evaluations[0]!.donneesEleves!.champs)).toEqual(['res']);
    expect(Object.getPrototypeOf(lu.referentiels[0]!.contenuLisible)).toBe(Object.prototype);
    expect(Object.keys(lu.referentiels[0]!.contenuLisible)).toEqual(['__proto__']);
  });
});

describe('estFichierProtege', () => {
  it.each([
    ['{"format":"zelmo-coffre","version":1}', true],
    ['{"format":"zelmo-echange","version":1}', false],
    ['["zelmo-coffre"]', false],
    ['{"format":"zelmo-coffre"', false],
    ['', false],
  ])('%s', (texte, attendu) => expect(estFichierProtege(texte)).toBe(attendu));
});

describe('opening and writing through the commands', () => {
  afterEach(() => vi.unstubAllGlobals());
  const plat = fichierBrut((f) => f.evaluations.push({ modele: { id: 'a' }, donneesEleves: { promotionId: '', champs: { eleves: 'Ana' } } }));

  it('a cancelled open ends silently; a plain file is read as plain, students ignored', async () => {
    const demander = vi.fn();
    expect(await ouvrirFichierRecu(demander, async () => null)).toBeNull();
    const lu = (await ouvrirFichierRecu(demander, async () => plat)) as FichierEchange;
    expect(lu.evaluations[0]!.donneesEleves).toBeNull();
    expect(demander).not.toHaveBeenCalled();
  });

  it('a sealed file asks for its password: giving up ends silently, else its text is read as protected', async () => {
    const scelle = '{"format":"zelmo-coffre","version":1}';
    expect(await ouvrirFichierRecu(async () => null, async () => scelle)).toBeNull();
    const demander = vi.fn(async () => plat);
    const lu = (await ouvrirFichierRecu(demander, async () => scelle)) as FichierEchange;
    expect(demander).toHaveBeenCalledWith(scelle);
    expect(lu.evaluations[0]!.donneesEleves).toEqual({ promotionId: '', champs: { eleves: 'Ana' } });
    expect(await ouvrirFichierRecu(async () => 'pas un fichier', async () => scelle)).toBe('illisible');
  });

  it('the open command: a file too large rejects with its code, a cancelled dialog is null', async () => {
    const canal = simulerCanal();
    canal.repondre('ouvrir_fichier_echange', null);
    expect(await ouvrirFichierRecu(async () => null)).toBeNull();
    canal.repondre('ouvrir_fichier_echange', () => {
      throw new Echec('fichier-trop-volumineux');
    });
    await expect(ouvrirFichierRecu(async () => null)).rejects.toEqual(new ErreurDuCoffre('fichier-trop-volumineux'));
  });

  it('writes a plain file through the document save, a file with students sealed under the password', async () => {
    const { entrees, catalogue } = await installation();
    const fichier = composerFichierEchange(entrees, new Set(['f1']), CREE, 'Ana', catalogue, [], false);
    const canal = simulerCanal();
    canal.repondre('enregistrer_fichier', true);
    canal.repondre('enregistrer_fichier_protege', false);
    expect(await ecrireFichierEchange(fichier, null)).toBe(true);
    // The plain file's bytes are its JSON text (the fake channel reads a body as JSON).
    expect(canal.appels[0]).toEqual({ nom: 'enregistrer_fichier', args: JSON.parse(texteFichierEchange(fichier)) });
    expect(await ecrireFichierEchange(fichier, 'motdepasse')).toBe(false);
    expect(canal.appels[1]).toEqual({ nom: 'enregistrer_fichier_protege', args: { nomPropose: 'evaluations.zelmo', texte: texteFichierEchange(fichier), motDePasse: 'motdepasse' } });
  });
});
