// The framework editor's edits as the panes make them: each is stored (the dictionary's rebuilding
// the view), refused ones store nothing, text fields and matrix toggles never repaint.
import { describe, expect, it } from 'vitest';
import {
  ajouterAuReferentiel, ajouterBloc, ajouterCompetence, basculerLienMatrice, basculerSemestreDe, changerBlocDe, changerUeDeEc,
  creerElementDico, creerElementMention, ecrireChampDico, ecrireCodeCompetence, ecrireCodeEcMention, ecrireEcts, effacerElementDico,
  retirerDuReferentiel,
} from '../../espace/modele/operations-referentiel';
import { nouvelElementDico } from '../../espace/modele/edition-referentiel';
import { activerMention } from '../../espace/modele/mentions';
import type { Espace } from '../../espace/modele/types';
import { atelier } from './atelier';
import { lire } from './outils';

type Stocke = { dico: Record<string, { id: string; [k: string]: unknown }[]>; refs: Record<string, Record<string, { id: string; [k: string]: unknown }[]>>; activeDiplome: string };

const ue = (E: Espace) => E.DATA.ues!.find((u) => u.nom.startsWith('UE HUMANITES'))!;
const ec = (E: Espace, nom = 'Humanités') => E.DATA.ecs!.find((e) => e.nom === nom)!;
const comp = (E: Espace, code = 'C2.2') => E.DATA.competences!.find((c) => c.code === code)!;
const dansD0 = (s: Stocke, kind: string, id: string) => s.refs.d0![kind]!.find((x) => x.id === id);

interface Cas {
  agir: (E: Espace) => unknown;
  resultat?: unknown;
  /** Whether the record is written, and the views repainted. */
  stocke: boolean;
  repeint: boolean;
  /** What the stored record then holds (read on the record and the workspace after the edit). */
  lu?: (s: Stocke, E: Espace, r: unknown) => unknown;
  attendu?: unknown;
}

