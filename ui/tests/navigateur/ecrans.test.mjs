// The vault screens, the identity screen, the account dialog and the save banner as a browser
// draws them, in the light and the dark appearance: no serious accessibility finding, fields
// drawn with a visible boundary, no frame or scrollbar around the screens, one background from
// the first screen to the workspace, and a banner that covers nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { servirBanc } from './serveur.mjs';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const APPARENCES = ['light', 'dark'];

let serveur;
let navigateur;
servirBanc((s, n) => {
  serveur = s;
  navigateur = n;
});

/** A fresh bench page in the given appearance, its errors collected. */
async function ouvrirBanc(apparence, taille = { width: 1280, height: 800 }) {
  const contexte = await navigateur.newContext({ colorScheme: apparence, viewport: taille });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('console', (m) => m.type() === 'error' && erreurs.push(m.text()));
  page.on('pageerror', (e) => erreurs.push(e.message));
  await page.goto(serveur.adresse);
  await page.waitForFunction(() => document.documentElement.dataset.banc === 'pret');
  await page.evaluate(() => document.fonts.ready);
  return { page, erreurs, fermer: () => contexte.close() };
}

/** Serious and critical findings of axe-core on the page as it stands. */
async function constatsGraves(page) {
  if ((await page.evaluate(() => typeof window.axe)) === 'undefined') await page.evaluate(AXE);
  const constats = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => ({ regle: v.id, impact: v.impact, cibles: v.nodes.map((n) => `${n.target.join(' ')} : ${n.failureSummary}`) }));
  });
  return constats.filter((c) => c.impact === 'serious' || c.impact === 'critical');
}

