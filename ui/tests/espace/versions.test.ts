import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildData } from '../../espace/modele/construction';
import { saveData } from '../../espace/modele/espace';
import { appliquerVersion, restaurerVersion, supprimerVersion, validerVersion } from '../../espace/modele/gestion-versions';
import { migrateData } from '../../espace/modele/migrations';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { refRemove } from '../../espace/modele/referentiel';
import {
  badgeVersion, computeREF, peutRetablir, promoVid, projeterReferentiel, refAJour, versionActive, versionPourF, versionUsage,
} from '../../espace/modele/versions';
import { sansVue } from '../../espace/modele/vue';
import type { Espace } from '../../espace/modele/types';
import { espace, lire, type MagasinEssai } from './outils';

beforeEach(() => vi.useFakeTimers({ now: new Date('2026-10-15T10:00:00Z') }));
afterEach(() => vi.useRealTimers());

/** The default framework as mention dO, an empty mention dX, two current promotions of dO and three saved sheets. */
function atelier(): { E: Espace; m: MagasinEssai } {
  const data = migrateData(buildData(structuredClone(REF_DEFAULT), []));
  data.diplomes.push({ id: 'dX', nom: 'BTS', mention: '', code: '' });
  return espace({
    'dnmade.data': sansVue(data),
    'dnmade.promos': [
      { id: 'p2', diplomeId: 'd0', debut: 2025, liste: [] },
      { id: 'p1', diplomeId: 'd0', debut: 2026, liste: [] },
      { id: 'px', diplomeId: 'dX', debut: 2026, liste: [] },
    ],
    'dnmade.fiches': [
      { id: 'f1', titre: 'Un', promoId: 'p2', classes: [] },
      { id: 'f2', titre: 'Deux', promoId: '', classes: ['DNO-2026-2029'] },
      { id: 'f3', titre: 'Trois', promoId: 'px', classes: [] },
    ],
  });
}

/** Removes the EC "Stage" from the active mention through its view, as an editor does. */
function retirerStage(E: Espace): void {
  const stage = E.DATA.ecs!.find((e) => e.nom === 'Stage')!;
  refRemove(E.DATA, 'ecs', stage.id);
  saveData(E, false);
}

describe('validating versions', () => {
  it('a first validation pins nothing and reports the current promotions', () => {
    const { E, m } = atelier();
    const v = validerVersion(E, '2026-12-14', '  première  ');
    expect(v).toMatchObject({ prevId: '', dialogue: false, message: 'Référentiel validé — version du 14 décembre 2026, appliquée aux promotions de cette mention.' });
    expect(v.version).toMatchObject({ date: '2026-12-14', note: 'première' });
    expect(v.enCours.map((p) => p.id)).toEqual(['p2', 'p1']);
    expect(lire(m, 'dnmade.data').valide).toEqual({ d0: v.version.id });
    expect(E.promos.every((p) => p.refV === undefined)).toBe(true);
    expect(badgeVersion(E.DATA, 'd0')).toBe('À jour · version du 14 décembre 2026');
  });

  it('a second validation pins what followed the first one, then applies the new one to the ticked promotions', () => {
    const { E, m } = atelier();
    const v1 = validerVersion(E, '2026-11-02').version;
    retirerStage(E);
    expect(badgeVersion(E.DATA, 'd0')).toBe('Modifié depuis la version du 2 novembre 2026');
    const v = validerVersion(E, '2026-12-14', '');
    expect(v).toMatchObject({ prevId: v1.id, dialogue: true, titre: 'Version du 14 décembre 2026 validée' });
    expect(lire(m, 'dnmade.promos').map((p: any) => [p.id, p.refV])).toEqual([['p2', v1.id], ['p1', v1.id], ['px', undefined]]);
    expect(lire(m, 'dnmade.fiches').map((f: any) => f.refV)).toEqual([v1.id, v1.id, undefined]);

    expect(appliquerVersion(E, v.version.id, ['p1'])).toBe('Version du 14 décembre 2026 appliquée à 1 promotion.');
    expect(lire(m, 'dnmade.promos').map((p: any) => p.refV)).toEqual([v1.id, v.version.id, undefined]);
    expect(appliquerVersion(E, v.version.id, ['p1', 'p2'])).toMatch(/appliquée à 2 promotions\.$/);
    expect(appliquerVersion(E, v.version.id, [])).toBe('Version validée, appliquée à aucune promotion en cours.');
  });

  it('a version used by a promotion or a sheet cannot be deleted; the usage says which', () => {
    const { E } = atelier();
    const v1 = validerVersion(E, '2026-11-02').version;
    const v2 = validerVersion(E, '2026-12-14').version;
    appliquerVersion(E, v2.id, ['p1']);
    const usage = versionUsage(E, 'd0', v1.id);
    expect(usage.promos.map((p) => p.id)).toEqual(['p2']);
    expect(usage.fiches.map((f) => f.id)).toEqual(['f1', 'f2']);
    expect(supprimerVersion(E, 'd0', v1.id)).toBe(false);
    expect(supprimerVersion(E, 'd0', v2.id)).toBe(false);
  });

  it('deleting the unused version in force leaves the mention without version in force', () => {
    const { E, m } = atelier();
    E.promos = [];
    E.fiches = [];
    const v = validerVersion(E, '2026-11-02').version;
    expect(supprimerVersion(E, 'd0', v.id)).toBe(true);
    expect(lire(m, 'dnmade.data')).toMatchObject({ versions: { d0: [] }, valide: {} });
    expect(badgeVersion(E.DATA, 'd0')).toBe('Jamais validé — brouillon');
  });
});

