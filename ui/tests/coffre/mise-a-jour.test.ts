// @vitest-environment jsdom
// Updates on request: the shortened notes, the check's outcomes, the announcement, and an
// installation that never loses pending changes (written first, and again before the restart).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  annoncerMiseAJour,
  chercherMiseAJour,
  CORPS_SANS_NOTES,
  ERREUR_ENREGISTREMENT_APRES,
  ERREUR_ENREGISTREMENT_AVANT,
  ERREUR_INSTALLATION,
  ERREUR_REDEMARRAGE,
  nomForge,
  proposerMiseAJour,
  resumerNotes,
  TEXTE_GESTIONNAIRE_SYSTEME,
  type MiseAJour,
} from '../../coffre/mise-a-jour';
import type { CompteRendu } from '../../coffre/enregistreur';
import { Echec, simulerCanal, type CanalFactice } from '../socle/canal-factice';

const DISPONIBLE = { poignee: '7', version: '0.3.1', notes: 'Corrige l’export.', date: '', installable: true };

let canal: CanalFactice;
let journal: string[];
/** The flush answers of the next calls, in order (then success). */
let vidages: CompteRendu[];
const vider = async (): Promise<CompteRendu> => {
  journal.push('vider');
  return vidages.shift() ?? { reussi: true };
};

beforeEach(() => {
  canal = simulerCanal();
  journal = [];
  vidages = [];
  canal.repondre('plateforme.maj_verifier', DISPONIBLE);
  canal.repondre('plateforme.maj_telecharger_installer', ({ poignee }: Record<string, unknown>) => {
    journal.push(`installer ${String(poignee)}`);
    return null;
  });
  canal.repondre('plateforme.redemarrer', () => {
    journal.push('redemarrer');
    return null;
  });
});
afterEach(() => {
  document.body.innerHTML = '';
});

const annonces = () => [...document.querySelectorAll<HTMLElement>('.annonce-mise-a-jour')];
const bouton = (role: string) => annonces()[0]!.querySelector<HTMLButtonElement>(`[data-role=${role}]`)!;
const erreur = () => annonces()[0]!.querySelector<HTMLElement>('.annonce-erreur')!;
/** Lets every pending promise and answer of the fake channel settle. */
const attendre = () => new Promise((r) => setTimeout(r, 0));

async function disponible(): Promise<MiseAJour> {
  const r = await chercherMiseAJour();
  if (r.issue !== 'disponible') throw new Error(r.issue);
  return r.miseAJour;
}

describe('resumerNotes', () => {
  const a = (n: number) => 'a'.repeat(n);
  it.each([
    ['300 characters: the first 280, then an ellipsis', a(300), `${a(280)}…`],
    ['exactly 280 characters: whole', a(280), a(280)],
    ['281 characters', a(281), `${a(280)}…`],
    ['white space runs collapsed and trimmed', '  Corrige\n\n l’export\t des   fiches  ', 'Corrige l’export des fiches'],
    ['a cut that ends on a space drops it', `${a(279)} ${a(30)}`, `${a(279)}…`],
    ['only white space', ' \n\t ', ''],
    ['empty', '', ''],
    // Counted in code points: an emoji is one character, never cut in half.
    ['astral characters count once', `${'😀'.repeat(279)}ab`, `${'😀'.repeat(279)}a…`],
    ['exactly 280 astral characters', '😀'.repeat(280), '😀'.repeat(280)],
  ])('%s', (_cas, notes, attendu) => {
    expect(resumerNotes(notes)).toBe(attendu);
  });
});

describe('nomForge', () => {
  it.each([
    ['https://github.com/zelmo/zelmo', 'GitHub'],
    ['https://www.github.com/zelmo/zelmo', 'GitHub'],
    ['https://gitlab.com/zelmo/zelmo', 'GitLab'],
    ['https://codeberg.org/zelmo/zelmo', 'Codeberg'],
    ['https://forge.example.org/zelmo/zelmo', 'forge.example.org'],
  ])('%s', (adresse, attendu) => expect(nomForge(adresse)).toBe(attendu));
});

