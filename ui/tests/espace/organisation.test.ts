// Editing the establishment: what each edit changes in the records and which keys it stores.
import { describe, expect, it } from 'vitest';
import { asStart } from '../../espace/modele/calendrier';
import { asCourante } from '../../espace/modele/etablissement';
import { ajouterEnseignant, choisirMoi, supprimerEnseignant } from '../../espace/modele/enseignants';
import {
  ajouterEleves, changerDebutPromo, changerDiplomePromo, deplacerEleve, nouvellePromotion, promosTriees, renommerEleve,
  retirerEleve, supprimerPromotion,
} from '../../espace/modele/gestion-promotions';
import { listeOrigine, supprimerLivrable } from '../../espace/modele/livrables';
import {
  anneesNiveaux, changerDuree, dureeLibelle, groupesDiplomes, modifierMention, modifierNiveau, renommerDiplome,
  supprimerDiplome,
} from '../../espace/modele/mentions';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { mesPromoIds } from '../../espace/modele/repartition';
import { espace, lire } from './outils';

const DIPLOMES = [
  { id: 'dO', nom: 'DN MADE', mention: 'Objet', code: '' },
  { id: 'dB', nom: 'BTS', mention: 'Design', code: '' },
  { id: 'dE', nom: ' dn made ', mention: 'Espace', code: 'ESP' },
];
const PROMOS = [
  { id: 'pO24', diplomeId: 'dO', debut: 2024, liste: [{ id: 's1', nom: 'Ana' }, { id: 's2', nom: 'Bruno' }] },
  { id: 'pE25', diplomeId: 'dE', debut: 2025, liste: [{ id: 's3', nom: 'Chloé' }] },
  { id: 'pO25', diplomeId: 'dO', debut: 2025, liste: [] },
  { id: 'pB25', diplomeId: 'dB', debut: 2025, liste: [] },
];
const etablissement = () =>
  espace({
    'dnmade.data': { diplomes: DIPLOMES, activeDiplome: 'dO', enseignants: [{ id: 'tA', nom: 'Ana Lopez' }], moi: 'tA' },
    'dnmade.promos': PROMOS,
  });

describe('diplomas and mentions', () => {
  it('groups mentions by name, trimmed and in lower case, in order of first appearance', () => {
    const { E } = etablissement();
    expect(groupesDiplomes(E.DATA.diplomes).map((g) => g.map((x) => x.id))).toEqual([['dO', 'dE'], ['dB']]);
  });

  it.each([[1, '1 an · 2 sem.'], [3, '3 ans · 6 sem.'], [5, '5 ans · 10 sem.']])('%i year(s) reads "%s"', (k, libelle) => {
    expect(dureeLibelle(k)).toBe(libelle);
  });

  it('a duration set on a group renames its promotions, stores them, and leaves the other diplomas alone', () => {
    const { E, m } = etablissement();
    changerDuree(E, ['dO', 'dE'], 2);
    expect(E.DATA.diplomes.map((x) => x.duree)).toEqual([2, undefined, 2]);
    expect(lire(m, 'dnmade.promos').map((p: { nom: string }) => p.nom))
      .toEqual(['DNO-2024-2026', 'ESP-2025-2027', 'DNO-2025-2027', 'BTD-2025-2028']);
    expect(lire(m, 'dnmade.data').diplomes[0].duree).toBe(2);
  });

  it('renaming a group or changing a code renames and stores the promotions that follow it', () => {
    const { E, m } = etablissement();
    renommerDiplome(E, ['dO', 'dE'], 'Diplôme national');
    modifierMention(E, 'dE', 'code', '');
    expect(lire(m, 'dnmade.promos').map((p: { nom: string }) => p.nom))
      .toEqual(['DIO-2024-2027', 'DIE-2025-2028', 'DIO-2025-2028', 'BTD-2025-2028']);
    expect(groupesDiplomes(E.DATA.diplomes)).toHaveLength(2);
  });

  it('deleting a mention re-attaches its promotions to the active diploma', () => {
    const { E, m } = etablissement();
    expect(supprimerDiplome(E, 'dE')).toBe(true);
    expect(lire(m, 'dnmade.promos')[1]).toMatchObject({ id: 'pE25', diplomeId: 'dO', nom: 'DNO-2025-2028' });
  });

  it('offers one year level per year of the longest diploma, created at its first edit, in order', () => {
    const { E, m } = etablissement();
    expect(anneesNiveaux(E.DATA)).toEqual([1, 2, 3]);
    changerDuree(E, ['dB'], 5);
    expect(anneesNiveaux(E.DATA)).toEqual([1, 2, 3, 4, 5]);
    modifierNiveau(E, 2, 'code', 'G2');
    modifierNiveau(E, 1, 'label', 'Initié');
    expect(lire(m, 'dnmade.data').niveaux).toEqual([
      { annee: 1, code: '', label: 'Initié', semestres: ['S1', 'S2'] },
      { annee: 2, code: 'G2', label: '', semestres: ['S3', 'S4'] },
    ]);
    expect(E.REF.meta.niveaux).toHaveLength(2);
  });
});

