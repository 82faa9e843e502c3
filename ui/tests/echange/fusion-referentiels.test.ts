// Received frameworks: their state against the local catalogue, the differences shown, and how
// they are added (a version of the local diploma, or a new diploma) with the dictionaries merged.
import { describe, expect, it } from 'vitest';
import type { Catalogue, EntreeCatalogue } from '../../coffre/catalogue';
import { composerFichierEchange, lireFichierEchange, type ElementReferentiel, type FichierEchange, type Structure } from '../../echange/fichier-echange';
import {
  ajouterVersion,
  appliquerReferentiels,
  comparerReferentiels,
  creerDiplome,
  diplomeReutilisable,
  ecartsReferentiel,
  etatReferentiel,
  fusionnerDictionnaire,
  genererIdentifiant,
} from '../../echange/fusion-referentiels';
import { catalogueDe, donnees, entreesDe, lire, type Brut } from './echange-atelier';

function compteur(): (nature: string) => string {
  let n = 0;
  return (nature) => nature.charAt(0) + 'n' + ++n;
}

function entree(e: Partial<EntreeCatalogue>): EntreeCatalogue {
  return { diplomeId: 'd1', diplome: 'DN MADE', mention: 'Objet', versionId: '', dateVersion: '', enVigueur: false, contenu: {}, empreinte: 'E0', ...e };
}

const CATALOGUE: Catalogue = [
  entree({ empreinte: 'W' }),
  entree({ versionId: 'v2', dateVersion: '2026-09-01', enVigueur: true, empreinte: 'A' }),
  entree({ versionId: 'v1', dateVersion: '2025-09-01', empreinte: 'W' }),
  entree({ diplomeId: 'd2', mention: 'Espace', empreinte: 'S' }),
];

describe('etatReferentiel', () => {
  const base = (mention: string, empreinte: string) => ({ diplome: 'dn  made', mention, empreinte, dateVersion: '' });
  it.each<[string, ReturnType<typeof base> | null, unknown]>([
    ['no base', null, { etat: 'inconnue' }],
    ['no local diploma of that name and mention', base('Textile', 'W'), { etat: 'diplome-absent' }],
    ['the diploma, but no version with that fingerprint', base('Objet', 'S'), { etat: 'different' }],
    ['the same: the first validated version with it', base('OBJET', 'W'), { etat: 'identique', versionId: 'v1' }],
    ['the same as the working framework only', base('Espace', 'S'), { etat: 'identique', versionId: '' }],
  ])('%s', (_, b, attendu) => expect(etatReferentiel(b, CATALOGUE)).toEqual(attendu));
});

describe('ecartsReferentiel', () => {
  const local = {
    meta: { niveaux: [] },
    blocs: [{ num: '1', nom: 'Concevoir' }, { num: '2', nom: 'Réaliser' }],
    ues: [{ nom: 'UE 1', code: 'U1', couleur: '#000' }],
    ecs: [{ id: 'e1', nom: 'Atelier', sems: ['S1'] }],
    competences: [{ code: 'C1', libelle: 'Analyser' }, { code: 'C2', libelle: 'Dire' }, { code: 'C3', libelle: 'Faire' }],
  };
  const recu = {
    blocs: [{ num: '1', nom: 'Concevoir' }, { num: 3, nom: 'Transmettre' }],
    ues: [{ nom: 'UE 1', code: 'U1', couleur: '#fff' }],
    ecs: [{ id: 'x9', nom: 'Atelier', sems: ['S1', 'S2'] }, 'abîmé'],
    competences: [{ code: 'C4', libelle: 'Neuve' }, { code: 'C1', libelle: 'Analyser' }, { code: 'C3', libelle: 'Faire autrement' }, { code: 'C3', libelle: 'Faire' }],
  };

  it('per kind: added in received order, removed in local order, changed; ids and colours aside; a later duplicate wins', () => {
    expect(ecartsReferentiel(local, recu)).toEqual({
      blocs: { ajoutes: ['3'], retires: ['2'], modifies: [] },
      ues: { ajoutes: [], retires: [], modifies: [] },
      ecs: { ajoutes: [], retires: [], modifies: ['Atelier'] },
      competences: { ajoutes: ['C4'], retires: ['C2'], modifies: [] },
    });
  });

  it('with no local content every received key is added', () => {
    expect(ecartsReferentiel(null, recu).competences).toEqual({ ajoutes: ['C4', 'C1', 'C3'], retires: [], modifies: [] });
  });
});

