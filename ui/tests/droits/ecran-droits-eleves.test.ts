// @vitest-environment jsdom
// The students' data rights on screen: the panel's buttons in the workspace's Paramètres, one
// student's dialog (export, erasure), the retention dialog and reminder.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Acces } from '../../coffre/acces';
import { ErreurDuCoffre } from '../../coffre/client-coffre';
import {
  brancherPanneauDonnees, ouvrirConservation, ouvrirDonneesEleve, rappelerConservation, TEXTE_SAUVEGARDES,
} from '../../droits/ecran-droits-eleves';
import { SAUVEGARDES_GARDEES } from '../../droits/donnees-eleve';
import { chargerEspace } from '../../espace/modele/espace';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { creerExtensions } from '../../socle/extensions-espace';
import type { Entrees } from '../../socle/magasin';
import { accesFactice } from '../coffre/acces-factice';
import { bouton, boite, pageEssai, paragraphes } from '../socle/page-essai';

let entrees: Entrees;
let remplacer: ReturnType<typeof vi.fn>;
const faireAcces = (): Acces => accesFactice(() => entrees, () => remplacer as unknown as Acces['remplacerEntrees']);

const promos = [
  { id: 'p1', nom: 'DNO-2022-2025', debut: 2022, diplomeId: 'd0', liste: [{ id: 's-ana', nom: 'Ana Roy' }, { id: 's-leo', nom: 'Léo Bon' }], eleves: 'Ana Roy\nLéo Bon' },
  { id: 'p2', nom: 'DNO-2024-2027', debut: 2024, diplomeId: 'd0', liste: [{ id: 's-mia', nom: 'Mia Lin' }, { id: 's-leo2', nom: 'LÉO BON' }], eleves: 'Mia Lin\nLÉO BON' },
];
const fiches = [
  { id: 'f1', titre: 'Projet', semestre: 'S5', classes: ['DNO-2022-2025'], promoId: 'p1', res: { 's-ana': { n: { a: 2 }, appr: 'Bien.' }, 's-leo': { n: { a: 1 } } } },
  { id: 'f2', titre: 'Atelier', semestre: 'S1', classes: [], eleves: 'Zoé Roux\nana roy', res: { libre0: { n: { a: 0 } }, libre1: { n: { a: 3 } } } },
];

beforeEach(() => {
  entrees = {
    'dnmade.data': JSON.stringify({ diplomes: [{ id: 'd0', nom: 'DN MADE', duree: 3 }] }),
    'dnmade.promos': JSON.stringify(promos),
    'dnmade.fiches': JSON.stringify(fiches),
  };
  remplacer = vi.fn(async () => {});
  pageEssai('main#app');
});
afterEach(() => {
  document.querySelectorAll('.echange-fond').forEach((f) => f.remove());
  pageEssai();
});

const attendre = () => new Promise((r) => setTimeout(r, 0));
function choisirEleve(libelle: string): void {
  const select = boite().querySelector('select')!;
  select.value = String([...select.options].findIndex((o) => o.textContent === libelle));
  select.dispatchEvent(new Event('change'));
}

