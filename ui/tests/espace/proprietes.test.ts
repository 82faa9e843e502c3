import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { SEMS } from '../../espace/modele/calendrier';
import { persistData, saveData, vueMention } from '../../espace/modele/espace';
import { restaurerVersion, validerVersion } from '../../espace/modele/gestion-versions';
import { ajouterMention, nouveauDiplome, supprimerDiplome } from '../../espace/modele/mentions';
import { migrateData } from '../../espace/modele/migrations';
import { REF_DEFAULT } from '../../espace/modele/referentiel-defaut';
import { refRemove } from '../../espace/modele/referentiel';
import { projeterReferentiel, versionsOf } from '../../espace/modele/versions';
import { absorb, materialize, projectRef, sansVue } from '../../espace/modele/vue';
import type { Donnees, Kind } from '../../espace/modele/types';
import { espace } from './outils';

const texte = fc.string({ maxLength: 8 });
const sems = fc.subarray([...SEMS]);

/** A workspace record in the current shape: a dictionary and, per diploma, associations to some of its entries. */
const record: fc.Arbitrary<Donnees> = fc
  .record({
    nDip: fc.integer({ min: 1, max: 3 }),
    nUe: fc.integer({ min: 0, max: 4 }),
    nEc: fc.integer({ min: 0, max: 6 }),
    nBloc: fc.integer({ min: 0, max: 3 }),
    nComp: fc.integer({ min: 0, max: 6 }),
  })
  .chain(({ nDip, nUe, nEc, nBloc, nComp }) => {
    const ids = (p: string, n: number) => Array.from({ length: n }, (_, i) => p + i);
    const [ueIds, ecIds, blocIds, compIds] = [ids('u', nUe), ids('e', nEc), ids('b', nBloc), ids('c', nComp)];
    const dipIds = ids('d', nDip);
    const ref = fc
      .record({
        ues: fc.shuffledSubarray(ueIds),
        ecs: fc.shuffledSubarray(ecIds),
        blocs: fc.shuffledSubarray(blocIds),
        competences: fc.shuffledSubarray(compIds),
      })
      .chain((r) => fc.record({
        ues: fc.tuple(...r.ues.map((id) => sems.map((s) => ({ id, sems: s })))),
        ecs: fc.tuple(...r.ecs.map((id) => fc.record({
          id: fc.constant(id),
          ueId: fc.constantFrom('', ...r.ues),
          sems,
          ects: texte,
          codes: fc.dictionary(fc.constantFrom('1', '2', '3'), texte),
        }))),
        blocs: fc.constant(r.blocs.map((id) => ({ id }))),
        competences: fc.tuple(...r.competences.map((id) => fc.record({
          id: fc.constant(id),
          bloc: texte,
          ecs: ecIds.length
            ? fc.uniqueArray(fc.record({ id: fc.constantFrom(...ecIds), sems }), { selector: (l) => l.id, maxLength: 3 })
            : fc.constant([]),
        }))),
      }));
    return fc.record({
      diplomes: fc.tuple(...dipIds.map((id) => fc.record({ id: fc.constant(id), nom: texte, mention: texte, code: texte }))),
      activeDiplome: fc.constantFrom(...dipIds),
      dico: fc.record({
        ues: fc.tuple(...ueIds.map((id) => fc.record({ id: fc.constant(id), nom: texte, code: texte, couleur: texte }))),
        ecs: fc.tuple(...ecIds.map((id) => fc.record({ id: fc.constant(id), nom: texte, couleur: fc.constantFrom('#111111', '#ABCDEF') }))),
        blocs: fc.tuple(...blocIds.map((id) => fc.record({ id: fc.constant(id), num: texte, nom: texte }))),
        competences: fc.tuple(...compIds.map((id) => fc.record({ id: fc.constant(id), code: texte, libelle: texte }))),
      }),
      refs: fc.tuple(...dipIds.map(() => ref)).map((rs) => Object.fromEntries(rs.map((r, i) => [dipIds[i], r]))),
      niveaux: fc.constant([]),
      blocTint: fc.constant('#D1F1DA'),
      livrables: fc.constant([]),
      enseignants: fc.constant([]),
      ecv2: fc.constant(true as const),
      nvv2: fc.constant(true as const),
    }) as unknown as fc.Arbitrary<Donnees>;
  });

/** An older flat record: elements of a few diplomas with clashing ids and names, EC ids or links. */
const ancienPlat = fc.record({
  diplome: fc.constantFrom('DN MADE mention Objet', '', 'BTS'),
  ues: fc.array(fc.record({ id: fc.constantFrom('u1', 'u2', 'u3'), nom: fc.constantFrom('UE A', 'ue a ', 'UE B'), diplomeId: fc.constantFrom('d0', 'autre', '') }), { maxLength: 4 }),
  ecs: fc.array(fc.record({
    id: fc.constantFrom('e1', 'e2', 'e3', 'e4'),
    nom: fc.constantFrom('Projet', 'projet', 'Atelier', ''),
    code: fc.constantFrom('EC 1.1', 'EC 9.1', ''),
    ueId: fc.constantFrom('u1', 'u2', 'u9'),
    sems,
  }), { maxLength: 5 }),
  blocs: fc.array(fc.record({ num: fc.constantFrom(1, '1', '2'), nom: fc.constantFrom('Créer', 'créer') }), { maxLength: 3 }),
  competences: fc.array(fc.oneof(
    fc.record({ id: fc.constantFrom('k1', 'k2'), code: fc.constantFrom('C1', 'C2'), libelle: texte, ecIds: fc.subarray(['e1', 'e2', 'e3', 'e9']) }),
    fc.record({ id: fc.constantFrom('k3'), code: fc.constant('C3'), libelle: texte, bloc: fc.constantFrom(1, '2', null), ecs: fc.array(fc.record({ id: fc.constantFrom('e1', 'e4'), sems }), { maxLength: 2 }) }),
  ), { maxLength: 4 }),
});