describe('teachers and "C\'est moi"', () => {
  it('appends teachers with distinct "t" ids, even within one millisecond', () => {
    const { E } = etablissement();
    const ids = [ajouterEnseignant(E), ajouterEnseignant(E), ajouterEnseignant(E)].map((t) => t.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids.every((id) => /^t[0-9a-z]+$/.test(id))).toBe(true);
    expect(E.DATA.enseignants.at(-1)).toMatchObject({ nom: '', discipline: '' });
  });

  it.each([
    ['tA', 'Répartition de service de Ana Lopez prise en compte.', 'tA'],
    ['', "Personne n'est désigné par « C'est moi » : toutes les promotions sont visibles.", undefined],
    ['inconnu', "Personne n'est désigné par « C'est moi » : toutes les promotions sont visibles.", undefined],
  ])('choosing %j reports "%s" and stores moi %j', (id, rapport, moi) => {
    const { E, m } = etablissement();
    expect(choisirMoi(E, id)).toBe(rapport);
    expect(lire(m, 'dnmade.data').moi).toBe(moi);
  });

  it('deleting the user clears "C\'est moi", so that his promotions filter lifts', () => {
    const { E, m } = etablissement();
    E.DATA.affectH = { '2025-2026': { pO24: { e0: ['tA'] } } };
    expect(mesPromoIds(E.DATA, E.promos)).toEqual(new Set(['pO24']));
    supprimerEnseignant(E, 'tA');
    expect(lire(m, 'dnmade.data')).not.toHaveProperty('moi');
    expect(mesPromoIds(E.DATA, E.promos)).toBeNull();
  });
});

describe('promotions', () => {
  it('lists them by diploma order, then most recent start first', () => {
    const { E } = etablissement();
    expect(promosTriees(E).map((p) => p.id)).toEqual(['pO25', 'pO24', 'pB25', 'pE25']);
  });

  it('a new promotion belongs to the active mention and starts this school year', () => {
    const { E, m } = etablissement();
    const p = nouvellePromotion(E);
    const debut = asStart(asCourante())!;
    expect(p).toMatchObject({ diplomeId: 'dO', debut, nom: `DNO-${debut}-${debut + 3}`, liste: [] });
    expect(lire(m, 'dnmade.promos')).toHaveLength(5);
  });

  it.each([
    ['2026', true, 'DNO-2026-2029'],
    [' 2030 ', true, 'DNO-2030-2033'],
    ['2025.5', false, 'DNO-2024-2027'],
    ['202', false, 'DNO-2024-2027'],
    ['2101', false, 'DNO-2024-2027'],
    ['', false, 'DNO-2024-2027'],
  ])('start year %j: taken %s, named %s', (saisie, pris, nom) => {
    const { E } = etablissement();
    expect(changerDebutPromo(E, 'pO24', saisie)).toBe(pris);
    expect(E.promos[0]!.nom).toBe(nom);
  });

  it('another diploma renames the promotion', () => {
    const { E, m } = etablissement();
    changerDiplomePromo(E, 'pO24', 'dE');
    expect(lire(m, 'dnmade.promos')[0]).toMatchObject({ diplomeId: 'dE', nom: 'ESP-2024-2027' });
  });

  it('deleting a promotion detaches the draft that pointed to it', () => {
    const { E, m } = etablissement();
    E.F.promoId = 'pE25';
    supprimerPromotion(E, 'pO24');
    expect(E.F.promoId).toBe('pE25');
    supprimerPromotion(E, 'pE25');
    expect(lire(m, 'dnmade.draft').promoId).toBe('');
    expect(lire(m, 'dnmade.promos').map((p: { id: string }) => p.id)).toEqual(['pO25', 'pB25']);
  });
});