describe('restoring a version', () => {
  it('discards the modifications; the badge then reads "À jour"', () => {
    const { E } = atelier();
    const v = validerVersion(E, '2026-11-02').version;
    const avant = JSON.stringify(E.DATA.refs.d0);
    retirerStage(E);
    expect(refAJour(E.DATA, 'd0')).toBe(false);
    expect(peutRetablir(E.DATA, 'd0', v.id)).toBe(true);
    expect(restaurerVersion(E, v.id)).toBe('Version du 2 novembre 2026 rétablie.');
    expect(JSON.stringify(E.DATA.refs.d0)).toBe(avant);
    expect(E.DATA.ecs!.some((e) => e.nom === 'Stage')).toBe(true);
    expect(badgeVersion(E.DATA, 'd0')).toMatch(/^À jour/);
    expect(peutRetablir(E.DATA, 'd0', v.id)).toBe(false);
    expect(restaurerVersion(E, 'inconnue')).toBeNull();
  });
});

describe('the framework a sheet reads', () => {
  it('is the version its promotion follows, even when the working framework changed since', () => {
    const { E } = atelier();
    validerVersion(E, '2026-11-02');
    retirerStage(E);
    const stage = (r: typeof E.REF) => r.ecs.some((e) => e.nom === 'Stage');
    E.F.promoId = 'p2';
    expect(versionPourF(E)).toBeDefined();
    expect(stage(computeREF(E))).toBe(true);
    E.F.promoId = '';
    expect(stage(computeREF(E))).toBe(false);
  });

  it.each([
    ['its own refV', (E: Espace, v1: string, _v2: string) => { E.F.refV = v1; }, 'v1'],
    ['its promotion\'s version otherwise', (E: Espace, _v1: string, v2: string) => { E.F.refV = 'disparue'; E.promos[0]!.refV = v2; }, 'v2'],
    ['none for a promotion of another mention', (E: Espace) => { E.F.promoId = 'px'; }, undefined],
  ])('the draft follows %s', (_nom, preparer, attendu) => {
    const { E } = atelier();
    const v1 = validerVersion(E, '2026-11-02').version.id;
    const v2 = validerVersion(E, '2026-12-14').version.id;
    E.F.promoId = 'p2';
    preparer(E, v1, v2);
    expect(versionPourF(E)?.id).toBe(attendu && { v1, v2 }[attendu]);
  });

  it('falls back to the working framework when the snapshot is damaged', () => {
    const { E } = atelier();
    const v = validerVersion(E, '2026-11-02').version;
    v.snap = { ues: 'abîmé' } as never;
    E.F.promoId = 'p2';
    expect(computeREF(E).competences).toHaveLength(37);
    expect(projeterReferentiel(E, 'd0', v.id)!.competences).toHaveLength(37);
  });

  it('a promotion naming a version that no longer exists follows the version in force', () => {
    const { E } = atelier();
    const v = validerVersion(E, '2026-11-02').version;
    expect(promoVid(E.DATA, { ...E.promos[0]!, refV: 'disparue' })).toBe(v.id);
    expect(versionActive(E.DATA, 'dX')).toBeUndefined();
  });
});

describe('projeterReferentiel', () => {
  it('projects a version, the working framework, or nothing for an unknown diploma', () => {
    const { E } = atelier();
    const v = validerVersion(E, '2026-11-02').version;
    retirerStage(E);
    const avant = JSON.stringify(sansVue(E.DATA));
    expect(projeterReferentiel(E, 'd0', v.id)!.ecs).toHaveLength(13);
    expect(projeterReferentiel(E, 'd0', '')!.ecs).toHaveLength(12);
    expect(projeterReferentiel(E, 'd0', 'inconnue')!.ecs).toHaveLength(12);
    expect(projeterReferentiel(E, 'dX', '')).toMatchObject({ meta: { diplome: 'BTS' }, competences: [] });
    expect(projeterReferentiel(E, 'zz', '')).toBeNull();
    expect(projeterReferentiel(E, undefined, undefined)).toBeNull();
    expect(JSON.stringify(sansVue(E.DATA))).toBe(avant);
  });
});
