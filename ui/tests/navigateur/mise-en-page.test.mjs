// The page's layout in chromium, with the example loaded, at the widths that matter (a phone at 390
// px, 860, 1280, 1750 and 2200) in the light and the dark appearance: the content column and body
// text of each step, one-column grids at 860 px and less, the phone's tab bar along the bottom with
// its short labels and 44 px targets, the last list row scrollable above it; the colours following
// the system's appearance live; axe-core on every tab, pane and students' data dialog in the phone
// and the desktop layout, with every field's boundary at 3:1 or more; in the phone layout, the
// example's removal, the retention reminder, the exchange dialogs and the editor's steps checked
// too, with their headings' order, where the focus goes at each change, and no browser bubble.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servirBanc } from './serveur.mjs';
import { avecEntrees, pret, problemesAxe } from './outils-page.mjs';

let serveur;
let navigateur;
servirBanc((s, n) => {
  serveur = s;
  navigateur = n;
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
  // A field the browser itself finds invalid on a submission would show its bubble: noted here.
  await page.addInitScript(() => {
    window.bulles = [];
    document.addEventListener('invalid', (e) => window.bulles.push(e.target.name || e.target.id), true);
  });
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


/**
 * The headings of what is shown, when out of order: the top dialog's when one is open (an h2
 * first, no h1), else the page's (one h1, first); a level never skipped.
 */
function titresEnDesordre(page) {
  return page.evaluate(() => {
    const boites = document.querySelectorAll('.echange-boite');
    const boite = boites[boites.length - 1];
    const titres = [...(boite ?? document.body).querySelectorAll('h1, h2, h3, h4, h5, h6')]
      .filter((h) => h.getClientRects().length && (boite || !h.closest('.echange-boite')));
    const niveaux = titres.map((h) => Number(h.tagName[1]));
    const fautes = [];
    if (boite ? niveaux[0] !== 2 || niveaux.includes(1) : niveaux[0] !== 1 || niveaux.filter((n) => n === 1).length !== 1) {
      fautes.push(`niveaux ${niveaux.join(' ')}`);
    }
    niveaux.forEach((n, i) => i && n > niveaux[i - 1] + 1 && fautes.push(`h${niveaux[i - 1]} puis h${n} « ${titres[i].textContent.trim()} »`));
    return fautes;
  });
}

/** Where the focus is: the top dialog's when it is inside it, else the focused element's id or text. */
function focus(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body) return 'body';
    const boites = document.querySelectorAll('.echange-boite');
    if (boites.length && boites[boites.length - 1].contains(a)) return 'dialogue';
    return a.id ? `#${a.id}` : a.textContent.trim();
  });
}

