// Helpers for the workspace pages in chromium: entries set before the workspace reads them, the
// workspace ready, axe-core's serious issues in both appearances, the keyboard walking to a
// control, the reports, and the default framework built from the interface's own sources.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const AXE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

/** The entries the in-memory store starts with, set before the workspace script reads them. */
export async function avecEntrees(page, entrees) {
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

export async function pret(page) {
  await page.waitForFunction(() => document.documentElement.dataset.espaceTravail === 'pret');
}

/** Serious or critical accessibility issues of the page as it stands, in the light and the dark appearance. */
export async function problemesAxe(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE);
  const problemes = [];
  for (const apparence of ['light', 'dark']) {
    // Without motion, so that colours are read once switched, not halfway through a transition.
    // A transition already running (the previous check's switch back from dark starts some on
    // every tab) keeps running when motion is reduced afterwards: it is brought to its end.
    await page.emulateMedia({ colorScheme: apparence, reducedMotion: 'reduce' });
    await finirTransitions(page);
    const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
    for (const v of violations) {
      if (v.impact === 'serious' || v.impact === 'critical') problemes.push(`${apparence} ${v.id} : ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    }
  }
  await page.emulateMedia({ colorScheme: 'light', reducedMotion: 'reduce' });
  await finirTransitions(page);
  await page.emulateMedia({ colorScheme: 'light', reducedMotion: null });
  return problemes;
}

/** Brings the page's running CSS transitions to their end state. */
async function finirTransitions(page) {
  await page.evaluate(() => {
    for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();
  });
}

/** Tab or Shift+Tab until the control is focused. */
export async function allerA(page, sel) {
  for (let i = 0; i < 400; i++) {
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

/** Waits for a report in the live region. */
export async function rapport(page, texte) {
  try {
    await page.waitForFunction((t) => document.querySelector('#rapport')?.textContent === t, texte, { timeout: 5000 });
  } catch {
    assert.fail(`rapport attendu « ${texte} », vu « ${await page.textContent('#rapport')} »`);
  }
}

/** The default DN MADE framework (source format), built from the interface's sources. */
export async function referentielDefaut() {
  const { build } = await import('vite');
  const racine = fileURLToPath(new URL('../../', import.meta.url));
  const r = await build({
    root: racine,
    configFile: false,
    logLevel: 'warn',
    build: { write: false, lib: { entry: 'espace/modele/referentiel-defaut.ts', formats: ['es'], fileName: 'referentiel' } },
  });
  const code = (Array.isArray(r) ? r[0] : r).output[0].code;
  const module = await import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`);
  return module.REF_DEFAULT;
}