describe('chercherMiseAJour', () => {
  it.each([
    ['no newer release', null, { issue: 'a-jour' }],
    ['a failed check', new Echec('téléchargement impossible'), { issue: 'impossible' }],
    ['an answer without a version', { poignee: '1', notes: '' }, { issue: 'impossible' }],
    ['an answer without a handle', { version: '0.3.1' }, { issue: 'impossible' }],
    ['a text', '0.3.1', { issue: 'impossible' }],
  ])('%s', async (_cas, reponse, attendu) => {
    canal.repondre('plateforme.maj_verifier', () => {
      if (reponse instanceof Echec) throw reponse;
      return reponse;
    });
    expect(await chercherMiseAJour()).toEqual(attendu);
  });

  it('a release: its version, its notes ("" when absent) and whether this copy can install it', async () => {
    expect(await disponible()).toMatchObject({ version: '0.3.1', notes: 'Corrige l’export.', installable: true });
    canal.repondre('plateforme.maj_verifier', { poignee: '8', version: '1.0.0', installable: false });
    expect(await disponible()).toMatchObject({ version: '1.0.0', notes: '', installable: false });
  });

  it('installer downloads and installs that release, then restarts; a retry does not download again', async () => {
    const m = await disponible();
    await m.installer();
    expect(journal).toEqual(['installer 7', 'redemarrer']);
    journal = [];
    await expect(m.installer(async () => false)).rejects.toMatchObject({ raison: 'enregistrement' });
    expect(journal).toEqual([]);
  });

  it('a failed installation does not restart', async () => {
    canal.repondre('plateforme.maj_telecharger_installer', () => {
      throw new Echec('la signature ne correspond pas au paquet');
    });
    const m = await disponible();
    await expect(m.installer()).rejects.toBeDefined();
    expect(canal.noms()).not.toContain('plateforme.redemarrer');
  });
});