describe('students', () => {
  it('moving a student to a promotion of another mention keeps his id and reports the mention', () => {
    const { E, m } = etablissement();
    expect(deplacerEleve(E, 'pO24', 's2', 'pE25')).toBe('Bruno → ESP-2025-2028 (dn made mention Espace)');
    const [o24, e25] = lire(m, 'dnmade.promos');
    expect(o24.liste).toEqual([{ id: 's1', nom: 'Ana' }]);
    expect(o24.eleves).toBe('Ana');
    expect(e25.liste).toEqual([{ id: 's3', nom: 'Chloé' }, { id: 's2', nom: 'Bruno' }]);
    expect(e25.eleves).toBe('Chloé\nBruno');
    // Within the same mention, the report names the promotion alone.
    expect(deplacerEleve(E, 'pO24', 's1', 'pO25')).toBe('Ana → DNO-2025-2028');
    expect(deplacerEleve(E, 'pO24', 's2', 'pO24')).toBeNull();
  });

  it('renames in place, removes, and adds one student per non-blank line', () => {
    const { E, m } = etablissement();
    renommerEleve(E, 'pO24', 's1', 'Ana Lopez');
    retirerEleve(E, 'pO24', 's2');
    expect(ajouterEleves(E, 'pO24', '  Zoé Blanc \n\n\tYanis Roux\r\n  ')).toBe(2);
    expect(ajouterEleves(E, 'pO24', ' \n ')).toBe(0);
    const [o24] = lire(m, 'dnmade.promos');
    expect(o24.liste[0]).toEqual({ id: 's1', nom: 'Ana Lopez' });
    expect(o24.liste.slice(1).map((e: { nom: string }) => e.nom)).toEqual(['Zoé Blanc', 'Yanis Roux']);
    expect(new Set(o24.liste.map((e: { id: string }) => e.id)).size).toBe(3);
    expect(o24.eleves).toBe('Ana Lopez\nZoé Blanc\nYanis Roux');
  });
});

describe('deliverables', () => {
  it('a deleted deliverable leaves the draft: its list, its lines and groupings', () => {
    const { E, m } = espace({ 'dnmade.ref': REF_DEFAULT });
    const item = (code: string, livrables: string[]) => ({ code, ecs: [], libelle: '', livrables, op: 'o', coef: 1 });
    E.F.livrables = ['Carnet de projet', 'Diaporama'];
    E.F.items = [item('C1.1', ['Carnet de projet']), item('C2.1', ['Diaporama', 'Carnet de projet'])];
    E.F.ops = [{ id: 'o', libelle: '', livrables: ['Diaporama', 'Carnet de projet'] }];
    expect(supprimerLivrable(E, 0)).toEqual({ nom: 'Carnet de projet', type: '' });
    const brouillon = lire(m, 'dnmade.draft');
    expect(brouillon.livrables).toEqual(['Diaporama']);
    expect(brouillon.items.map((i: { livrables: string[] }) => i.livrables)).toEqual([[], ['Diaporama']]);
    expect(brouillon.ops[0].livrables).toEqual(['Diaporama']);
    expect(lire(m, 'dnmade.data').livrables).toHaveLength(9);
  });

  it('"Liste d\'origine" restores the ten defaults with empty natures', () => {
    const { E, m } = etablissement();
    E.DATA.livrables = [{ nom: 'Maquette', type: 'Plastique' }];
    expect(listeOrigine(E)).toBe("Liste d'origine rétablie.");
    const livrables = lire(m, 'dnmade.data').livrables;
    expect(livrables).toHaveLength(10);
    expect(livrables[0]).toEqual({ nom: 'Carnet de projet', type: '' });
  });
});