const CAS: Record<string, Cas> = {
  'a UE renamed in the dictionary, its mentions\' views following': {
    agir: (E) => ecrireChampDico(E, 'ues', E.DATA.dico.ues.find((u) => u.id === ue(E).id)!, 'nom', 'Culture'), resultat: null,
    stocke: true, repeint: false, lu: (s, E) => [s.dico.ues!.filter((u) => u.nom === 'Culture').length, E.REF.ues.filter((u) => u.nom === 'Culture').length],
    attendu: [1, 1],
  },
  'an empty UE name refused': {
    agir: (E) => ecrireChampDico(E, 'ues', E.DATA.dico.ues.find((u) => u.id === ue(E).id)!, 'nom', '  '),
    resultat: "Le nom de l'UE ne peut pas être vide : écris-en un.", stocke: false, repeint: false,
  },
  'a colour, which may be anything': {
    agir: (E) => ecrireChampDico(E, 'ecs', E.DATA.dico.ecs.find((e) => e.id === ec(E).id)!, 'couleur', '#123456'), resultat: null,
    stocke: true, repeint: false, lu: (s, E) => s.dico.ecs!.find((e) => e.id === ec(E).id)?.couleur, attendu: '#123456',
  },
  'a competency code another has, refused': {
    agir: (E) => ecrireCodeCompetence(E, comp(E).id, 'C4.1'), resultat: expect.stringContaining('C4.1'), stocke: false, repeint: false,
  },
  'a free competency code': {
    agir: (E) => ecrireCodeCompetence(E, comp(E).id, 'C2.9'), resultat: null, stocke: true, repeint: false,
    lu: (s, E) => s.dico.competences!.find((c) => c.id === comp(E, 'C2.9').id)?.code, attendu: 'C2.9',
  },
  '"+ Nouveau" block in the dictionary': {
    agir: (E) => creerElementDico(E, 'blocs').id, stocke: true, repeint: false,
    lu: (s, E) => s.dico.blocs!.length - E.DATA.dico.blocs.length, attendu: 0,
  },
  '"Effacer" an element nothing uses': {
    agir: (E) => {
      const id = ue(E).id;
      return [effacerElementDico(E, 'ues', id), id];
    },
    resultat: [null, expect.any(String)], stocke: true, repeint: true,
    lu: (s, _E, r) => s.dico.ues!.some((u) => u.id === (r as string[])[1]), attendu: false,
  },
  'a new UE of the mention': {
    agir: (E) => creerElementMention(E, 'ues'), stocke: true, repeint: false,
    lu: (s) => s.dico.ues!.some((u) => u.nom === 'Nouvelle UE' && s.refs.d0!.ues!.some((x) => x.id === u.id)), attendu: true,
  },
  'a UE retired, then retained again': {
    agir: (E) => {
      const id = ue(E).id;
      retirerDuReferentiel(E, 'ues', id);
      ajouterAuReferentiel(E, 'ues', id);
      return E.DATA.ues!.filter((u) => u.id === id).length;
    },
    resultat: 1, stocke: true, repeint: true, lu: (s, E) => !!dansD0(s, 'ues', ue(E).id), attendu: true,
  },
  'a block retired, then retained again': {
    agir: (E) => {
      const id = E.DATA.blocs![0]!.id;
      retirerDuReferentiel(E, 'blocs', id);
      ajouterBloc(E, id);
      return E.DATA.blocs!.some((b) => b.id === id);
    },
    resultat: true, stocke: true, repeint: true,
  },
  'a competency retired': {
    agir: (E) => {
      const id = comp(E).id;
      retirerDuReferentiel(E, 'competences', id);
      return id;
    },
    stocke: true, repeint: true, lu: (s, _E, id) => [!!dansD0(s, 'competences', String(id)), s.dico.competences!.some((c) => c.id === id)],
    attendu: [false, true],
  },
  'a competency the mention already has, refused': {
    agir: (E) => {
      const copie = nouvelElementDico(E.DATA, 'competences');
      copie.code = 'C2.2';
      return ajouterCompetence(E, String(copie.id), '2');
    },
    resultat: 'Ce référentiel a déjà une compétence de code « C2.2 ».', stocke: false, repeint: false,
  },
  'a UE\'s semester toggled off': {
    agir: (E) => basculerSemestreDe(E, ue(E), 'S3'), stocke: true, repeint: true,
    lu: (s, E) => dansD0(s, 'ues', ue(E).id)?.sems, attendu: ['S1', 'S2', 'S4', 'S5', 'S6'],
  },
  'a competency retired, then added under a block': {
    agir: (E) => {
      const id = comp(E).id;
      retirerDuReferentiel(E, 'competences', id);
      return ajouterCompetence(E, id, '7');
    },
    resultat: null, stocke: true, repeint: true, lu: (s, E) => dansD0(s, 'competences', comp(E).id)?.bloc, attendu: '7',
  },
  'an EC code another EC has, refused': {
    agir: (E) => ecrireCodeEcMention(E, ec(E), 1, String(E.DATA.ecs!.find((x) => x.id !== ec(E).id && x.codes?.[1])!.codes[1])),
    resultat: expect.stringContaining('est déjà celui de l\'EC'), stocke: false, repeint: false,
  },
  'a free EC code': {
    agir: (E) => ecrireCodeEcMention(E, ec(E), 1, 'EC 99.1'), resultat: null, stocke: true, repeint: false,
    lu: (s, E) => (dansD0(s, 'ecs', ec(E).id)?.codes as Record<string, string>)?.[1], attendu: 'EC 99.1',
  },
  'ECTS typed': {
    agir: (E) => ecrireEcts(E, ec(E), '4'), stocke: true, repeint: false, lu: (s, E) => dansD0(s, 'ecs', ec(E).id)?.ects, attendu: '4',
  },
  'an EC moved out of its UE': {
    agir: (E) => changerUeDeEc(E, ec(E), ''), stocke: true, repeint: true, lu: (s, E) => dansD0(s, 'ecs', ec(E).id)?.ueId, attendu: '',
  },
  'a competency put in another block': {
    agir: (E) => changerBlocDe(E, comp(E), '5'), stocke: true, repeint: true, lu: (s, E) => dansD0(s, 'competences', comp(E).id)?.bloc, attendu: '5',
  },
  'a matrix toggle': {
    agir: (E) => basculerLienMatrice(E, comp(E), ec(E, 'Langues vivantes').id, 'S3'), resultat: false, stocke: true, repeint: false,
  },
  'another mention made active': {
    agir: (E) => activerMention(E, 'dE'), resultat: true, stocke: true, repeint: false, lu: (s) => s.activeDiplome, attendu: 'dE',
  },
  'the active mention chosen again': { agir: (E) => activerMention(E, 'd0'), resultat: false, stocke: false, repeint: false },
  'a mention that does not exist': { agir: (E) => activerMention(E, 'dX'), resultat: false, stocke: false, repeint: false },
};

describe('edits of the framework, stored', () => {
  it.each(Object.entries(CAS))('%s', (_, cas) => {
    const { E, m } = atelier();
    let peint = 0;
    E.repeindre = () => {
      peint++;
    };
    const avant = m.ecritures.length;
    const r = cas.agir(E);
    if ('resultat' in cas) expect(r).toEqual(cas.resultat);
    expect(m.ecritures.slice(avant).some((e) => e.cle === 'dnmade.data')).toBe(cas.stocke);
    expect(peint > 0).toBe(cas.repeint);
    if (cas.lu) expect(cas.lu(lire(m, 'dnmade.data'), E, r)).toEqual(cas.attendu);
  });
});
