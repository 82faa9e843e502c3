import { describe, expect, it } from 'vitest';
import {
  effacerEleve, extraireDonneesEleve, identifiantsDansFiche, libelleEleve, lignesSaisiesDuNom, listerEleves,
  listeSaisie, nomFichierDonnees, panneauDonneesVisible, retirerLignesSaisies, texteFichierDonnees,
  type EntreeEleve,
} from '../../droits/donnees-eleve';
import type { Entrees } from '../../socle/magasin';
import { normaliserComparaison } from '../../socle/noms';

// A small workspace: Alice Martin in two saved sheets and the draft, a namesake "alice  MARTIN"
// in a hand-typed list, her name in free texts, and the example snapshot holding her too.
const ALICE = 's-alice-7';
const resAlice1 = { n: { 'one:C1': 2 }, p: { 'one:C1': 60 }, obs: { 'one:C1': 'Soigné.' }, appr: 'Bon travail.', rendu: '2026-03-02' };
const resAlice2 = { n: { 'one:C2': 1 }, nr: '2026-04-01' };
const resHomonyme = { n: { 'one:C1': 0 }, appr: 'Une autre élève.' };

function espace(): Entrees {
  const promos = [
    {
      id: 'p1', nom: 'DNO-2024-2027', debut: 2024, diplomeId: 'd0',
      liste: [{ id: ALICE, nom: 'Alice Martin' }, { id: 's-bruno-1', nom: 'Bruno Petit', note: 'gardé tel quel' }],
      eleves: 'Alice Martin\nBruno Petit',
    },
    { id: 'p2', nom: 'DNO-2025-2028', debut: 2025, diplomeId: 'd0', liste: [{ id: 's-chloe-2', nom: 'Chloé Durand' }], eleves: 'Chloé Durand' },
    'pas un objet',
  ];
  const f1 = {
    id: 'f1', titre: 'Mobilier', semestre: 'S3', classes: ['DNO-2024-2027'], promoId: 'p1',
    consignes: 'Présentation par Alice Martin en ouverture.',
    res: { [ALICE]: resAlice1, 's-bruno-1': { n: { 'one:C1': 3 }, appr: 'Aide Alice Martin.' } },
    eleveIds: [ALICE, 's-bruno-1'],
  };
  const f2 = { id: 'f2', titre: 'Fiche de lecture', semestre: 'S1', classes: ['DNO-2024-2027', 7], res: { [ALICE]: resAlice2 }, eleveId: ALICE };
  const f3 = {
    id: 'f3', titre: 'Atelier libre', semestre: 'S2', classes: [],
    eleves: 'Zoé Roux\n\n  alice  MARTIN \nYann Blanc',
    res: { libre0: { n: { a: 1 } }, libre1: resHomonyme, libre2: { n: { a: 2 } } },
    eleveIds: ['libre1', 'libre2'],
  };
  const brouillon = { ...f1, res: { [ALICE]: resAlice1 } };
  const exemple = {
    avant: { 'dnmade.promos': JSON.stringify(promos.slice(0, 1)), 'dnmade.fiches': '[]' },
    apres: { 'dnmade.promos': JSON.stringify(promos.slice(0, 2)), 'dnmade.fiches': JSON.stringify([f1]), 'dnmade.draft': JSON.stringify(brouillon) },
  };
  return {
    'dnmade.data': JSON.stringify({ diplomes: [{ id: 'd0', nom: 'DN MADE', duree: 3 }] }),
    'dnmade.promos': JSON.stringify(promos),
    'dnmade.fiches': JSON.stringify([f1, f2, f3, 42]),
    'dnmade.draft': JSON.stringify(brouillon),
    'zelmo.modifications': JSON.stringify({ f1: { le: '2026-03-01T10:00:00.000Z', par: 'Mme Prof' } }),
    'zelmo.exemple': JSON.stringify(exemple),
    'zelmo.identite': JSON.stringify({ id: 'u-1', nom: 'Mme Prof' }),
  };
}

const TEXTES_LIBRES = new Set(['consignes', 'appr', 'obs', 'titre']);

/** Every text of the entries outside free texts (nested JSON texts opened), keys included. */
function textesStructures(valeur: unknown, sortie: string[] = []): string[] {
  if (typeof valeur === 'string') {
    try {
      const v: unknown = JSON.parse(valeur);
      if (v !== null && typeof v === 'object') return textesStructures(v, sortie);
    } catch {
      // plain text
    }
    sortie.push(valeur);
  } else if (Array.isArray(valeur)) valeur.forEach((v) => textesStructures(v, sortie));
  else if (valeur !== null && typeof valeur === 'object') {
    for (const [k, v] of Object.entries(valeur)) {
      sortie.push(k);
      if (!TEXTES_LIBRES.has(k)) textesStructures(v, sortie);
    }
  }
  return sortie;
}