describe('one student’s data', () => {
  it('lists the students, exports the chosen one, and takes a namesake’s line only when ticked', async () => {
    const fichiers: [string, string][] = [];
    ouvrirDonneesEleve(faireAcces(), async (nom, texte) => {
      fichiers.push([nom, texte]);
      return true;
    });
    expect(boite().querySelector('h2')!.textContent).toBe("Données d'un élève");
    const select = boite().querySelector('select')!;
    expect(select.labels[0]!.textContent).toBe('Élève');
    expect([...select.options].map((o) => o.textContent)).toEqual([
      'ana roy (liste saisie à la main)', 'Ana Roy (DNO-2022-2025)', 'Léo Bon (DNO-2022-2025)', 'LÉO BON (DNO-2024-2027)', 'Mia Lin (DNO-2024-2027)',
      'Zoé Roux (liste saisie à la main)',
    ]);
    choisirEleve('Ana Roy (DNO-2022-2025)');
    const caseHomonyme = boite().querySelector<HTMLInputElement>('.donnees-homonymes input')!;
    expect(caseHomonyme.checked).toBe(false);
    expect(caseHomonyme.closest('label')!.textContent).toContain('« Atelier », ligne 2 : ana roy');

    bouton('Exporter ses données…').click();
    await attendre();
    const [nom, texte] = fichiers[0]!;
    expect(nom).toMatch(/^Données ZELMO - Ana Roy - \d{4}-\d{2}-\d{2}\.json$/);
    expect(JSON.parse(texte).evaluations.map((x: { titre: string }) => x.titre)).toEqual(['Projet']);
    expect(boite().querySelector('[role=status]')!.textContent).toBe(
      "Données de Ana Roy enregistrées (1 évaluation(s)). Ce fichier n'est pas protégé : remettez-le directement à l'élève ou à sa famille.",
    );

    caseHomonyme.click();
    bouton('Exporter ses données…').click();
    await attendre();
    expect(JSON.parse(fichiers[1]![1]).evaluations.map((x: { titre: string }) => x.titre)).toEqual(['Projet', 'Atelier']);
  });

  it('says nothing when the save is dismissed, and the generic message when it fails', async () => {
    let issue: 'annule' | 'echec' = 'annule';
    ouvrirDonneesEleve(faireAcces(), async () => {
      if (issue === 'echec') throw new Error('Impossible d’écrire le fichier.');
      return false;
    });
    bouton('Exporter ses données…').click();
    await attendre();
    // The status line is there, empty, before it has anything to say (a live region must exist first).
    expect([boite().querySelector<HTMLElement>('[role=status]')!.hidden, boite().querySelector('[role=status]')!.textContent]).toEqual([false, '']);
    issue = 'echec';
    bouton('Exporter ses données…').click();
    await attendre();
    const statut = boite().querySelector<HTMLElement>('[role=status]')!;
    expect([statut.hidden, statut.textContent, statut.classList.contains('echange-erreur')]).toEqual([false, "Une erreur inattendue s'est produite. Réessayez.", true]);
  });

  it('says so when no student is known', () => {
    entrees = {};
    ouvrirDonneesEleve(faireAcces());
    expect(paragraphes()[1]).toBe("Aucun élève n'est enregistré dans ZELMO.");
    expect(boite().querySelector('select')).toBeNull();
  });

  it('confirms an erasure with its counts and warnings, retries after a failed write', async () => {
    ouvrirDonneesEleve(faireAcces());
    choisirEleve('Ana Roy (DNO-2022-2025)');
    bouton('Effacer cet élève…').click();
    expect(boite().querySelector('h2')!.textContent).toBe('Effacer Ana Roy');
    expect(paragraphes()).toEqual([
      'Ana Roy sera retiré(e) de 1 promotion(s) et de 2 évaluation(s), brouillon en cours compris.',
      "Son nom sera aussi retiré de 1 liste(s) saisie(s) à la main : vérifiez qu'il ne s'agit pas d'un homonyme.",
      TEXTE_SAUVEGARDES,
      "Un nom cité dans un texte libre (appréciation, consignes) n'est pas recherché : relisez-les si besoin.",
    ]);
    expect(SAUVEGARDES_GARDEES).toBe(10);
    expect(TEXTE_SAUVEGARDES).toContain('pour les dix derniers');

    remplacer.mockRejectedValueOnce(new ErreurDuCoffre('disque-inaccessible'));
    const effacer = bouton('Effacer définitivement');
    effacer.click();
    expect(effacer.disabled).toBe(true);
    await attendre();
    expect(boite().querySelector<HTMLElement>('.echange-erreur')!.textContent).toBe(
      "Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.",
    );
    expect(effacer.disabled).toBe(false);
    effacer.click();
    await attendre();
    expect(remplacer).toHaveBeenCalledTimes(2);
    const ecrites = remplacer.mock.calls[1]![0] as Entrees;
    expect(JSON.stringify(ecrites)).not.toContain('s-ana');
    expect(JSON.parse(ecrites['dnmade.fiches']!)[1].eleves).toBe('Zoé Roux');
  });
});

describe('the panel', () => {
  /** The workspace over the entries the access object reads, its Paramètres shown, the buttons registered. */
  function parametres() {
    const extensions = creerExtensions();
    brancherPanneauDonnees(faireAcces(), extensions);
    const stockage = {
      getItem: (k: string) => entrees[k] ?? null,
      setItem: (k: string, v: string) => {
        entrees[k] = v;
      },
      removeItem: (k: string) => {
        delete entrees[k];
      },
    };
    const c = demarrerCadre(chargerEspace(stockage), extensions);
    afficherOnglet(c, 'set');
    return { c, panneau: document.getElementById('panneau-donnees-eleves')! };
  }
  const boutons = (panneau: HTMLElement) => [...panneau.querySelectorAll('button')].map((b) => [b.id, b.textContent]);

  it.each([
    ['nothing known', {}, false],
    ['the module Élèves on', { 'dnmade.modules': '{"eleves":true}' }, true],
    ['a promotion with a student', { 'dnmade.promos': JSON.stringify([promos[0]]) }, true],
    ['a hand-typed list in the draft', { 'dnmade.draft': JSON.stringify({ id: 'b', eleves: 'Zoé Roux' }) }, true],
  ])('with %s: shown %s, with its two buttons', (_cas, stockees, visible) => {
    entrees = { ...stockees };
    const { panneau } = parametres();
    expect(panneau.hidden).toBe(!visible);
    expect(boutons(panneau)).toEqual(
      visible
        ? [['bouton-donnees-eleve', "Données d'un élève…"], ['bouton-donnees-promotions', 'Anonymiser ou effacer des promotions…']]
        : [],
    );
  });

  it('follows the entries at the next paint, with no event on the page, and its buttons open the dialogs', () => {
    const sauvegarde = entrees;
    entrees = {};
    const { c, panneau } = parametres();
    expect(panneau.hidden).toBe(true);
    // The switch of the module Élèves: the workspace stores it and paints the tab again.
    document.getElementById('mod-eleves')!.click();
    expect(panneau.hidden).toBe(false);
    document.getElementById('mod-eleves')!.click();
    expect(panneau.hidden).toBe(true);
    // Entries changed by no control at all show at the next paint.
    entrees['dnmade.promos'] = sauvegarde['dnmade.promos']!;
    c.peindre();
    expect(panneau.hidden).toBe(false);
    entrees = sauvegarde;
    document.getElementById('bouton-donnees-eleve')!.click();
    expect(boite().querySelector('h2')!.textContent).toBe("Données d'un élève");
    document.getElementById('bouton-donnees-promotions')!.click();
    expect(boite().querySelector('h2')!.textContent).toBe('Anonymiser ou effacer des promotions');
  });
});