/** A sender "DN MADE — Objet" whose framework differs from the default fixture by one wording. */
async function fichierRecu(changer: (d: Brut) => void = () => {}, diplomes = ['d1']): Promise<FichierEchange> {
  const d = donnees();
  changer(d);
  const entrees = entreesDe(d);
  const f = composerFichierEchange(entrees, new Set(), '2026-12-01T08:00:00.000Z', 'Ben', await catalogueDe(entrees), diplomes, false);
  return lireFichierEchange(JSON.stringify(f), false) as FichierEchange;
}

describe('comparerReferentiels', () => {
  it('same fingerprint: nothing to do; another one: a new version; an unknown diploma: a new diploma', async () => {
    const local = entreesDe(donnees());
    const catalogue = await catalogueDe(local);
    const fichier = await fichierRecu((d) => {
      d.diplomes.push({ id: 'dT', nom: 'DN MADE', mention: 'Textile', code: 'DNT', duree: 3 }, { id: 'dO', nom: 'dn made', mention: 'OBJET', code: 'DNO', duree: 3 });
      d.refs.dT = structuredClone(d.refs.d1);
      d.refs.dO = structuredClone(d.refs.d1);
      d.refs.dO.competences.pop();
    }, ['d1', 'dT', 'dO']);
    const lignes = comparerReferentiels(fichier, catalogue);
    expect(lignes.map((l) => [l.action, l.diplomeId, l.mention])).toEqual([
      ['aucune', '', 'Objet'],
      ['creer-diplome', '', 'Textile'],
      ['ajouter', 'd1', 'OBJET'],
    ]);
    expect(lignes[0]!.identifiant).toBe('dn made|objet|' + catalogue[0]!.empreinte);
    expect(lignes[1]!.differences).toBeNull();
    expect(lignes[2]!.differences!.competences).toEqual({ ajoutes: [], retires: ['C1.2'], modifies: [] });
    expect(lignes[2]!.recu).toBe(fichier.referentiels[2]);
  });
});

const vide = (): Structure => ({ ues: [], ecs: [], blocs: [], competences: [] });

describe('fusionnerDictionnaire', () => {
  const dicoLocal = (): Structure => ({
    ...vide(),
    ues: [{ id: 'u1', nom: 'UE 1', code: 'U1', couleur: '#local' }],
    ecs: [{ id: 'e1', nom: 'Atelier' }, { id: 'e2', nom: 'Humanités' }],
    competences: [{ id: 'c1', code: 'C1', libelle: 'Analyser' }],
  });

  it('maps each received element: kept, appended under its id, matched by natural key, or renumbered', () => {
    const recu = {
      dictionnaire: {
        ...vide(),
        ues: [{ id: 'u1', nom: 'UE 1', code: 'U1', couleur: '#recu' }], // same id, same key: local kept, colour included
        ecs: [
          { id: 'e9', nom: 'Atelier' }, // unknown id: appended as it is, although "Atelier" exists as e1
          { id: 'e2', nom: 'Atelier' }, // e2 here is another element: mapped to the local "Atelier"
          { id: 'e1', nom: 'Design' }, // e1 here is another element, unknown locally: a new id
        ],
        competences: [{ id: 'c1', code: 'C1' }], // missing libelle counts as empty: another key, new id
      },
      structure: {
        ...vide(),
        ues: [{ id: 'u1', sems: ['S1'] }],
        ecs: [{ id: 'e2', ueId: 'u1' }, { id: 'e1', ueId: 'u1' }, { id: 'e9', ueId: 'inconnue' }],
        competences: [{ id: 'c1', ecs: [{ id: 'e1', sems: ['S1'] }, { id: 'e2', sems: [] }, { id: 'e7' }, 'abîmé'] }],
      },
    };
    const avant = JSON.stringify(recu);
    const { dico, structure } = fusionnerDictionnaire(dicoLocal(), recu, compteur());
    expect(dico.ues).toEqual([{ id: 'u1', nom: 'UE 1', code: 'U1', couleur: '#local' }]);
    expect(dico.ecs).toEqual([{ id: 'e1', nom: 'Atelier' }, { id: 'e2', nom: 'Humanités' }, { id: 'e9', nom: 'Atelier' }, { id: 'en1', nom: 'Design' }]);
    expect(dico.competences).toEqual([{ id: 'c1', code: 'C1', libelle: 'Analyser' }, { id: 'cn2', code: 'C1' }]);
    expect(structure.ecs).toEqual([{ id: 'e1', ueId: 'u1' }, { id: 'en1', ueId: 'u1' }, { id: 'e9', ueId: 'inconnue' }]);
    expect(structure.competences).toEqual([{ id: 'cn2', ecs: [{ id: 'en1', sems: ['S1'] }, { id: 'e1', sems: [] }, { id: 'e7' }, 'abîmé'] }]);
    expect(JSON.stringify(recu)).toBe(avant); // the received element is not touched: applying again gives the same
  });
});