describe('annoncerMiseAJour', () => {
  it('title, shortened notes, hidden error and the two buttons, fixed at the end of the body', async () => {
    document.body.append(document.createElement('main'));
    annoncerMiseAJour({ ...(await disponible()), notes: `  <b>gras</b>\n${'x'.repeat(400)}` }, vider);
    const a = annonces()[0]!;
    expect(document.body.lastElementChild).toBe(a);
    // Read out by the lasting polite region once it is there; a failure by an alert.
    const region = document.getElementById('rapport')!;
    expect([region.getAttribute('aria-live'), region.textContent]).toEqual(['polite', '']);
    await vi.waitFor(() => expect(region.textContent).toBe('ZELMO 0.3.1 est disponible'));
    expect(erreur().getAttribute('role')).toBe('alert');
    expect([...a.children].map((e) => e.tagName + (e.className ? `.${e.className}` : ''))).toEqual([
      'B',
      'P',
      'P.annonce-erreur',
      'DIV.annonce-actions',
    ]);
    expect(a.querySelector('b')!.textContent).toBe('ZELMO 0.3.1 est disponible');
    const corps = a.querySelector('p')!;
    expect(corps.textContent).toBe(resumerNotes(`<b>gras</b> ${'x'.repeat(400)}`));
    expect(corps.querySelector('b')).toBeNull(); // notes are text, never markup
    expect(erreur().hidden).toBe(true);
    expect([...a.querySelectorAll('.annonce-actions button')].map((b) => [b.getAttribute('type'), b.className, b.textContent])).toEqual([
      ['button', 'btn ghost', 'Plus tard'],
      ['button', 'btn primary', 'Installer et redémarrer'],
    ]);
  });

  it.each([['empty notes', ''], ['notes of white space only', ' \n\t']])('%s: "Vos données sont conservées."', async (_cas, notes) => {
    annoncerMiseAJour({ ...(await disponible()), notes }, vider);
    expect(annonces()[0]!.querySelector('p')!.textContent).toBe(CORPS_SANS_NOTES);
  });

  it('"Plus tard" removes it; nothing is remembered', async () => {
    annoncerMiseAJour(await disponible(), vider);
    bouton('plus-tard').click();
    expect(annonces()).toEqual([]);
    expect(journal).toEqual([]);
  });

  it('installing: writes the pending changes, installs, writes again, restarts', async () => {
    const retenir = canal.retenir('plateforme.maj_telecharger_installer');
    annoncerMiseAJour(await disponible(), vider);
    bouton('installer').click();
    await attendre();
    expect(bouton('installer').disabled).toBe(true);
    expect(bouton('installer').textContent).toBe('Installation…');
    expect(bouton('plus-tard').disabled).toBe(true);
    expect(journal).toEqual(['vider']);
    bouton('installer').click(); // a second press does nothing
    retenir(null);
    await attendre();
    await attendre();
    expect(journal).toEqual(['vider', 'vider', 'redemarrer']);
    expect(canal.noms().filter((n) => n === 'plateforme.maj_telecharger_installer')).toHaveLength(1);
  });

  it.each([
    [
      'a refused package',
      () => canal.repondre('plateforme.maj_telecharger_installer', () => {
        throw new Echec('signature faite avec une autre clé');
      }),
      [] as CompteRendu[],
      ERREUR_INSTALLATION,
      ['vider'],
    ],
    [
      'a failed write before the download: nothing is downloaded',
      () => {},
      [{ reussi: false, erreur: 'disque' }] as CompteRendu[],
      ERREUR_ENREGISTREMENT_AVANT,
      ['vider'],
    ],
    [
      'a failed write before the restart: no restart',
      () => {},
      [{ reussi: true }, { reussi: false, erreur: 'disque' }] as CompteRendu[],
      ERREUR_ENREGISTREMENT_APRES,
      ['vider', 'vider'],
    ],
    [
      'a failed restart',
      () => canal.repondre('plateforme.redemarrer', () => {
        throw new Echec('redémarrage impossible');
      }),
      [] as CompteRendu[],
      ERREUR_REDEMARRAGE,
      ['vider', 'vider'],
    ],
  ])('%s: the error, and "Réessayer"', async (_cas, preparer, vidagesPrevus, texte, attendu) => {
    preparer();
    vidages = [...vidagesPrevus];
    annoncerMiseAJour(await disponible(), vider);
    bouton('installer').click();
    await attendre();
    await attendre();
    expect(erreur().hidden).toBe(false);
    expect(erreur().textContent).toBe(texte);
    expect([bouton('installer').textContent, bouton('installer').disabled, bouton('plus-tard').disabled]).toEqual(['Réessayer', false, false]);
    expect(journal.filter((j) => j !== 'installer 7')).toEqual(attendu);
    if (texte === ERREUR_ENREGISTREMENT_AVANT) expect(canal.noms()).not.toContain('plateforme.maj_telecharger_installer');
    expect(journal).not.toContain('redemarrer');
  });

  it('"Réessayer" runs everything again from the write; an installed release is not downloaded twice', async () => {
    vidages = [{ reussi: true }, { reussi: false, erreur: 'disque' }];
    annoncerMiseAJour(await disponible(), vider);
    bouton('installer').click();
    await attendre();
    await attendre();
    expect(erreur().textContent).toBe(ERREUR_ENREGISTREMENT_APRES);
    journal = [];
    bouton('installer').click();
    await attendre();
    expect(erreur().hidden).toBe(true);
    await attendre();
    expect(journal).toEqual(['vider', 'vider', 'redemarrer']);
  });

  it('a copy kept by the system: the notes, where to update, and only "Fermer"', async () => {
    annoncerMiseAJour({ ...(await disponible()), installable: false }, vider);
    const a = annonces()[0]!;
    expect(a.querySelector('.annonce-systeme')!.textContent).toBe(TEXTE_GESTIONNAIRE_SYSTEME);
    expect([...a.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['Fermer']);
    bouton('plus-tard').click();
    expect(annonces()).toEqual([]);
  });
});

describe('proposerMiseAJour', () => {
  it('two checks that both find a release leave one announcement', async () => {
    expect(await proposerMiseAJour(vider)).toBeNull();
    canal.repondre('plateforme.maj_verifier', { ...DISPONIBLE, poignee: '8', version: '0.3.2' });
    expect(await proposerMiseAJour(vider)).toBeNull();
    expect(annonces()).toHaveLength(1);
    expect(annonces()[0]!.querySelector('b')!.textContent).toBe('ZELMO 0.3.2 est disponible');
  });

  it('an announcement whose installation runs is kept', async () => {
    canal.retenir('plateforme.maj_telecharger_installer');
    await proposerMiseAJour(vider);
    bouton('installer').click();
    await attendre();
    expect(await proposerMiseAJour(vider)).toBeNull();
    expect(annonces()).toHaveLength(1);
    expect(bouton('installer').textContent).toBe('Installation…');
  });

  it.each([
    ['up to date', null, 'a-jour'],
    ['the network off', new Echec('téléchargement impossible : Could not resolve host'), 'impossible'],
  ])('%s: "%s", no announcement', async (_cas, reponse, attendu) => {
    canal.repondre('plateforme.maj_verifier', () => {
      if (reponse instanceof Echec) throw reponse;
      return reponse;
    });
    expect(await proposerMiseAJour(vider)).toBe(attendu);
    expect(annonces()).toEqual([]);
  });
});