const alice = (e: Entrees) => listerEleves(e).find((x) => x.cle === ALICE)!;

describe('listing the students', () => {
  it('lists promotion students by id and hand-typed names once by name key (a namesake of a promotion student apart), in French order', () => {
    const e = espace();
    const liste = listerEleves(e);
    expect(liste.map(libelleEleve)).toEqual([
      'alice  MARTIN (liste saisie à la main)',
      'Alice Martin (DNO-2024-2027)',
      'Bruno Petit (DNO-2024-2027)',
      'Chloé Durand (DNO-2025-2028)',
      'Yann Blanc (liste saisie à la main)',
      'Zoé Roux (liste saisie à la main)',
    ]);
    expect(liste.find((x) => x.nom === 'Zoé Roux')).toEqual({ cle: 'nom:zoé roux'.normalize('NFD').replace(/\p{M}/gu, ''), nom: 'Zoé Roux', identifiants: [], promotions: [] });
  });

  it('lists a student of two promotions twice, and an unnamed promotion as an empty name', () => {
    const promos = [
      { id: 'a', nom: 'DNO-2023-2026', liste: [{ id: 's1', nom: 'Léa Roy' }] },
      { id: 'b', liste: [{ id: 's2', nom: 'Léa Roy' }, { id: '', nom: 'sans id' }, { id: 's3' }] },
    ];
    const liste = listerEleves({ 'dnmade.promos': JSON.stringify(promos), 'dnmade.draft': JSON.stringify({ eleves: 'LEA  roy\nÉmile' }) });
    expect(liste.map(libelleEleve)).toEqual(['Émile (liste saisie à la main)', 'LEA  roy (liste saisie à la main)', 'Léa Roy (DNO-2023-2026)', 'Léa Roy ()']);
  });

  it('reads damaged entries as empty lists', () => {
    expect(listerEleves({ 'dnmade.promos': '{', 'dnmade.fiches': '"x"', 'dnmade.draft': 'null' })).toEqual([]);
  });

  it('shows the panel with the module Élèves on or some student known', () => {
    expect(panneauDonneesVisible({})).toBe(false);
    expect(panneauDonneesVisible({ 'dnmade.modules': '{"eleves":true}' })).toBe(true);
    expect(panneauDonneesVisible({ 'dnmade.modules': '{"eleves":false}', 'dnmade.draft': '{"eleves":"Ana"}' })).toBe(true);
  });
});

describe('exporting a student', () => {
  it('holds exactly her results in saved sheets, never a namesake’s unless chosen, never the draft', () => {
    const e = espace();
    const fichier = extraireDonneesEleve(e, alice(e), '2026-12-16');
    expect(fichier).toEqual({
      format: 'zelmo-donnees-eleve',
      version: 1,
      extraitLe: '2026-12-16',
      eleve: { nom: 'Alice Martin', promotions: ['DNO-2024-2027'] },
      evaluations: [
        { titre: 'Mobilier', semestre: 'S3', classes: ['DNO-2024-2027'], resultats: resAlice1 },
        { titre: 'Fiche de lecture', semestre: 'S1', classes: ['DNO-2024-2027'], resultats: resAlice2 },
      ],
    });
    // The namesake's line is offered apart, and counts only once chosen.
    const lignes = lignesSaisiesDuNom(e, alice(e));
    expect(lignes).toEqual([{ ficheId: 'f3', rang: 2, titre: 'Atelier libre', position: 1, nom: 'alice  MARTIN' }]);
    expect(extraireDonneesEleve(e, alice(e), '2026-12-16', lignes).evaluations.map((x) => x.resultats)).toEqual([resAlice1, resAlice2, resHomonyme]);
    expect(JSON.parse(texteFichierDonnees(fichier))).toEqual(fichier);
    expect(texteFichierDonnees(fichier)).toContain('\n  "format": "zelmo-donnees-eleve"');
  });

  it('takes a hand-typed student’s own lines, and gives an empty list to a student without results', () => {
    const e = espace();
    // The namesake of a promotion student, listed apart, gets her own line's results and nothing else.
    const homonyme = listerEleves(e).find((x) => x.cle.startsWith('nom:alice'))!;
    expect(extraireDonneesEleve(e, homonyme, '2026-01-02')).toMatchObject({
      eleve: { nom: 'alice  MARTIN', promotions: [] },
      evaluations: [{ titre: 'Atelier libre', semestre: 'S2', classes: [], resultats: resHomonyme }],
    });
    const yann = listerEleves(e).find((x) => x.nom === 'Yann Blanc')!;
    expect(extraireDonneesEleve(e, yann, '2026-01-02').evaluations).toEqual([
      { titre: 'Atelier libre', semestre: 'S2', classes: [], resultats: { n: { a: 2 } } },
    ]);
    const chloe = listerEleves(e).find((x) => x.nom === 'Chloé Durand')!;
    expect(extraireDonneesEleve(e, chloe, '2026-01-02').evaluations).toEqual([]);
  });

  it('finds a student’s ids in a sheet: the promotion id, then the lines bearing the name', () => {
    expect(identifiantsDansFiche({ eleves: 'X\nAlice Martin\n\nalice martin' }, alice(espace()))).toEqual([ALICE, 'libre1', 'libre2']);
  });

  it.each([
    ['Alice Martin', 'Données ZELMO - Alice Martin - 2026-12-16.json'],
    ['Jean/Paul: "Dupont" <b>|x', 'Données ZELMO - Jean Paul Dupont b x - 2026-12-16.json'],
    [' \\/ ', 'Données ZELMO - eleve - 2026-12-16.json'],
  ])('names the file of %j', (nom, attendu) => {
    expect(nomFichierDonnees({ cle: 'x', nom, identifiants: [], promotions: [] }, '2026-12-16')).toBe(attendu);
  });
});

