// @vitest-environment jsdom
// The additions on the workspace's extension points, wired as the boot wires them: the bridge
// installed with them, the workspace's own script run on it, the welcome panel placed. Then the
// path a teacher takes: the example loaded from the empty list, Paramètres, its removal asked.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { creerAcces } from '../../coffre/acces';
import { EnregistreurDiffere, minuterie } from '../../coffre/enregistreur';
import { afficherAccueil } from '../../demarrage/accueil';
import { brancherAjouts } from '../../demarrage/demarrage';
import { installerPont } from '../../demarrage/pont';
import { MagasinEntrees } from '../../socle/magasin';
import { pageEssai } from '../socle/page-essai';

afterEach(() => {
  document.querySelectorAll('.echange-fond').forEach((f) => f.remove());
  document.body.replaceChildren();
  delete window.zelmoPont;
  vi.resetModules();
});

const $ = (sel: string) => document.querySelector<HTMLElement>(sel);

/** The boot's steps after the vault: additions registered, bridge installed, workspace run, welcome panel. */
async function demarrerEspace() {
  pageEssai('header.bar', 'main#app');
  const magasin = new MagasinEntrees({});
  const enregistreur = new EnregistreurDiffere(async () => {}, 50, minuterie, () => {});
  const acces = creerAcces({ magasin, enregistreur, identite: { id: 'u-1', nom: 'Ana Lopez' }, recharger: () => {} });
  const extensions = brancherAjouts(acces);
  const installe = installerPont(magasin, undefined, extensions);
  await vi.waitFor(() => expect(document.body.lastElementChild?.tagName).toBe('SCRIPT'));
  const script = document.body.lastElementChild!;
  // The script the bridge appended is the workspace's entry: run here as the page would run it.
  await import('../../espace/application');
  script.dispatchEvent(new Event('load'));
  await installe;
  const accueil = await afficherAccueil(acces, { extensions, ouvrirUrl: async () => {} });
  return { magasin, accueil };
}

describe('the additions on the workspace', () => {
  it('an empty start: no removal offered, the students\' data pane hidden, the welcome panel first', async () => {
    const { accueil } = await demarrerEspace();
    expect(document.querySelector('main')!.firstElementChild).toBe(accueil);
    expect(document.querySelectorAll('.retrait-exemple')).toHaveLength(0);
    $('#t-set')!.click();
    expect([$('#bDemo')!.nextElementSibling, $('#panneau-donnees-eleves')!.hidden]).toEqual([null, true]);
  });

  it('the example loaded from the empty list: the welcome panel goes, the removal and the students\' data are offered', async () => {
    const { accueil, magasin } = await demarrerEspace();
    $('#bDemo2')!.click();
    expect(magasin.getItem('zelmo.exemple')).not.toBeNull();
    expect(accueil!.isConnected).toBe(false);
    expect($('#liste-nouvelle + .retrait-exemple')!.textContent).toBe("Retirer l'exemple");
    $('#t-set')!.click();
    expect($('#bDemo + .retrait-exemple')!.textContent).toBe("Retirer l'exemple");
    const volet = $('#panneau-donnees-eleves')!;
    expect([volet.hidden, [...volet.querySelectorAll('button')].map((b) => b.id)]).toEqual([false, ['bouton-donnees-eleve', 'bouton-donnees-promotions']]);
    $('#bDemo + .retrait-exemple')!.click();
    expect([...document.querySelectorAll('.echange-boite h2')].map((h) => h.textContent)).toEqual(["Retirer l'exemple"]);
  });
});