/** Contrast ratio between each text field's border and the card it sits on. */
function contrastesDesChamps(page) {
  return page.evaluate(() => {
    const canal = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    const rgb = (texte) => {
      const n = texte.match(/[\d.]+/g).map(Number);
      // color(srgb r g b) gives fractions, rgb() gives 0–255.
      return texte.startsWith('color(') ? n.slice(0, 3) : n.slice(0, 3).map((v) => v / 255);
    };
    const luminance = (texte) => {
      const [r, g, b] = rgb(texte).map(canal);
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const fond = (el) => {
      for (let e = el.parentElement; e; e = e.parentElement) {
        const c = getComputedStyle(e).backgroundColor;
        if (!/^rgba\(0, 0, 0, 0\)$|transparent/.test(c)) return c;
      }
      return 'rgb(255, 255, 255)';
    };
    return [...document.querySelectorAll('input[type=text], input[type=password]')].map((champ) => {
      const [a, b] = [luminance(getComputedStyle(champ).borderTopColor), luminance(fond(champ))];
      return { champ: champ.name, contraste: Math.round(((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)) * 100) / 100 };
    });
  });
}

/** Each screen or dialog to check, and how to bring it up on a fresh bench page. */
const VUES = [
  ['creation screen with an error', async (page) => {
    await page.evaluate(() => window.banc.ecransCoffre(false));
    await page.click('.ecran-coffre button[type=submit]');
    await page.waitForSelector('.coffre-erreur:not([hidden])');
  }],
  ['recovery code screen', async (page) => {
    await page.evaluate(() => {
      window.banc.repondre('creer_coffre', { codeSecours: 'ABCDE-FGHJK-MNPQR-STVWX-YZ234' });
      window.banc.ecransCoffre(false);
    });
    await page.fill('input[name=motDePasse]', 'cheval-agrafe-7');
    await page.fill('input[name=confirmation]', 'cheval-agrafe-7');
    await page.click('.ecran-coffre button[type=submit]');
    await page.waitForSelector('.coffre-code');
  }],
  ['unlock screen after a refusal', async (page) => {
    await page.evaluate(() => {
      window.banc.repondre('ouvrir_coffre', 'acces-refuse', false);
      window.banc.ecransCoffre(true);
    });
    await page.fill('input[name=motDePasse]', 'pas le bon');
    await page.click('.ecran-coffre button[type=submit]');
    await page.waitForSelector('.coffre-erreur:not([hidden])');
  }],
  ['recovery screen', async (page) => {
    await page.evaluate(() => window.banc.ecransCoffre(true));
    await page.click('[data-role=oubli]');
    await page.waitForSelector('input[name=codeSecours]');
  }],
  ['identity screen', async (page) => {
    await page.evaluate(() => window.banc.identite());
    await page.waitForSelector('input[name=nom]');
  }],
  ['account dialog with an error', async (page) => {
    await page.evaluate(() => {
      window.banc.espace();
      window.banc.compte();
    });
    await page.fill('input[name=nouveau]', 'court');
    await page.click('[data-role=mot-de-passe] button[type=submit]');
    await page.waitForSelector('[data-role=mot-de-passe] .compte-message:not(:empty)');
  }],
  ['workspace with the save banner', async (page) => {
    await page.evaluate(() => {
      window.banc.espace();
      window.banc.bandeau('disque-inaccessible');
    });
  }],
];

for (const apparence of APPARENCES) {
  test(`${apparence} appearance: no serious finding, fields with a visible boundary`, async () => {
    const echecs = [];
    for (const [vue, afficher] of VUES) {
      const { page, erreurs, fermer } = await ouvrirBanc(apparence);
      await afficher(page);
      for (const c of await constatsGraves(page)) echecs.push(`${vue} : ${c.regle} (${c.impact}) ${c.cibles.join(' | ')}`);
      for (const c of await contrastesDesChamps(page))
        if (c.contraste < 3) echecs.push(`${vue} : bord du champ ${c.champ} à ${c.contraste}:1`);
      assert.deepEqual(erreurs, [], vue);
      await fermer();
    }
    assert.deepEqual(echecs, []);
  });
}

test('no frame or scrollbar around a vault screen, and one background up to the workspace', async () => {
  for (const apparence of APPARENCES) {
    const { page, fermer } = await ouvrirBanc(apparence);
    // What the window shows behind the screens: the root's background, else the body's.
    const mesurer = () =>
      page.evaluate(() => {
        const transparent = (c) => /^rgba\(0, 0, 0, 0\)$|transparent/.test(c);
        const racine = getComputedStyle(document.documentElement).backgroundColor;
        const corps = getComputedStyle(document.body).backgroundColor;
        const ecran = document.querySelector('.ecran-coffre');
        const r = ecran?.getBoundingClientRect();
        return {
          fond: transparent(racine) ? (transparent(corps) ? 'celui du moteur' : corps) : racine,
          fondEcran: ecran && !transparent(getComputedStyle(ecran).backgroundColor) ? getComputedStyle(ecran).backgroundColor : null,
          cadre: r ? [r.left, r.top, window.innerWidth - r.right] : null,
          defilement: [document.documentElement.scrollWidth > innerWidth, document.documentElement.scrollHeight > innerHeight],
        };
      });
    await page.evaluate(() => window.banc.ecransCoffre(false));
    const ecran = await mesurer();
    assert.deepEqual(ecran.cadre, [0, 0, 0], apparence);
    assert.deepEqual(ecran.defilement, [false, false], apparence);
    assert.notEqual(ecran.fond, 'celui du moteur', apparence);
    if (ecran.fondEcran) assert.equal(ecran.fondEcran, ecran.fond, apparence);
    await page.evaluate(() => window.banc.espace());
    assert.equal((await mesurer()).fond, ecran.fond, apparence);
    await fermer();
  }
});

test('the save banner covers neither the header nor the top of a dialog, even on a short window', async () => {
  const { page, fermer } = await ouvrirBanc('light', { width: 960, height: 600 });
  // The workspace header stays along the top edge while the page scrolls.
  await page.evaluate(() => {
    const feuille = new CSSStyleSheet();
    feuille.replaceSync('header.bar { position: sticky; top: 0; background: #fff; }');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, feuille];
    window.banc.espace();
    window.banc.bandeau('disque-inaccessible');
  });
  const boites = (selecteurs) =>
    page.evaluate((s) => s.map((sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return { haut: r.top, bas: r.bottom };
    }), selecteurs);
  const verifier = async (quoi, selecteur) => {
    const [bandeau, autre] = await boites(['.bandeau-enregistrement', selecteur]);
    assert.ok(bandeau.bas > bandeau.haut, 'the banner shows');
    assert.ok(autre.haut >= bandeau.bas - 0.5, `${quoi} starts at ${autre.haut}, under the banner ending at ${bandeau.bas}`);
    return autre;
  };
  await verifier('the header', 'header.bar');
  await page.mouse.wheel(0, 600);
  await page.waitForFunction(() => scrollY > 0);
  await verifier('the header after scrolling', 'header.bar');
  await page.evaluate(() => window.banc.compte());
  const boite = await verifier('the dialog', '.echange-boite');
  assert.ok(boite.bas <= 600, `the dialog ends at ${boite.bas}, inside the window`);
  // A longer message wraps on a narrow window: the space kept follows the banner's height.
  await page.setViewportSize({ width: 420, height: 600 });
  // The banner's new height is taken up by its observer within a frame or two after the resize;
  // on a loaded machine that can be later than any fixed pause, so wait for it (or time out).
  await page.waitForFunction(() => {
    const bandeau = document.querySelector('.bandeau-enregistrement');
    return bandeau.offsetHeight > 0
      && getComputedStyle(document.documentElement).getPropertyValue('--hauteur-bandeau').trim() === `${bandeau.offsetHeight}px`;
  }, null, { timeout: 5000 });
  await page.evaluate(() => new Promise((fini) => requestAnimationFrame(() => requestAnimationFrame(fini))));
  await verifier('the dialog on a narrow window', '.echange-boite');
  // Once the write succeeds, nothing is kept for it any more.
  await page.evaluate(() => window.banc.sansBandeau());
  const [entete] = await boites(['header.bar']);
  assert.equal(entete.haut, 0);
  await fermer();
});