describe('erasing a student', () => {
  it('leaves her name and id nowhere but in free texts, everywhere the workspace keeps students', () => {
    const e = espace();
    const { entrees, bilan } = effacerEleve(e, alice(e));
    expect(bilan).toEqual({ promotions: 1, evaluations: 4, listesSaisies: 1 });
    const textes = textesStructures(entrees).join('\u0000');
    expect(textes).not.toContain(ALICE);
    expect(normaliserComparaison(textes)).not.toContain('alice martin');
    // Free texts are not searched: the confirmation says so.
    expect(JSON.parse(entrees['dnmade.fiches']!)[0].consignes).toBe('Présentation par Alice Martin en ouverture.');

    const promos = JSON.parse(entrees['dnmade.promos']!);
    expect(promos[0]).toMatchObject({ liste: [{ id: 's-bruno-1', nom: 'Bruno Petit' }], eleves: 'Bruno Petit' });
    expect(promos[0].liste[0]).toEqual({ id: 's-bruno-1', nom: 'Bruno Petit' });
    expect(promos[1]).toEqual(JSON.parse(e['dnmade.promos']!)[1]);
    expect(promos[2]).toBe('pas un objet');
    const [f1, f2, f3, autre] = JSON.parse(entrees['dnmade.fiches']!);
    expect(f1.res).toEqual({ 's-bruno-1': { n: { 'one:C1': 3 }, appr: 'Aide Alice Martin.' } });
    expect(f1.eleveIds).toEqual(['s-bruno-1']);
    expect(f2).not.toHaveProperty('eleveId');
    // The namesake's line goes too (the confirmation warns of it); the next line's results follow it.
    expect(f3.eleves).toBe('Zoé Roux\nYann Blanc');
    expect(f3.res).toEqual({ libre0: { n: { a: 1 } }, libre1: { n: { a: 2 } } });
    expect(f3.eleveIds).toEqual(['libre1']);
    expect(autre).toBe(42);
    expect(JSON.parse(entrees['dnmade.draft']!).res).toEqual({});
    // Nothing else changes: the journal, the identity, the record.
    for (const cle of ['zelmo.modifications', 'zelmo.identite', 'dnmade.data']) expect(entrees[cle]).toBe(e[cle]);
    // The caller's entries are untouched.
    expect(e).toEqual(espace());
  });

  it('erases from both sets of the example snapshot, so that removing the example cannot bring her back', () => {
    const e = espace();
    const { entrees } = effacerEleve(e, alice(e));
    const ex = JSON.parse(entrees['zelmo.exemple']!);
    expect(JSON.stringify(ex)).not.toContain(ALICE);
    expect(JSON.parse(ex.avant['dnmade.promos'])[0].liste).toEqual([{ id: 's-bruno-1', nom: 'Bruno Petit' }]);
    expect(JSON.parse(ex.apres['dnmade.draft']).res).toEqual({});
  });

  it('keeps the following lines’ results on their students when a hand-typed line goes (A, empty, B, C without B)', () => {
    const fiche = { id: 'f', eleves: 'A\n\nB\nC', res: { libre0: { n: { x: 0 } }, libre1: { n: { x: 1 } }, libre2: { n: { x: 2 } }, autre: 1 }, eleveIds: ['libre2', 'libre1', 's9'] };
    const e = { 'dnmade.fiches': JSON.stringify([fiche]) };
    const b = listerEleves(e).find((x) => x.nom === 'B')!;
    const { entrees, bilan } = effacerEleve(e, b);
    expect(bilan).toEqual({ promotions: 0, evaluations: 1, listesSaisies: 1 });
    expect(JSON.parse(entrees['dnmade.fiches']!)[0]).toEqual({
      id: 'f', eleves: 'A\nC', res: { libre0: { n: { x: 0 } }, libre1: { n: { x: 2 } }, autre: 1 }, eleveIds: ['libre1', 's9'],
    });
  });

  it('renumbers around several removed lines and leaves other ids alone', () => {
    const f: Record<string, unknown> = { eleves: 'a\nb\nc\nd\ne', res: { libre0: 0, libre1: 1, libre2: 2, libre3: 3, libre4: 4, libre01: 'x', s1: 's' }, eleveId: 'libre4' };
    retirerLignesSaisies(f, [3, 1]);
    expect(f).toEqual({ eleves: 'a\nc\ne', res: { libre0: 0, libre1: 2, libre2: 4, libre01: 'x', s1: 's' }, eleveId: 'libre2' });
  });

  it('by ids only (retention), leaves hand-typed lists and older snapshots alone', () => {
    const e = espace();
    const { entrees, bilan } = effacerEleve(e, { identifiants: [ALICE], nom: '' }, { parNom: false });
    expect(bilan).toEqual({ promotions: 1, evaluations: 3, listesSaisies: 0 });
    expect(JSON.parse(entrees['dnmade.fiches']!)[2]).toEqual(JSON.parse(e['dnmade.fiches']!)[2]);
  });

  it('erases a name from an older promotion kept as text only', () => {
    const e = { 'dnmade.promos': JSON.stringify([{ id: 'p', eleves: 'Léa Roy\nAlice Martin' }]) };
    const entree: EntreeEleve = { cle: 'nom:alice martin', nom: 'Alice Martin', identifiants: [], promotions: [] };
    const { entrees, bilan } = effacerEleve(e, entree);
    expect(JSON.parse(entrees['dnmade.promos']!)).toEqual([{ id: 'p', eleves: 'Léa Roy' }]);
    expect(bilan.promotions).toBe(1);
  });

  it('changes nothing for a student found nowhere, nor in unreadable entries', () => {
    const e = { 'dnmade.promos': '{', 'dnmade.fiches': 'null', 'dnmade.draft': '[]', 'zelmo.exemple': '"x"' };
    const { entrees, bilan } = effacerEleve(e, { nom: 'X', identifiants: ['s1'] });
    expect(entrees).toEqual(e);
    expect(bilan).toEqual({ promotions: 0, evaluations: 0, listesSaisies: 0 });
  });
});

