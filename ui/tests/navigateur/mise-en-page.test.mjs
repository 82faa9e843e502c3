// The page's layout in chromium, with the example loaded, at the widths that matter (a phone at 390
// px, 860, 1280, 1750 and 2200) in the light and the dark appearance: the content column and body
// text of each step, one-column grids at 860 px and less, the phone's tab bar along the bottom with
// its short labels and 44 px targets, the last list row scrollable above it; the colours following
// the system's appearance live; axe-core on every tab, pane and students' data dialog in the phone
// and the desktop layout, with every field's boundary at 3:1 or more.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, construireBanc, INTERFACE } from './serveur.mjs';
import { avecEntrees, pret, problemesAxe } from './outils-page.mjs';

let banc;
let serveur;
let navigateur;
before(async () => {
  banc = await construireBanc();
  [serveur, navigateur] = await Promise.all([servir([banc.dossier, INTERFACE]), lancerChromium()]);
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
  await banc?.effacer();
});

const PAPIER = { light: 'rgb(243, 244, 246)', dark: 'rgb(19, 22, 26)' };
const ONGLETS = ['saved', 'prog', 'ref', 'org', 'set'];

/**
 * The workspace as the boot wires it (the bench's stand-in vault), at the given width and
 * appearance, with the students' module on and the example loaded, on the list of evaluations.
 */
async function pageExemple(largeur, apparence, telephone = false) {
  const contexte = await navigateur.newContext({ viewport: { width: largeur, height: 800 }, colorScheme: apparence });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  page.on('console', (m) => m.type() === 'error' && erreurs.push(m.text()));
  await avecEntrees(page, { 'dnmade.modules': JSON.stringify({ eleves: true }) });
  await page.goto(`${serveur.adresse}/${telephone ? '?device=phone' : ''}`);
  await page.waitForFunction(() => document.documentElement.dataset.banc === 'pret');
  await page.evaluate(() => window.banc.espaceComplet('Ana Lopez'));
  await page.waitForFunction(() => document.documentElement.dataset.espaceBanc === 'pret');
  await pret(page);
  await page.click('#t-set');
  await page.click('#bDemo');
  await page.waitForSelector('tr.ligne-fiche');
  await page.evaluate(() => document.fonts.ready);
  return { page, erreurs, fermer: () => contexte.close() };
}

/** What the layout rules decide, read from the page as drawn. */
function mesures(page) {
  return page.evaluate(() => {
    const px = (v) => Math.round(parseFloat(v) * 10) / 10;
    const main = document.querySelector('main#app');
    const barre = document.querySelector('header.bar nav.tabs');
    const r = barre.getBoundingClientRect();
    const grilles = [...document.querySelectorAll('.grille-champs')].filter((g) => g.offsetParent);
    return {
      texte: px(getComputedStyle(document.body).fontSize),
      colonne: px(main.getBoundingClientRect().width),
      fond: getComputedStyle(document.body).backgroundColor,
      barre: { position: getComputedStyle(barre).position, bas: Math.round(r.bottom), haut: Math.round(r.top), largeur: Math.round(r.width) },
      onglets: [...barre.querySelectorAll('[role=tab]')].map((b) => ({ texte: b.textContent.trim(), haut: Math.round(b.getBoundingClientRect().height) })),
      basColonne: px(getComputedStyle(main).paddingBottom),
      sousTitre: getComputedStyle(document.querySelector('.marque-sous-titre')).display,
      colonnesGrilles: grilles.map((g) => getComputedStyle(g).gridTemplateColumns.split(' ').length),
      champ: px(getComputedStyle(document.querySelector('main input, main select')).fontSize),
      debordement: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    };
  });
}

// Width, phone layout, body text, content column (null: the window's width less the paddings).
const LARGEURS = [
  [390, true, 15, null],
  [860, false, 14, null],
  [1280, false, 14, 1240],
  [1750, false, 15, 1600],
  [2200, false, 16, 1920],
];

