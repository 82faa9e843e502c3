import { describe, expect, it } from 'vitest';
import { detecterAppareil, type Indices } from '../../espace/modele/appareil';
import {
  armer, changerOnglet, changerVoletOrg, creerUi, libelleOnglet, ongletSelectionne, ORG_PANES, TABS,
} from '../../espace/modele/interface';

describe('the tab bar', () => {
  it.each([
    ['saved', 'saved'], ['new', 'saved'], ['prog', 'prog'], ['ref', 'ref'], ['org', 'org'], ['set', 'set'],
  ] as const)('the state %s selects the button %s', (tab, bouton) => expect(ongletSelectionne(tab)).toBe(bouton));

  it('shows full labels on a desktop and short ones, with the full label as tooltip, on a phone', () => {
    expect(TABS.map((t) => libelleOnglet(t.tab, false).texte)).toEqual([
      'Mes évaluations', 'Progression', 'Référentiel', 'Mon établissement', 'Paramètres',
    ]);
    expect(TABS.map((t) => [t.id, libelleOnglet(t.tab, true)])).toEqual([
      ['t-saved', { texte: 'Évaluations', titre: 'Mes évaluations' }],
      ['t-prog', { texte: 'Progression', titre: 'Progression' }],
      ['t-ref', { texte: 'Référentiel', titre: 'Référentiel' }],
      ['t-org', { texte: 'Établissement', titre: 'Mon établissement' }],
      ['t-set', { texte: 'Réglages', titre: 'Paramètres' }],
    ]);
  });

  it('"Mon établissement" opens on "Diplômes et mentions" among its six panes', () => {
    expect(ORG_PANES.map((p) => p.label)).toEqual([
      'Établissement', 'Diplômes et mentions', 'Enseignants', 'Promotions', 'Répartition de service', 'Livrables',
    ]);
    expect(creerUi()).toMatchObject({ tab: 'saved', org: { pane: 'dip' }, arme: null });
  });
});

describe('armed deletions', () => {
  it.each([
    // clicks in order → what each click does
    [['a', 'a'], [false, true]],
    [['a', 'b', 'a'], [false, false, false]],
    [['a', 'b', 'b', 'b'], [false, false, true, false]],
  ])('clicks %j act %j', (clics, actions) => {
    const ui = creerUi();
    expect(clics.map((c) => armer(ui, c))).toEqual(actions);
  });

  it('changing tab or pane disarms; staying on the same one does not', () => {
    const ui = creerUi();
    armer(ui, 'a');
    changerVoletOrg(ui, 'dip');
    expect(ui.arme).toBe('a');
    changerVoletOrg(ui, 'ens');
    expect(ui.arme).toBeNull();
    armer(ui, 'b');
    changerOnglet(ui, 'org');
    expect(ui.arme).toBeNull();
  });
});

describe('the device', () => {
  const bureau: Indices = {
    parametre: null, agent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', pointeurGrossier: false, survol: true,
    pointeurFin: true, largeur: 1920, hauteur: 1080,
  };
  const tactile = { pointeurGrossier: true, survol: false, pointeurFin: false };

  it.each([
    ['a desktop', {}, 'desktop'],
    ['a browser reporting a mobile device', { mobile: true }, 'phone'],
    ['an Android phone', { agent: 'Mozilla/5.0 (Linux; Android 14) Mobile Safari' }, 'phone'],
    ['an Android tablet (no "Mobile")', { agent: 'Mozilla/5.0 (Linux; Android 14) Safari', ...tactile }, 'tablet'],
    ['an iPhone, in any case', { agent: 'Mozilla/5.0 (IPHONE; CPU OS 17)' }, 'phone'],
    ['an Opera Mini', { agent: 'Opera/9.80 (J2ME/MIDP; Opera Mini/9)' }, 'phone'],
    ['a small touch-only screen', { ...tactile, largeur: 390, hauteur: 844 }, 'phone'],
    ['a touch-only screen of exactly 640', { ...tactile, largeur: 1024, hauteur: 640 }, 'phone'],
    ['a large touch-only screen', { ...tactile, largeur: 1024, hauteur: 768 }, 'tablet'],
    ['a touch screen with a mouse too', { ...tactile, pointeurFin: true, largeur: 390, hauteur: 844 }, 'desktop'],
    ['a touch-only screen of unknown size', { ...tactile, largeur: null, hauteur: 500 }, 'phone'],
    ['a touch-only screen of no known side', { ...tactile, largeur: null, hauteur: null }, 'tablet'],
  ] as const)('%s is a %s', (_nom, indices, genre) => {
    const a = detecterAppareil({ ...bureau, ...indices });
    expect(a).toEqual({ kind: genre, auto: genre, force: null, phone: genre === 'phone' });
  });

  it.each([
    ['phone', 'desktop', 'phone', 'phone'],
    ['desktop', 'phone', 'desktop', 'desktop'],
    ['tablet', 'desktop', null, 'desktop'],
    ['', 'desktop', null, 'desktop'],
  ] as const)('the URL parameter %j on a %s forces %s', (parametre, detecte, force, genre) => {
    const mobile = detecte === 'phone';
    const a = detecterAppareil({ ...bureau, parametre, mobile });
    expect(a).toEqual({ kind: genre, auto: detecte, force, phone: genre === 'phone' });
  });
});
