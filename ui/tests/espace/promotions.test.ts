import { describe, expect, it } from 'vitest';
import { migrateData } from '../../espace/modele/migrations';
import { migPromo, migPromoCohorte, promosEnCours, syncListe } from '../../espace/modele/promotions';
import type { Donnees, Promotion } from '../../espace/modele/types';

const d: Donnees = migrateData({
  diplomes: [
    { id: 'dO', nom: 'DN MADE', mention: 'Objet', code: '' },
    { id: 'dE', nom: 'DN MADE', mention: 'Espace', code: 'ESP', duree: 2 },
  ],
  activeDiplome: 'dO',
});

describe('promotion migrations', () => {
  it('school year 2024-2025, annee 2 and no debut give debut 2023', () => {
    const p = migPromoCohorte({ id: 'p', diplomeId: 'dO', as: '2024-2025', annee: 2, eleves: '' }, d);
    expect(p.debut).toBe(2023);
    expect(p.nom).toBe('DNO-2023-2026');
  });

  it.each([
    ['a start year stored as text', { debut: '2022' }, 2022],
    ['no school year: the current one, year 1', { debut: null }, 2026],
    ['a school year without annee: year 1', { as: '2024-2025' }, 2024],
    ['an unreadable start year', { debut: 'x', as: '2020-2021', annee: 3 }, 2018],
  ])('%s', (_nom, champs, debut) => {
    const p = migPromoCohorte({ id: 'p', diplomeId: 'dE', ...champs }, d, '2026-10-01');
    expect(p.debut).toBe(debut);
    expect(p.nom).toBe(`ESP-${debut}-${debut + 2}`);
  });

  it('drops the older duration, re-attaches an unknown diploma to the active one, builds the list', () => {
    const p = migPromoCohorte({ id: 'p', diplomeId: 'supprime', debut: 2025, duree: 4, eleves: ' Ana \n\n Léo ' }, d);
    expect(p).not.toHaveProperty('duree');
    expect(p.diplomeId).toBe('dO');
    expect(p.liste.map((e) => e.nom)).toEqual(['Ana', 'Léo']);
    expect(p.liste.every((e) => /^s[0-9a-z]+$/.test(e.id))).toBe(true);
    expect(p.eleves).toBe('Ana\nLéo');
  });

  it('keeps an existing list and rewrites the text from it', () => {
    const p = migPromo({ liste: [{ id: 's1', nom: 'Ana' }, 'Zoé', 3], eleves: 'autre chose' });
    expect(p.liste[0]).toEqual({ id: 's1', nom: 'Ana' });
    expect(p.liste[1]!.nom).toBe('Zoé');
    expect(p.eleves).toBe('Ana\nZoé');
  });
});

describe('re-synchronising a student list', () => {
  const promo = (): Promotion => ({
    id: 'p', diplomeId: 'dO', debut: 2025, nom: '', eleves: '',
    liste: [{ id: 's1', nom: 'Ana' }, { id: 's2', nom: 'Léo' }, { id: 's3', nom: 'Léo' }],
  });

  it('two students with the same name keep their two ids', () => {
    const p = syncListe(promo(), 'Léo\nAna\nLéo\n');
    expect(p.liste.map((e) => e.id)).toEqual(['s2', 's1', 's3']);
    expect(p.eleves).toBe('Léo\nAna\nLéo');
  });

  it('a renamed student is a new student; a removed one goes', () => {
    const p = syncListe(promo(), 'Anna\nLéo');
    expect(p.liste[0]!.id).not.toBe('s1');
    expect(p.liste[1]!.id).toBe('s2');
    expect(p.liste).toHaveLength(2);
  });
});

describe('current promotions', () => {
  it('are those whose year of training lies between 1 and the duration', () => {
    const promos = [2022, 2023, 2024, 2025, 2026].map((debut) => ({ id: String(debut), diplomeId: 'dE', debut } as Promotion));
    expect(promosEnCours(promos, d, 'dE', '2025-2026').map((p) => p.id)).toEqual(['2024', '2025']);
    expect(promosEnCours(promos, d, 'dO', '2025-2026')).toEqual([]);
  });
});