for (const apparence of ['light', 'dark']) {
  test(`widths, text sizes and the tab bar at every step (${apparence})`, async () => {
    for (const [largeur, telephone, texte, colonne] of LARGEURS) {
      const { page, erreurs, fermer } = await pageExemple(largeur, apparence, telephone);
      await page.click('#t-org');
      await page.click('#org-t-etab'); // the establishment's fields are in the two-column grids
      const m = await mesures(page);
      const cas = `${largeur} px ${apparence}`;
      assert.equal(m.texte, texte, `${cas} : taille du texte`);
      assert.equal(m.fond, PAPIER[apparence], `${cas} : fond`);
      assert.equal(m.debordement, 0, `${cas} : défilement horizontal`);
      if (colonne) assert.equal(m.colonne, colonne, `${cas} : colonne`);
      else assert.ok(m.colonne <= largeur && m.colonne >= largeur - 40, `${cas} : colonne ${m.colonne}`);
      assert.ok(m.colonnesGrilles.length > 0, `${cas} : une grille de champs visible`);
      assert.ok(m.colonnesGrilles.every((n) => n === (largeur <= 860 ? 1 : 2)), `${cas} : colonnes ${m.colonnesGrilles}`);
      if (telephone) {
        assert.deepEqual(m.barre, { position: 'fixed', bas: 800, haut: m.barre.haut, largeur }, `${cas} : barre d'onglets`);
        assert.deepEqual(m.onglets.map((o) => o.texte), ['Évaluations', 'Progression', 'Référentiel', 'Établissement', 'Réglages']);
        assert.ok(m.onglets.every((o) => o.haut >= 44), `${cas} : cibles de 44 px ${m.onglets.map((o) => o.haut)}`);
        assert.ok(m.basColonne >= 86, `${cas} : marge du bas ${m.basColonne}`);
        assert.equal(m.sousTitre, 'none');
        assert.equal(m.champ, 16, `${cas} : champs`);
        // The last row of the list can be scrolled above the tab bar.
        await page.click('#t-saved');
        // Rows out of view are laid out lazily: scroll down until the page's height settles.
        for (let avant = -1, i = 0; i < 20; i++) {
          const hauteur = await page.evaluate(async () => {
            window.scrollTo(0, document.documentElement.scrollHeight);
            await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
            return document.documentElement.scrollHeight;
          });
          if (hauteur === avant) break;
          avant = hauteur;
        }
        const [basLigne, hautBarre] = await page.evaluate(() => [
          document.querySelector('tr.ligne-fiche:last-of-type').getBoundingClientRect().bottom,
          document.querySelector('header.bar nav.tabs').getBoundingClientRect().top,
        ]);
        assert.ok(basLigne <= hautBarre, `${cas} : dernière ligne ${basLigne} sous la barre ${hautBarre}`);
      } else {
        assert.notEqual(m.barre.position, 'fixed', `${cas} : barre dans l'en-tête`);
        assert.equal(m.onglets[0].texte, 'Mes évaluations');
      }
      assert.deepEqual(erreurs, []);
      await fermer();
    }
  });
}

test('switching the system to dark recolours the page at once, without a reload', async () => {
  const { page, fermer } = await pageExemple(1280, 'light');
  await page.evaluate(() => (window.sansRechargement = true));
  const couleurs = () => page.evaluate(() => {
    const s = (sel, p) => getComputedStyle(document.querySelector(sel))[p];
    return [s('body', 'backgroundColor'), s('body', 'color'), s('header.bar', 'backgroundColor'), s('header.bar', 'borderBottomColor'), s('.tabs-liste .onglet[aria-selected=true]', 'color')];
  });
  const clair = await couleurs();
  await page.emulateMedia({ colorScheme: 'dark' });
  // The selected tab's colour has a short transition of its own.
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.tabs-liste .onglet[aria-selected=true]')).color === 'rgb(19, 22, 26)', null, { timeout: 3000 });
  const sombre = await couleurs();
  assert.deepEqual(sombre, ['rgb(19, 22, 26)', 'rgb(233, 236, 241)', 'rgb(27, 31, 37)', 'rgb(43, 49, 58)', 'rgb(19, 22, 26)']);
  assert.ok(clair.every((c, i) => c !== sombre[i]), `${clair} / ${sombre}`);
  assert.equal(await page.evaluate(() => window.sansRechargement), true);
  await fermer();
});

test('reduced motion makes the transitions instant', async () => {
  const { page, fermer } = await pageExemple(1280, 'light');
  const duree = () => page.evaluate(() => getComputedStyle(document.querySelector('.tabs-liste .onglet')).transitionDuration);
  assert.notEqual(await duree(), '0s');
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await duree(), '0s');
  await fermer();
});