const recuSimple = (): ElementReferentiel => ({
  diplome: 'DN MADE',
  mention: 'Textile',
  empreinte: 'T',
  dateVersion: '2026-06-01',
  structure: { ...vide(), competences: [{ id: 'cT', bloc: '', ecs: [] }] },
  dictionnaire: { ...vide(), competences: [{ id: 'cT', code: 'T1', libelle: 'Tisser' }] },
  contenuLisible: { meta: { niveaux: [{ annee: 1, code: 'T1', label: 'Initié' }] }, competences: [{ code: 'T1', libelle: 'Tisser' }] },
});
const VERSION = { id: 'vR', date: '2026-06-01', note: 'Reçu de Ben le 01/12/2026 09:00' };

describe('ajouterVersion', () => {
  it('appends the version to the diploma, leaving the one in force, the working framework and the active diploma alone', () => {
    const record = { ...JSON.parse(entreesDe(donnees())['dnmade.data']!), versions: { d1: [{ id: 'v1', date: '2025-01-01', note: '', snap: vide() }] }, valide: { d1: 'v1' } };
    const avant = JSON.stringify(record);
    const apres = ajouterVersion(record, 'd1', recuSimple(), VERSION, compteur())!;
    expect(apres.versions).toEqual({ d1: [record.versions.d1[0], { ...VERSION, snap: recuSimple().structure }] });
    expect([apres.valide, apres.refs, apres.activeDiplome]).toEqual([record.valide, record.refs, record.activeDiplome]);
    expect((apres.dico as Structure).competences.map((c) => c.id)).toEqual(['c1', 'c2', 'cT']);
    expect(JSON.stringify(record)).toBe(avant);
    // A diploma without a list gets one.
    expect(ajouterVersion({ dico: vide() }, 'd9', recuSimple(), VERSION, compteur())!.versions).toEqual({ d9: [{ ...VERSION, snap: recuSimple().structure }] });
  });

  it.each([
    ['not an object', []],
    ['no dictionary', { diplomes: [] }],
    ['a dictionary kind missing', { dico: { ues: [], ecs: [], blocs: [] } }],
    ['a dictionary element without id', { dico: { ...vide(), ecs: [{ nom: 'x' }] } }],
  ])('a record with %s: none', (_, record) => {
    expect(ajouterVersion(record, 'd1', recuSimple(), VERSION, compteur())).toBeNull();
    expect(creerDiplome(record, recuSimple(), VERSION, null, compteur())).toBeNull();
  });
});

describe('diplomeReutilisable', () => {
  const seul = (d: Brut = {}) => ({ diplomes: [{ id: 'd0', nom: 'Nouveau diplôme', mention: '' }], refs: { d0: vide() }, versions: {}, ...d });
  it.each<[string, Brut, string[], string | null]>([
    ["a fresh installation's lone empty diploma", seul(), [], 'd0'],
    ['its framework absent', seul({ refs: {} }), [], 'd0'],
    ['its framework malformed', seul({ refs: { d0: { ues: 'x' } } }), [], 'd0'],
    ['an empty version list', seul({ versions: { d0: [] } }), [], 'd0'],
    ['followed by a promotion', seul(), ['d0'], null],
    ['with a competency', seul({ refs: { d0: { ...vide(), competences: [{ id: 'c1' }] } } }), [], null],
    ['with a version', seul({ versions: { d0: [{ id: 'v1' }] } }), [], null],
    ['two diplomas', seul({ diplomes: [{ id: 'd0' }, { id: 'd1' }] }), [], null],
    ['a diploma without string id', seul({ diplomes: [{ id: 3 }] }), [], null],
  ])('%s', (_, record, promos, attendu) => expect(diplomeReutilisable(record, new Set(promos))).toBe(attendu));
});

