import { describe, expect, it } from 'vitest';
import { creerUi } from '../../espace/modele/interface';
import { changerEtapeRef, changerSemMatrice, changerTypeDico, changerVoletRef } from '../../espace/modele/interface-referentiel';

describe('the tab "Référentiel" state', () => {
  it('opens on the explorer, its radial map, at full zoom', () => {
    const ui = creerUi();
    expect([ui.ref.pane, ui.ref.view, ui.ref.cp, ui.ref.dk, ui.radZoom]).toEqual(['explorer', 'radial', 'ues', 'ues', 1.65]);
  });

  it.each([
    ['pane', (ui: ReturnType<typeof creerUi>, v: boolean) => changerVoletRef(ui, v ? 'definir' : 'explorer')],
    ['step', (ui: ReturnType<typeof creerUi>, v: boolean) => changerEtapeRef(ui, v ? 'tableau' : 'ues')],
    ['kind', (ui: ReturnType<typeof creerUi>, v: boolean) => changerTypeDico(ui, v ? 'ecs' : 'ues')],
    ['matrix semester', (ui: ReturnType<typeof creerUi>, v: boolean) => changerSemMatrice(ui, v ? 'S3' : '')],
  ] as const)('changing %s disarms the armed button and clears a refusal; staying put keeps them', (_quoi, changer) => {
    const ui = creerUi();
    ui.arme = 'ue-u1';
    ui.ref.refus = 'refus';
    expect(changer(ui, false)).toBe(false);
    expect([ui.arme, ui.ref.refus]).toEqual(['ue-u1', 'refus']);
    expect(changer(ui, true)).toBe(true);
    expect([ui.arme, ui.ref.refus]).toEqual([null, null]);
  });
});