/** Clicks, then waits for the highlights' transitions to end (axe reads colours as they are). */
async function choisir(page, sel) {
  await page.click(sel);
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
}

/** The fields of the view whose boundary is under 3:1 against what they sit on, in both appearances. */
async function bordsFaibles(page) {
  const faibles = [];
  for (const apparence of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: apparence, reducedMotion: 'reduce' });
    faibles.push(...(await page.evaluate(() => {
      const canal = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      const luminance = (texte) => {
        const n = texte.match(/[\d.]+/g).map(Number);
        const [r, g, b] = (texte.startsWith('color(') ? n.slice(0, 3) : n.slice(0, 3).map((v) => v / 255)).map(canal);
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const fond = (el) => {
        for (let e = el.parentElement; e; e = e.parentElement) {
          const c = getComputedStyle(e).backgroundColor;
          if (!/^rgba\(0, 0, 0, 0\)$|transparent/.test(c)) return c;
        }
        return getComputedStyle(document.body).backgroundColor;
      };
      const champs = document.querySelectorAll('main input:not([type=checkbox]):not([type=radio]):not([type=range]):not([type=hidden]), main select, main textarea');
      return [...champs].filter((e) => e.getClientRects().length).flatMap((e) => {
        const [a, b] = [luminance(getComputedStyle(e).borderTopColor), luminance(fond(e))];
        const k = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        return k < 3 ? [`${e.tagName.toLowerCase()}#${e.id} ${k.toFixed(2)}`] : [];
      });
    })).map((f) => `${apparence} bord ${f}`));
  }
  await page.emulateMedia({ colorScheme: 'light', reducedMotion: null });
  return faibles;
}

/** Every tab, then every pane of its sub-navigation, each checked by axe-core and for its fields' boundaries. */
async function auditOnglets(page) {
  const problemes = [];
  const constats = async () => [...(await problemesAxe(page)), ...(await bordsFaibles(page))];
  for (const onglet of ONGLETS) {
    await choisir(page, `#t-${onglet}`);
    problemes.push(...(await constats()).map((p) => `${onglet} ${p}`));
    const volets = await page.evaluate(() =>
      [...document.querySelectorAll('.vue:not([hidden]) .sous-nav [role=tab]')].map((b) => b.id).filter(Boolean));
    for (const id of volets) {
      await choisir(page, `#${id}`);
      problemes.push(...(await constats()).map((p) => `${onglet}/${id} ${p}`));
    }
  }
  return problemes;
}

/** The students' data dialogs: one student's data, the erasure's confirmation, the promotions' retention. */
async function auditDonneesEleves(page) {
  const problemes = [];
  await choisir(page, '#t-set');
  await page.click('#bouton-donnees-eleve');
  await page.waitForSelector('.echange-boite .donnees-eleve select');
  problemes.push(...(await problemesAxe(page)).map((p) => `données d'un élève ${p}`));
  await page.click('.echange-boite [data-role=effacer]');
  await page.waitForFunction(() => document.querySelectorAll('.echange-boite').length === 2);
  problemes.push(...(await problemesAxe(page)).map((p) => `effacement ${p}`));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.echange-boite'));
  await page.click('#bouton-donnees-promotions');
  await page.waitForSelector('.echange-boite');
  problemes.push(...(await problemesAxe(page)).map((p) => `conservation ${p}`));
  await page.keyboard.press('Escape');
  return problemes;
}

for (const [largeur, telephone] of [[390, true], [1280, false]]) {
  test(`axe-core finds nothing serious, and every field has a visible boundary, on any tab, pane or students' data dialog (${telephone ? 'phone' : 'desktop'})`, async () => {
    const { page, erreurs, fermer } = await pageExemple(largeur, 'light', telephone);
    const problemes = [...(await auditOnglets(page)), ...(await auditDonneesEleves(page))];
    assert.deepEqual(problemes, []);
    assert.deepEqual(erreurs, []);
    await fermer();
  });
}

test('the list stays clean of serious findings at 860, 1750 and 2200 px', async () => {
  for (const largeur of [860, 1750, 2200]) {
    const { page, fermer } = await pageExemple(largeur, 'light');
    await page.click('#t-saved');
    assert.deepEqual(await problemesAxe(page), [], `${largeur} px`);
    await fermer();
  }
});