describe('absorb after materialize', () => {
  it('leaves a record in the current shape unchanged, to the JSON text', () => {
    fc.assert(fc.property(record, (r) => {
      const avant = JSON.stringify(r);
      const d = structuredClone(r);
      absorb(materialize(d));
      expect(JSON.stringify(sansVue(d))).toBe(avant);
    }));
  });

  it('leaves any migrated older record unchanged', () => {
    fc.assert(fc.property(ancienPlat, (brut) => {
      const d = migrateData(brut);
      const avant = JSON.stringify(sansVue(d));
      absorb(materialize(d));
      expect(JSON.stringify(sansVue(d))).toBe(avant);
    }));
  });
});

type Op =
  | { op: 'saveData'; fromDico: boolean }
  | { op: 'vueMention' | 'supprimer' | 'mention'; i: number }
  | { op: 'nouveau' | 'valider' | 'persist' }
  | { op: 'restaurer'; i: number }
  | { op: 'retirer'; kind: Kind; i: number };

const operation: fc.Arbitrary<Op> = fc.oneof(
  fc.record({ op: fc.constant('saveData' as const), fromDico: fc.boolean() }),
  fc.record({ op: fc.constantFrom('vueMention' as const, 'supprimer' as const, 'mention' as const), i: fc.nat(4) }),
  fc.record({ op: fc.constantFrom('nouveau' as const, 'valider' as const, 'persist' as const) }),
  fc.record({ op: fc.constant('restaurer' as const), i: fc.nat(3) }),
  fc.record({ op: fc.constant('retirer' as const), kind: fc.constantFrom<Kind>('ues', 'ecs', 'blocs', 'competences'), i: fc.nat(20) }),
);

describe('the stored record', () => {
  it('never holds the view arrays nor _viewOf, whatever the edits', () => {
    fc.assert(fc.property(fc.oneof(record, fc.constant(null)), fc.array(operation, { maxLength: 12 }), (r, ops) => {
      const { E, m } = espace(r ? { 'dnmade.data': r } : { 'dnmade.ref': REF_DEFAULT });
      persistData(E);
      for (const o of ops) {
        const d = E.DATA;
        const dip = (i: number) => d.diplomes[i % d.diplomes.length]!.id;
        switch (o.op) {
          case 'saveData': saveData(E, false, o.fromDico); break;
          case 'vueMention': vueMention(E, dip(o.i)); break;
          case 'supprimer': supprimerDiplome(E, dip(o.i)); break;
          case 'mention': ajouterMention(E, dip(o.i)); break;
          case 'nouveau': nouveauDiplome(E); break;
          case 'valider': validerVersion(E); break;
          case 'persist': persistData(E); break;
          case 'restaurer': {
            const v = versionsOf(d, d.activeDiplome)[o.i];
            if (v) restaurerVersion(E, v.id);
            break;
          }
          case 'retirer': {
            const el = d[o.kind]?.[o.i];
            if (el) {
              refRemove(d, o.kind, el.id);
              saveData(E, false);
            }
            break;
          }
        }
      }
      const ecrits = m.ecritures.filter((e) => e.cle === 'dnmade.data');
      expect(ecrits.length).toBeGreaterThan(0);
      for (const e of ecrits) {
        const stocke = JSON.parse(e.valeur!);
        for (const k of ['ues', 'ecs', 'blocs', 'competences', '_viewOf']) expect(stocke).not.toHaveProperty(k);
        expect(stocke.diplomes.some((x: { id: string }) => x.id === stocke.activeDiplome)).toBe(true);
      }
    }), { numRuns: 60 });
  });
});

describe('projeterReferentiel with an empty version id', () => {
  it('returns the working framework of any mention and leaves the active mention as it was', () => {
    fc.assert(fc.property(record, fc.nat(2), fc.boolean(), (r, i, modifierVue) => {
      const { E } = espace({ 'dnmade.data': r });
      const d = E.DATA;
      // An edit of the active mention's view not yet written back counts as working framework.
      if (modifierVue && d.ues?.[0]) d.ues[0].nom += ' (modifiée)';
      const cible = d.diplomes[i % d.diplomes.length]!.id;
      const actif = d.activeDiplome;
      const avant = JSON.stringify(d);

      const temoin = structuredClone(d);
      absorb(temoin);
      temoin.activeDiplome = cible;
      const attendu = projectRef(materialize(temoin));

      expect(projeterReferentiel(E, cible, '')).toEqual(attendu);
      expect(d.activeDiplome).toBe(actif);
      expect(JSON.stringify(d)).toBe(avant);
    }));
  });
});
