// The workspace frame and "Mon établissement" in the built interface: the tab bar as a tab list,
// the device layout, then a whole school described with the keyboard alone, every figure checked,
// and axe-core on every pane.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';
import { problemesAxe } from './outils-page.mjs';
import { decrireEtablissement, ENTREES_INITIALES, verifierEntrees } from './scenario-etablissement.mjs';

let serveur;
let navigateur;
before(async () => {
  serveur = await servir();
  navigateur = await lancerChromium();
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

async function pret(page) {
  await page.waitForFunction(() => document.documentElement.dataset.espaceTravail === 'pret');
}

/** The entries the boot's in-memory store starts with, set before the workspace script reads them. */
async function avecEntrees(page, entrees) {
  await page.addInitScript((e) => {
    let pont;
    Object.defineProperty(window, 'zelmoPont', {
      configurable: true,
      get: () => pont,
      set(v) {
        for (const [cle, valeur] of Object.entries(e)) v.stockage.setItem(cle, valeur);
        pont = v;
      },
    });
  }, entrees);
}

test('the tab bar is a tab list: one selected tab, arrow keys between tabs, exactly the matching view shown', async () => {
  const { page, erreurs } = await ouvrir(navigateur, serveur.adresse);
  await pret(page);
  const etat = () =>
    page.evaluate(() => ({
      tabs: [...document.querySelectorAll('#tabs [role=tab]')].map((t) => [t.id, t.textContent, t.getAttribute('aria-selected'), t.tabIndex]),
      vues: [...document.querySelectorAll('main > .vue')].filter((v) => !v.hidden).map((v) => v.id),
      focus: document.activeElement?.id,
    }));
  const debut = await etat();
  assert.deepEqual(debut.tabs, [
    ['t-saved', 'Mes évaluations', 'true', 0],
    ['t-prog', 'Progression', 'false', -1],
    ['t-ref', 'Référentiel', 'false', -1],
    ['t-org', 'Mon établissement', 'false', -1],
    ['t-set', 'Paramètres', 'false', -1],
  ]);
  assert.deepEqual(debut.vues, ['v-saved']);
  // The first Tab reaches the selected tab; arrows move and show.
  await page.keyboard.press('Tab');
  assert.equal((await etat()).focus, 't-saved');
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual([(await etat()).focus, (await etat()).vues], ['t-set', ['v-set']]);
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const org = await etat();
  assert.deepEqual([org.focus, org.vues], ['t-org', ['v-org']]);
  assert.equal(await page.textContent('#org-t-dip[aria-selected=true]'), 'Diplômes et mentions');
  assert.deepEqual(erreurs, []);
  await page.close();
});

test('the device: "?device=phone" gives the phone layout with short labels, "?device=tablet" is ignored', async () => {
  const cas = [
    ['?device=phone', 'phone', 'Établissement', 'Mon établissement', 'fixed'],
    ['?device=tablet', 'desktop', 'Mon établissement', null, 'static'],
    ['', 'desktop', 'Mon établissement', null, 'static'],
  ];
  for (const [parametre, genre, texte, titre, position] of cas) {
    const { page, erreurs } = await ouvrir(navigateur, serveur.adresse + parametre);
    await pret(page);
    const vu = await page.evaluate(() => ({
      genre: document.documentElement.dataset.device,
      texte: document.querySelector('#t-org').textContent,
      titre: document.querySelector('#t-org').getAttribute('title'),
      position: getComputedStyle(document.querySelector('nav.tabs')).position,
    }));
    assert.deepEqual(vu, { genre, texte, titre, position }, parametre);
    assert.deepEqual(erreurs, []);
    await page.close();
  }
});

/** The keyboard alone: Tab and Shift+Tab to reach a control, then Enter, arrows or typing. */
function acteurClavier(page) {
  const actif = (sel) => page.evaluate((s) => document.activeElement?.matches(s) ?? false, sel);
  async function allerA(sel) {
    for (let i = 0; i < 400; i++) {
      // 0 when there; forward when the target comes after the focused element (or nothing is focused), else backward.
      const sens = await page.evaluate((s) => {
        const cible = document.querySelector(s);
        if (!cible) throw new Error(`introuvable : ${s}`);
        const a = document.activeElement;
        if (a?.matches(s)) return 0;
        return !a || a === document.body || a.compareDocumentPosition(cible) & Node.DOCUMENT_POSITION_FOLLOWING ? 1 : -1;
      }, sel);
      if (sens === 0) return;
      await page.keyboard.press(sens > 0 ? 'Tab' : 'Shift+Tab');
    }
    assert.fail(`inaccessible au clavier : ${sel}`);
  }
  return {
    async cliquer(sel) {
      const nature = await page.evaluate((s) => {
        const el = document.querySelector(s);
        return el?.getAttribute('role') === 'tab' ? 'tab' : el?.type === 'radio' ? 'radio' : 'bouton';
      }, sel);
      if (nature === 'tab') {
        // A tab list is one stop: reach its selected tab, then walk with the arrows.
        const liste = await page.evaluate((s) => `#${document.querySelector(s).closest('[role=tablist]').parentElement.id}`, sel);
        await allerA(`${liste} [role=tablist] > [aria-selected=true]`);
        for (let i = 0; i < 10 && !(await actif(sel)); i++) await page.keyboard.press('ArrowRight');
        assert.ok(await actif(sel), sel);
      } else if (nature === 'radio') {
        const groupe = await page.evaluate((s) => document.querySelector(s).name, sel);
        await allerA(`input[type=radio][name="${groupe}"]:checked`);
        for (let i = 0; i < 20 && !(await page.evaluate((s) => document.querySelector(s).checked, sel)); i++) {
          await page.keyboard.press('ArrowDown');
        }
      } else {
        await allerA(sel);
        await page.keyboard.press('Enter');
      }
    },
    async saisir(sel, texte) {
      await allerA(sel);
      await page.keyboard.press('Control+A');
      if (texte) await page.keyboard.type(texte);
      else await page.keyboard.press('Backspace');
    },
    async choisir(sel, libelle) {
      await allerA(sel);
      const [courant, cible] = await page.evaluate(([s, l]) => {
        const el = document.querySelector(s);
        return [el.selectedIndex, [...el.options].findIndex((o) => o.textContent.trim() === l)];
      }, [sel, libelle]);
      assert.ok(cible >= 0, `option « ${libelle} » absente de ${sel}`);
      for (let i = courant; i < cible; i++) await page.keyboard.press('ArrowDown');
      for (let i = courant; i > cible; i--) await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
    },
    evaluer: (fonction, argument) => page.evaluate(fonction, argument),
  };
}

test('a school described from an empty start with the keyboard alone; no serious accessibility issue on any pane', async () => {
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await avecEntrees(page, ENTREES_INITIALES);
  await page.goto(serveur.adresse);
  await pret(page);
  const clics = [];
  await page.exposeFunction('noterClic', (x) => clics.push(x));
  await page.evaluate(() =>
    document.addEventListener('mousedown', (e) => window.noterClic(e.target?.id ?? '?'), true));

  const r = await decrireEtablissement(acteurClavier(page));
  assert.deepEqual(clics, [], 'aucun clic de souris');
  verifierEntrees(
    await page.evaluate(() => Object.fromEntries(['dnmade.data', 'dnmade.promos'].map((c) => [c, window.zelmoPont.stockage.getItem(c)]))),
    r,
  );

  // axe-core on every pane in both appearances, with a student list unfolded and a deletion armed on the way.
  const problemes = {};
  for (const volet of ['etab', 'dip', 'ens', 'promo', 'aff', 'liv']) {
    await page.click(`#org-t-${volet}`);
    if (volet === 'promo') {
      await page.click(`#promo-ouvrir-${r.promotions.objet2}`);
      await page.click(`#arme-promo-${r.promotions.finie}`);
    }
    // Both appearances, the tabs' colour transitions started by the click brought to their end first.
    problemes[volet] = await problemesAxe(page);
  }
  await page.click('#t-saved');
  problemes.cadre = await problemesAxe(page);
  assert.deepEqual(Object.entries(problemes).filter(([, p]) => p.length), []);
  assert.deepEqual(erreurs, []);
  await page.close();
});