describe('retention', () => {
  it('lists the promotions with their dates and repeaters, and asks again for promotions still retained', async () => {
    ouvrirConservation(faireAcces(), '2026-07-01');
    const lignes = [...boite().querySelectorAll<HTMLLabelElement>('.conservation-ligne')];
    expect(lignes.map((l) => [l.textContent!.replace(/\s+/g, ' ').trim(), l.querySelector('input')!.checked])).toEqual([
      ['DNO-2022-2025 : 2 élève(s), sortie le 01/07/2025, durée de conservation dépassée depuis le 01/07/2026', true],
      ['Garder Léo Bon : redoublement probable, son nom figure aussi en DNO-2024-2027', true],
      ['DNO-2024-2027 : 2 élève(s), sortie le 01/07/2027, à conserver jusqu\'au 01/07/2028', false],
    ]);
    const [, , recente] = lignes.map((l) => l.querySelector('input')!);
    recente!.click();
    const anonymiser = bouton('Anonymiser');
    anonymiser.click();
    await attendre();
    const erreur = boite().querySelector<HTMLElement>('.echange-erreur')!;
    expect(erreur.textContent).toBe('1 promotion(s) cochée(s) sont encore dans leur durée de conservation. Cliquez de nouveau sur « Anonymiser » pour confirmer.');
    // Changing the ticks asks again.
    recente!.click();
    recente!.click();
    anonymiser.click();
    await attendre();
    expect(remplacer).not.toHaveBeenCalled();
    expect(erreur.hidden).toBe(false);
    // Another treatment asks again too; the same button pressed again goes on.
    bouton('Effacer définitivement').click();
    await attendre();
    expect(remplacer).not.toHaveBeenCalled();
    anonymiser.click();
    await attendre();
    expect(remplacer).not.toHaveBeenCalled();
    anonymiser.click();
    await attendre();
    expect(remplacer).toHaveBeenCalledTimes(1);
    const ecrites = remplacer.mock.calls[0]![0] as Entrees;
    expect(JSON.parse(ecrites['dnmade.promos']!).map((p: { eleves: string }) => p.eleves)).toEqual([
      'Élève anonyme 1\nLéo Bon', 'Élève anonyme 1\nÉlève anonyme 2', // numbered per promotion
    ]);
    expect(JSON.parse(ecrites['dnmade.fiches']!)[0].res['s-ana']).toEqual({ n: { a: 2 } });
  });

  it('refuses a press with nothing ticked, and says when no promotion has identifiable students', () => {
    ouvrirConservation(faireAcces(), '2025-01-01');
    bouton('Effacer définitivement').click();
    expect(boite().querySelector('.echange-erreur')!.textContent).toBe('Cochez au moins une promotion ou les résultats sans élève.');
    expect(remplacer).not.toHaveBeenCalled();
    entrees = {};
    ouvrirConservation(faireAcces(), '2025-01-01');
    expect(paragraphes()[1]).toBe("Aucune promotion ne compte d'élève identifiable.");
  });

  it('reminds at start of expired promotions, and opens the dialog from the reminder', async () => {
    expect(rappelerConservation(faireAcces(), '2026-06-30')).toBeNull();
    const rappel = rappelerConservation(faireAcces(), '2026-07-01')!;
    expect(rappel.className).toBe('annonce-conservation');
    const message = "1 promotion(s) sont sorties depuis plus de 1 an(s) : leurs données d'élèves sont à effacer ou à anonymiser.";
    expect(rappel.querySelector('p')!.textContent).toBe(message);
    // Announced through the lasting polite region, which is there before its text changes.
    const region = document.getElementById('rapport')!;
    expect([region.getAttribute('aria-live'), region.textContent]).toEqual(['polite', '']);
    await vi.waitFor(() => expect(region.textContent).toBe(message));
    bouton('Voir', rappel).click();
    expect(rappel.isConnected).toBe(false);
    expect(boite().querySelector('h2')!.textContent).toBe('Anonymiser ou effacer des promotions');
  });
});