test('phone layout: the example’s removal, the retention reminder, the editor’s steps and the exchange dialogs are clean, their headings in order, the focus placed at each change; forms never show the browser’s bubble', async () => {
  const { page, erreurs, fermer } = await pageExemple(390, 'light', true);
  const constats = [];
  // A form holding a field the browser could check must leave the checking to the page.
  const formulairesVerifies = () => page.evaluate(() => [...document.forms]
    .filter((f) => !f.noValidate && f.querySelector('[required], [pattern], [min], [max], [minlength], [type=email], [type=url], [type=number]'))
    .map((f) => `formulaire ${f.className} sans novalidate`));
  const auditer = async (ou) => {
    constats.push(...[...(await problemesAxe(page)), ...(await titresEnDesordre(page)), ...(await formulairesVerifies())].map((p) => `${ou} : ${p}`));
  };
  const attendreTitre = (t) => page.waitForFunction((x) => [...document.querySelectorAll('.echange-boite h2')].at(-1)?.textContent === x, t);

  // Tabs and panes keep the focus on the control chosen; each screen has one h1, levels in order.
  for (const onglet of ONGLETS) {
    await page.click(`#t-${onglet}`);
    assert.equal(await focus(page), `#t-${onglet}`);
    constats.push(...(await titresEnDesordre(page)).map((p) => `${onglet} : ${p}`));
  }
  await page.click('#t-org');
  await page.click('#org-t-etab');
  assert.equal(await focus(page), '#org-t-etab');

  // "Retirer l'exemple": the focus goes into its confirmation and comes back to the button.
  await page.click('#t-saved');
  await page.getByRole('button', { name: "Retirer l'exemple", exact: true }).click();
  await attendreTitre("Retirer l'exemple");
  assert.equal(await focus(page), 'dialogue');
  await auditer("retrait de l'exemple");
  await page.keyboard.press('Escape');
  assert.equal(await focus(page), "Retirer l'exemple");

  // The retention reminder: announced by the lasting live region; "Voir" opens the dialog, which
  // gives the focus to the list's heading on closing (its opener is gone); "Plus tard" too.
  assert.equal(await page.evaluate(() => window.banc.rappelConservation('2100-01-01')), true);
  await page.waitForFunction(() => document.getElementById('rapport')?.textContent.includes('promotion(s) sont sorties'));
  await auditer('rappel de conservation');
  await page.click('.annonce-conservation [data-role=voir]');
  await attendreTitre('Anonymiser ou effacer des promotions');
  assert.equal(await focus(page), 'dialogue');
  await auditer('conservation depuis le rappel');
  await page.keyboard.press('Escape');
  assert.equal(await focus(page), '#liste-titre');
  await page.evaluate(() => window.banc.rappelConservation('2100-01-01'));
  await page.focus('.annonce-conservation [data-role=plus-tard]');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('.annonce-conservation').count(), 0);
  assert.equal(await focus(page), '#liste-titre');

  // The exchange dialogs: the choice, sending (with the students' password fields), moving to
  // another computer, then a protected file received: its password checked in French, no bubble.
  await page.click('#bouton-echange');
  await attendreTitre("Échanger avec d'autres enseignants");
  assert.equal(await focus(page), 'dialogue');
  await auditer('choix');
  await page.click('.echange-choix [data-role=envoyer]');
  await attendreTitre('Envoyer des évaluations et des référentiels');
  assert.equal(await focus(page), 'dialogue');
  const envoi = page.locator('.echange-boite');
  await envoi.locator('.echange-ligne[data-fiche] input').first().check();
  await envoi.locator('[data-role=eleves]').check();
  await auditer('envoi');
  await envoi.locator('[data-role=eleves]').uncheck();
  await envoi.locator('[data-role=creer]').click();
  await page.waitForSelector('.echange-boite', { state: 'detached' });
  assert.equal(await focus(page), '#bouton-echange');
  await page.click('#bouton-echange');
  await page.click('.echange-choix [data-role=transferer]');
  await page.waitForSelector('.echange-boite');
  assert.equal(await focus(page), 'dialogue');
  await auditer('transfert');
  await page.keyboard.press('Escape');
  assert.equal(await focus(page), '#bouton-echange');
  await page.evaluate(() => sessionStorage.setItem('banc.aOuvrir',
    JSON.stringify({ format: 'zelmo-coffre', banc: { texte: sessionStorage.getItem('banc.fichier'), motDePasse: 'secret partagé' } })));
  await page.click('#bouton-echange');
  await page.click('.echange-choix [data-role=recevoir]');
  await attendreTitre('Fichier protégé');
  assert.equal(await page.evaluate(() => document.activeElement.name), 'mdp');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('.echange-boite .echange-erreur').hidden);
  assert.deepEqual(await page.evaluate(() => {
    const champ = document.querySelector('.echange-boite input[name=mdp]');
    const erreur = document.getElementById(champ.getAttribute('aria-describedby'));
    return [erreur?.textContent, erreur?.getAttribute('role'), document.activeElement === champ];
  }), ['Saisissez le mot de passe du fichier.', 'alert', true]);
  await auditer('fichier protégé');
  await page.fill('.echange-boite input[name=mdp]', 'secret partagé');
  await page.keyboard.press('Enter');
  await attendreTitre('Ce que ce fichier changerait');
  assert.equal(await focus(page), 'dialogue');
  await auditer('réception');
  await page.keyboard.press('Escape');
  assert.equal(await focus(page), '#bouton-echange');

  // The editor's four steps: the focus on each step's heading.
  await page.click('#t-saved');
  await page.click('tr.ligne-fiche td.titre-fiche');
  await page.waitForSelector('#etape-titre');
  for (const n of [1, 2, 3, 4]) {
    await page.click(`#etape-${n}`);
    assert.equal(await focus(page), '#etape-titre', `étape ${n}`);
    await auditer(`étape ${n}`);
  }

  // A sheet cancelled then deleted from the list: the focus goes to the list's heading.
  await page.click('#t-saved');
  const id = await page.evaluate(() => document.querySelector('tr.ligne-fiche').id.replace(/^fiche-/, ''));
  await page.click(`#menu-${id}`);
  await page.click(`#annuler-${id}`);
  assert.equal(await focus(page), `#menu-${id}`);
  // Its individual evaluations go first, from its menu (two clicks), then the sheet.
  await page.click(`#menu-${id}`);
  if (await page.locator(`#arme-r-${id}`).count()) {
    await page.click(`#arme-r-${id}`);
    await page.click(`#arme-r-${id}`);
    assert.equal(await focus(page), `#menu-${id}`);
  } else await page.keyboard.press('Escape');
  await page.click(`#arme-f-${id}`);
  await page.click(`#arme-f-${id}`);
  await page.waitForSelector(`#fiche-${id}`, { state: 'detached' });
  assert.equal(await focus(page), '#liste-titre');

  // Every form met on the way: no field the browser would check itself with its own bubble.
  assert.deepEqual(await page.evaluate(() => window.bulles), []);
  assert.deepEqual(constats, []);
  assert.deepEqual(erreurs, []);
  await fermer();
});
