import { describe, expect, it } from 'vitest';
import { anneeCode, autoDipCode, dipCode, dipDuree, dipLabel, promoAnneeAt, promoNomAuto } from '../modele/etablissement';
import type { Diplome, Donnees } from '../modele/types';

const dip = (nom: string, mention: string, code = '', duree?: number): Diplome => ({ id: 'd', nom, mention, code, duree });

describe('diploma codes and labels', () => {
  it.each([
    ['DN MADE', 'Objet', '', 'DNO'],
    ['DN MADE', 'Espace', '', 'DNE'],
    ['DN MADE', 'Espace', ' ESP ', 'ESP'],
    ['d.n. made', 'équipement', '', 'DNÉ'],
    ['BTS', '', '', 'BT'],
  ])('%s / %s / code %j gives %s', (nom, mention, code, attendu) => {
    expect(dipCode(dip(nom, mention, code))).toBe(attendu);
  });

  it('labels with or without a mention', () => {
    expect(dipLabel(dip('DN MADE', 'Objet'))).toBe('DN MADE mention Objet');
    expect(dipLabel(dip('Diplôme', ' '))).toBe('Diplôme');
    expect(autoDipCode(undefined)).toBe('');
  });

  it.each([[undefined, 3], [2, 2], ['4', 4], [0, 3], ['x', 3]])('duration %j reads %i', (duree, attendu) => {
    expect(dipDuree({ duree: duree as number })).toBe(attendu);
  });
});

describe('promotions and years', () => {
  it('names a promotion after its diploma code, start and end', () => {
    expect(promoNomAuto({ debut: 2025 }, dip('DN MADE', 'Objet'))).toBe('DNO-2025-2028');
    expect(promoNomAuto({ debut: 2025 }, dip('DN MADE', 'Objet', '', 2))).toBe('DNO-2025-2027');
    expect(promoNomAuto({ debut: 2025 }, dip('', ''))).toBe('DN-2025-2028');
  });

  it.each([
    ['2026-2027', 2024, 3],
    ['2025-2026', 2024, 2],
    ['2023-2024', 2024, 0],
    ['sans année', 2024, 1],
  ])('in %s a promotion started in %i is in year %i', (as, debut, annee) => {
    expect(promoAnneeAt({ debut }, as)).toBe(annee);
  });

  it('year identifiers follow the year levels, else the diploma code', () => {
    const d = {
      diplomes: [dip('DN MADE', 'Objet')],
      activeDiplome: 'd',
      niveaux: [{ annee: 1, code: ' ', label: '' }, { annee: 2, code: 'G2', label: '' }],
    } as unknown as Donnees;
    expect(anneeCode(1, d)).toBe('DNO1');
    expect(anneeCode(2, d)).toBe('G2');
    expect(anneeCode(3, d, dip('DN MADE', 'Espace', 'ESP'))).toBe('ESP3');
  });
});
