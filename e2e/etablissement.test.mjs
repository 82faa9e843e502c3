// "Mon établissement" on the real program: a teacher describes the school with the pointer, closes
// the window, relaunches, unlocks, and finds everything again — in the vault file, in the store
// after unlocking, and on screen.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Application, By, Key, MOT_DE_PASSE, PROGRAMME } from './harnais.mjs';
import {
  decrireEtablissement, ENTREES_INITIALES, verifierEntrees,
} from '../ui/tests/navigateur/scenario-etablissement.mjs';

/** The vault's entries, read without the application. */
function lireCoffre(dossierDonnees) {
  const sortie = execFileSync(PROGRAMME, ['coffre', 'lire', join(dossierDonnees, 'coffre.zelmo')], {
    input: MOT_DE_PASSE + '\n',
    encoding: 'utf8',
  });
  return JSON.parse(sortie);
}

/** The pointer and the keys of a user, through WebDriver. */
function acteurPointeur(app) {
  return {
    cliquer: (sel) => app.cliquer(sel),
    async saisir(sel, texte) {
      // Select the line and type over it, as a user does (WebDriver's clear would also leave the field).
      const champ = await app.attendreElement(sel);
      // Modifiers are toggles here: the second Shift releases the first.
      // A line break is the Enter key.
      await champ.sendKeys(Key.HOME, Key.SHIFT, Key.END, Key.SHIFT, texte.split('\n').join(Key.ENTER));
    },
    async choisir(sel, libelle) {
      const liste = await app.attendreElement(sel);
      for (const option of await liste.findElements(By.css('option'))) {
        if ((await option.getText()).trim() !== libelle) continue;
        try {
          return await option.click();
        } catch (e) {
          // WebKitWebDriver refuses clicks on options inside an option group: the choice is made
          // as the pointer makes it, the option selected and the change announced.
          if (e.name !== 'ElementClickInterceptedError') throw e;
          return app.executer(
            `arguments[0].selected = true; arguments[0].closest('select').dispatchEvent(new Event('change', { bubbles: true }));`,
            option,
          );
        }
      }
      assert.fail(`option « ${libelle} » absente de ${sel}`);
    },
    evaluer: (fonction, argument) => app.executer(`return (${fonction})(arguments[0]);`, argument),
  };
}

const entreesDuMagasin = (app) =>
  app.executer(`return Object.fromEntries(['dnmade.data', 'dnmade.promos'].map((c) => [c, window.zelmoPont.stockage.getItem(c)]));`);

let app;
after(async () => {
  await app?.arreter();
});

test('the school described in the real program survives a close and a relaunch', async () => {
  app = await Application.lancer();
  const dossier = app.dossier;
  await app.premierLancement();
  // An older installation's framework and the module Élèves, read at the next load.
  await app.executer(
    `const e = arguments[0]; for (const [c, v] of Object.entries(e)) window.zelmoPont.stockage.setItem(c, v);
     window.zelmoPont.stockage.removeItem('dnmade.data');`,
    ENTREES_INITIALES,
  );
  await app.attendreQue(() => {
    const e = lireCoffre(app.dossierDonnees);
    return e['dnmade.ref'] && !e['dnmade.data'];
  }, 'entrées initiales écrites');
  await app.recharger();

  const r = await decrireEtablissement(acteurPointeur(app));
  verifierEntrees(await entreesDuMagasin(app), r);
  await app.fermer();
  verifierEntrees(lireCoffre(app.dossierDonnees), r);

  app = await Application.lancer({ dossier });
  await app.deverrouiller();
  await app.espacePret();
  verifierEntrees(await entreesDuMagasin(app), r);
  // And on screen.
  await app.cliquer('#t-org');
  await app.cliquer('#org-t-promo');
  assert.deepEqual(
    await app.executer(`return [...document.querySelectorAll('.table-promos .ligne-promo')].map((tr) =>
      [tr.querySelector('.nom-promo').textContent, tr.querySelector('.etat-promo').textContent.trim()])`),
    [[r.nomObjet, 'DNO2 · Année 2'], [`DNO-${r.Y - 3}-${r.Y}`, 'terminée'], [r.nomEspace, 'ESP1 · Année 1']],
  );
  await app.cliquer('#org-t-aff');
  assert.equal(await app.texte('.resume-annee'), `Année 2 en ${r.AS} · S3 et S4 · 4 EC · 1 sans enseignant`);
  await app.cliquer('#org-t-etab');
  assert.equal(await app.executer(`return document.querySelector('#etab-nom').value`), 'Lycée Jean Prouvé');
});