describe('creerDiplome', () => {
  it('a new diploma: its framework in force as the working framework and a single version', () => {
    const record = JSON.parse(entreesDe(donnees())['dnmade.data']!);
    const { record: apres, diplomeId } = creerDiplome(record, recuSimple(), VERSION, null, compteur())!;
    expect(diplomeId).toBe('dn1');
    expect(apres.diplomes).toEqual([...record.diplomes, { id: 'dn1', nom: 'DN MADE', mention: 'Textile' }]);
    expect((apres.refs as Brut).dn1).toEqual(recuSimple().structure);
    expect((apres.versions as Brut).dn1).toEqual([{ ...VERSION, snap: recuSimple().structure }]);
    expect((apres.valide as Brut).dn1).toBe('vR');
    expect(apres.activeDiplome).toBe('d1');
    expect(apres.niveaux).toEqual(record.niveaux); // the record's own levels stay
  });

  it("reusing the lone empty diploma: renamed, other fields kept, made active; year levels taken when it has none", () => {
    const record = { diplomes: [{ id: 'd0', nom: 'Nouveau diplôme', mention: '', code: 'X', duree: 2 }], activeDiplome: 'd0', dico: vide(), refs: { d0: vide() }, niveaux: [] };
    const { record: apres, diplomeId } = creerDiplome(record, recuSimple(), VERSION, 'd0', compteur())!;
    expect(diplomeId).toBe('d0');
    expect(apres.diplomes).toEqual([{ id: 'd0', nom: 'DN MADE', mention: 'Textile', code: 'X', duree: 2 }]);
    expect(apres.activeDiplome).toBe('d0');
    expect(apres.niveaux).toEqual([{ annee: 1, code: 'T1', label: 'Initié' }]);
    expect(apres.valide).toEqual({ d0: 'vR' });
  });
});