describe('erasing from hand-typed lists, for any list', () => {
  it('every other line keeps its own result and choice; the erased name is gone', async () => {
    const fc = await import('fast-check');
    const nomArb = fc.constantFrom('Ana', 'ana ', 'Bo', 'Chloé', 'CHLOE', 'Dan', '', '  ');
    fc.assert(
      fc.property(fc.array(nomArb, { maxLength: 9 }), fc.constantFrom('Ana', 'Chloé', 'Dan'), (lignes, cible) => {
        const propres = lignes.map((l) => l.trim()).filter(Boolean);
        // Each line's result carries its own name, so a misplaced result shows.
        const res = Object.fromEntries(propres.map((nom, i) => [`libre${i}`, { nom, i }]));
        const eleveIds = propres.map((_, i) => `libre${i}`).filter((_, i) => i % 2 === 0);
        const e = { 'dnmade.fiches': JSON.stringify([{ id: 'f', eleves: lignes.join('\n'), res, eleveIds }]) };
        const { entrees } = effacerEleve(e, { nom: cible, identifiants: [] });
        const f = JSON.parse(entrees['dnmade.fiches']!)[0];
        const restants = listeSaisie(f.eleves);
        expect(restants.some((n) => normaliserComparaison(n) === normaliserComparaison(cible))).toBe(false);
        expect(restants).toEqual(propres.filter((n) => normaliserComparaison(n) !== normaliserComparaison(cible)));
        restants.forEach((nom, k) => expect(f.res[`libre${k}`].nom).toBe(nom));
        expect(Object.keys(f.res)).toHaveLength(restants.length);
        const choisis = (f.eleveIds as string[]).map((id) => f.res[id].i);
        expect(choisis).toEqual(eleveIds.map((id) => res[id]!.i).filter((i) => normaliserComparaison(propres[i]!) !== normaliserComparaison(cible)));
      }),
    );
  });
});
