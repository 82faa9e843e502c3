// @vitest-environment jsdom
// "Retirer l'exemple" on screen: its buttons in the workspace's slots while the example's snapshot
// exists, in views painted later too, and the confirmation of the removal.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Acces } from '../../coffre/acces';
import { chargerEspace } from '../../espace/modele/espace';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { brancherRetraitExemple } from '../../exemple/ecran-retrait-exemple';
import { enregistrerChargement } from '../../exemple/retrait-exemple';
import { creerExtensions } from '../../socle/extensions-espace';
import type { Entrees } from '../../socle/magasin';
import { accesFactice } from '../coffre/acces-factice';
import { bouton, boite, pageEssai, paragraphes } from '../socle/page-essai';

let entrees: Entrees;
let remplacer: ReturnType<typeof vi.fn>;
const faireAcces = (): Acces => accesFactice(() => entrees, () => remplacer as unknown as Acces['remplacerEntrees']);

const fiches = [
  { id: 'f1', titre: 'Projet', semestre: 'S5', classes: ['DNO-2022-2025'], promoId: 'p1', res: {} },
  { id: 'f2', titre: 'Atelier', semestre: 'S1', classes: [], eleves: 'Zoé Roux', res: {} },
];

beforeEach(() => {
  entrees = {
    'dnmade.data': JSON.stringify({ diplomes: [{ id: 'd0', nom: 'DN MADE', duree: 3 }] }),
    'dnmade.promos': JSON.stringify([{ id: 'p1', nom: 'DNO-2022-2025', debut: 2022, diplomeId: 'd0', liste: [], eleves: '' }]),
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

/** The example loaded over the entries: its sheet added, its snapshot stored. Returns the entries before. */
function chargerExemple(): Entrees {
  const avant = { ...entrees };
  entrees['dnmade.fiches'] = JSON.stringify([{ id: 'ex', demo: true }, ...fiches]);
  entrees['zelmo.exemple'] = JSON.stringify(enregistrerChargement(null, avant, entrees));
  return avant;
}

/** The workspace over the entries the access object reads, with the buttons registered; the list shown. */
function espaceDeTravail() {
  const extensions = creerExtensions();
  brancherRetraitExemple(faireAcces(), extensions);
  const stockage = {
    getItem: (k: string) => entrees[k] ?? null,
    setItem: (k: string, v: string) => {
      entrees[k] = v;
    },
    removeItem: (k: string) => {
      delete entrees[k];
    },
  };
  return demarrerCadre(chargerEspace(stockage), extensions);
}

describe('removing the example', () => {
  it.each([
    ['no snapshot', () => {}, false],
    ['a damaged snapshot', () => void (entrees['zelmo.exemple'] = '{"avant":1}'), false],
    ['the example loaded', () => void chargerExemple(), true],
  ])('with %s: shown %s after "+ Nouvelle évaluation" and "Charger un exemple"', (_cas, preparer, attendu) => {
    preparer();
    const c = espaceDeTravail();
    afficherOnglet(c, 'set');
    const places = ['#liste-nouvelle + .retrait-exemple', '#bDemo + .retrait-exemple'].map((s) => document.querySelector(s)?.textContent ?? null);
    expect(places).toEqual(attendu ? ["Retirer l'exemple", "Retirer l'exemple"] : [null, null]);
  });

  it('shows "Retirer l’exemple" beside both buttons, in views painted later too, and confirms the removal', async () => {
    const avant = chargerExemple();
    const c = espaceDeTravail();
    expect(document.getElementById('liste-nouvelle')!.nextElementSibling!.textContent).toBe("Retirer l'exemple");
    expect(document.getElementById('bDemo')).toBeNull();
    afficherOnglet(c, 'set');
    expect(document.querySelectorAll('.retrait-exemple')).toHaveLength(2);
    expect(document.getElementById('bDemo')!.nextElementSibling!.classList.contains('retrait-exemple')).toBe(true);

    (document.querySelector('.retrait-exemple') as HTMLButtonElement).click();
    expect(boite().querySelector('h2')!.textContent).toBe("Retirer l'exemple");
    expect(paragraphes()).toEqual([
      "1 évaluation(s) d'exemple et 0 promotion(s) d'exemple seront retirées.",
      'Tout ce que vous avez créé vous-même est conservé.',
      "L'établissement et le référentiel reviennent à leur état d'avant l'exemple.",
    ]);
    bouton("Retirer l'exemple").click();
    await attendre();
    expect(remplacer).toHaveBeenCalledWith(avant);
  });
});