describe('appliquerReferentiels', () => {
  async function preparer(fichier: FichierEchange, local = donnees(), promos: Brut[] = []) {
    const entrees = entreesDe(local, { 'dnmade.promos': promos });
    const catalogue = await catalogueDe(entrees);
    return { entrees, lignes: comparerReferentiels(fichier, catalogue) };
  }
  const options = { dateDuJour: '2026-12-16', note: 'Reçu de Ben le 16/12/2026 20:00', generer: compteur() };

  it('adds the ticked lines once each, dated from the file or today, with the note; maps each line to its version', async () => {
    const fichier = await fichierRecu((d) => {
      d.dico.competences[0].libelle = 'Analyser autrement';
      d.diplomes.push({ id: 'dT', nom: 'DN MADE', mention: 'Textile', code: 'DNT', duree: 3 });
      d.refs.dT = structuredClone(d.refs.d1);
      d.versions = { dT: [{ id: 'vT', date: '2026-05-01', note: 'sa note', snap: structuredClone(d.refs.d1) }] };
      d.valide = { dT: 'vT' };
    }, ['d1', 'dT', 'd1']);
    const { entrees, lignes } = await preparer(fichier);
    expect(lignes.map((l) => l.action)).toEqual(['ajouter', 'creer-diplome', 'ajouter']);
    const { entrees: apres, versionsCreees } = appliquerReferentiels(entrees, lignes, new Set(lignes.map((l) => l.identifiant)), { ...options, generer: compteur() });
    const record = lire(apres, 'dnmade.data');
    expect(record.versions.d1).toEqual([{ id: 'vn1', date: '2026-12-16', note: options.note, snap: expect.any(Object) }]);
    const textile = record.diplomes.find((d: Brut) => d.mention === 'Textile');
    expect(record.versions[textile.id]).toEqual([{ id: expect.any(String), date: '2026-05-01', note: options.note, snap: expect.any(Object) }]);
    expect([...versionsCreees]).toEqual([[lignes[0]!.identifiant, 'vn1'], [lignes[1]!.identifiant, record.valide[textile.id]]]);
    // The changed wording got its own dictionary element; the local one is untouched.
    expect(record.dico.competences.map((c: Brut) => c.libelle)).toEqual(['Analyser une demande', 'Formuler une intention', 'Analyser autrement']);
    expect(apres['dnmade.promos']).toBe(entrees['dnmade.promos']);
    // Loaded by the workspace layer, each added version is the very framework that was sent.
    const catalogue = await catalogueDe(apres);
    for (const [identifiant, versionId] of versionsCreees) {
      const recu = lignes.find((l) => l.identifiant === identifiant)!.recu;
      expect(catalogue.find((e) => e.versionId === versionId)!.empreinte).toBe(recu.empreinte);
    }
  });

  it('unticked and identical lines, or a malformed record, leave the entries as they were', async () => {
    const fichier = await fichierRecu((d) => (d.dico.competences[0].libelle = 'Autre'));
    const { entrees, lignes } = await preparer(fichier);
    expect(appliquerReferentiels(entrees, lignes, new Set(), options).entrees).toBe(entrees);
    const identique = await preparer(await fichierRecu());
    expect(appliquerReferentiels(identique.entrees, identique.lignes, new Set(identique.lignes.map((l) => l.identifiant)), options).entrees).toBe(identique.entrees);
    const casse = { ...entrees, 'dnmade.data': '{"dico":"abîmé"}' };
    const r = appliquerReferentiels(casse, lignes, new Set([lignes[0]!.identifiant]), options);
    expect(r.entrees).toBe(casse);
    expect(r.versionsCreees.size).toBe(0);
  });

  it('on a fresh installation the first new diploma takes the empty one and becomes active, a second one is created', async () => {
    const fichier = await fichierRecu((d) => {
      d.diplomes.push({ id: 'dT', nom: 'DN MADE', mention: 'Textile', code: 'DNT', duree: 3 });
      d.refs.dT = structuredClone(d.refs.d1);
    }, ['d1', 'dT']);
    const neuf = { diplomes: [{ id: 'd0', nom: 'Nouveau diplôme', mention: '', code: '', duree: 3 }], activeDiplome: 'd0', dico: vide(), refs: { d0: vide() }, niveaux: [], versions: {}, valide: {} };
    const { entrees, lignes } = await preparer(fichier, neuf as Brut);
    expect(lignes.map((l) => l.action)).toEqual(['creer-diplome', 'creer-diplome']);
    const record = lire(appliquerReferentiels(entrees, lignes, new Set(lignes.map((l) => l.identifiant)), options).entrees, 'dnmade.data');
    expect(record.diplomes.map((d: Brut) => [d.id === 'd0', d.mention])).toEqual([[true, 'Objet'], [false, 'Textile']]);
    expect(record.activeDiplome).toBe('d0');
    expect(record.niveaux).toHaveLength(3);
    const catalogue = await catalogueDe({ ...entrees, 'dnmade.data': JSON.stringify(record) });
    expect(catalogue.map((e) => [e.mention, e.versionId === '' ? 'travail' : 'version', e.enVigueur, e.empreinte])).toEqual([
      ['Objet', 'travail', false, fichier.referentiels[0]!.empreinte],
      ['Objet', 'version', true, fichier.referentiels[0]!.empreinte],
      ['Textile', 'travail', false, fichier.referentiels[1]!.empreinte],
      ['Textile', 'version', true, fichier.referentiels[1]!.empreinte],
    ]);
  });

  it('a local promotion on the lone diploma keeps it from being reused', async () => {
    const fichier = await fichierRecu();
    const neuf = { diplomes: [{ id: 'd0', nom: 'Nouveau diplôme', mention: '' }], activeDiplome: 'd0', dico: vide(), refs: {}, versions: {}, valide: {} };
    const { entrees, lignes } = await preparer(fichier, neuf as Brut, [{ id: 'p', diplomeId: 'd0', debut: 2026, liste: [] }]);
    const record = lire(appliquerReferentiels(entrees, lignes, new Set([lignes[0]!.identifiant]), options).entrees, 'dnmade.data');
    expect(record.diplomes).toHaveLength(2);
    expect(record.activeDiplome).toBe('d0');
  });

  it('two frameworks of one new diploma and mention make one diploma with two versions, not two diplomas', async () => {
    const fichier = await fichierRecu((d) => {
      d.diplomes = [{ id: 'a', nom: 'DN MADE', mention: 'Textile', code: 'DNT', duree: 3 }, { id: 'b', nom: 'DN MADE', mention: 'textile', code: 'DNT', duree: 3 }];
      d.activeDiplome = 'a';
      d.refs = { a: structuredClone(d.refs.d1), b: structuredClone(d.refs.d1) };
      d.refs.b.competences.pop();
    }, ['a', 'b']);
    const { entrees, lignes } = await preparer(fichier);
    const record = lire(appliquerReferentiels(entrees, lignes, new Set(lignes.map((l) => l.identifiant)), options).entrees, 'dnmade.data');
    const textiles = record.diplomes.filter((d: Brut) => d.mention.toLowerCase() === 'textile');
    expect(textiles).toHaveLength(1);
    expect(record.versions[textiles[0].id]).toHaveLength(2);
    expect(record.valide[textiles[0].id]).toBe(record.versions[textiles[0].id][0].id);
  });
});

describe('genererIdentifiant', () => {
  it.each([
    ['version', /^v[0-9a-f]{8}$/],
    ['diplome', /^d[0-9a-f]{8}$/],
    ['competences', /^c[0-9a-f]{8}$/],
    ['s', /^s[0-9a-f]{8}$/],
  ])('%s', (nature, forme) => expect(genererIdentifiant(nature)).toMatch(forme));
});
