// Application end-to-end harness: the real program under its own Xvfb display, driven through
// WebKitWebDriver, with a temporary data folder, an in-memory settings backend, a fake browser
// for the opener, and optional scripted answers for native dialogs.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as attendre } from 'node:timers/promises';
import { isDeepStrictEqual } from 'node:util';

const require = createRequire(new URL('../ui/package.json', import.meta.url));
const { Builder, Capabilities, By, Key } = require('selenium-webdriver');
export { By, Key };

export const RACINE = resolve(new URL('..', import.meta.url).pathname);
export const BUILD = resolve(process.env.ZELMO_BUILD ?? join(RACINE, 'build'));
export const PROGRAMME = join(BUILD, 'zelmo');
export const XFERMER = join(BUILD, 'xfermer');
export const TITRE = 'ZELMO 0.3.0';
export const MOT_DE_PASSE = 'cheval-agrafe-7';
/** The command errors' French messages by code, as config/zelmo.json gives them to both halves. */
export const MESSAGES_ERREUR = Object.fromEntries(
  JSON.parse(readFileSync(join(RACINE, 'config', 'zelmo.json'), 'utf8')).erreurs.map((e) => [e.code, e.message]),
);

function portLibre() {
  return new Promise((ok, ko) => {
    const s = createServer();
    s.once('error', ko);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// Starts Xvfb on the first free display it finds and returns that display's name.
/**
 * Every display and driver this harness started: killed when the test process ends without
 * `arreter` (a timed-out or interrupted test), so no Xvfb, driver or program outlives it.
 */
const lances = new Set();
function suivre(processus) {
  lances.add(processus);
  processus.once('exit', () => lances.delete(processus));
  return processus;
}
function toutArreter() {
  for (const p of lances) {
    try {
      p.kill('SIGKILL');
    } catch {
      // already gone
    }
  }
}
process.on('exit', toutArreter);
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.once(signal, () => {
    toutArreter();
    process.exit(1);
  });
}

async function demarrerXvfb() {
  const xvfb = suivre(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  }));
  const numero = await new Promise((ok, ko) => {
    let texte = '';
    const delai = setTimeout(() => ko(new Error('Xvfb ne démarre pas')), 15000);
    xvfb.stdio[3].on('data', (d) => {
      texte += d;
      if (texte.includes('\n')) {
        clearTimeout(delai);
        ok(texte.trim());
      }
    });
    xvfb.once('exit', (code) => ko(new Error(`Xvfb s'est arrêté (${code})`)));
  });
  return { processus: xvfb, affichage: `:${numero}` };
}

export class Application {
  /** @type {import('selenium-webdriver').WebDriver} */
  pilote;
  dossier;
  env;

  /**
   * `dossier`: reuse the home and data folders of an earlier launch (a relaunch). `programme`,
   * `arguments`, `env`: another copy of the program, more arguments, more environment variables.
   */
  static async lancer({ dialogues, dossier, programme = PROGRAMME, arguments: args = [], env = {} } = {}) {
    const app = new Application();
    await app.#demarrer(dialogues, dossier, programme, args, env);
    return app;
  }

  async #demarrer(dialogues, dossier, programme, args, envEnPlus) {
    this.dossier = dossier ?? mkdtempSync(join(tmpdir(), 'zelmo-e2e-'));
    const donnees = join(this.dossier, 'donnees');
    const config = join(this.dossier, 'config');
    mkdirSync(join(donnees, 'applications'), { recursive: true });
    mkdirSync(config, { recursive: true });
    // A fake default browser: records each URL it is asked to open.
    this.journalNavigateur = join(this.dossier, 'navigateur.txt');
    const navigateur = join(this.dossier, 'faux-navigateur.sh');
    writeFileSync(navigateur, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.journalNavigateur}'\n`, { mode: 0o755 });
    writeFileSync(
      join(donnees, 'applications', 'faux-navigateur.desktop'),
      `[Desktop Entry]\nType=Application\nName=Faux navigateur\nExec=${navigateur} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`,
    );
    writeFileSync(
      join(config, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/https=faux-navigateur.desktop\nx-scheme-handler/http=faux-navigateur.desktop\n',
    );
    this.x = await demarrerXvfb();
    this.env = {
      ...process.env,
      DISPLAY: this.x.affichage,
      XDG_DATA_HOME: donnees,
      XDG_CONFIG_HOME: config,
      XDG_CACHE_HOME: join(this.dossier, 'cache'),
      HOME: this.dossier,
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      WAYLAND_DISPLAY: '',
      // No shader cache: a killed web process would still be writing it while the folder goes.
      MESA_SHADER_CACHE_DISABLE: 'true',
      // Never the network: the update check goes to a loopback port where nothing listens,
      // unless a test serves its own releases.
      ZELMO_TEST_MAJ_ADRESSE: 'http://127.0.0.1:9/releases/latest/download/latest.json',
      no_proxy: '127.0.0.1,localhost',
      ...envEnPlus,
    };
    if (dialogues) {
      this.scriptDialogues = join(this.dossier, 'dialogues.txt');
      writeFileSync(this.scriptDialogues, dialogues.join('\n') + '\n');
      this.env.ZELMO_TEST_DIALOGUES = this.scriptDialogues;
    }
    const port = await portLibre();
    this.sortiePilote = '';
    this.driver = suivre(spawn('WebKitWebDriver', [`--port=${port}`], { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] }));
    this.driver.stdout.on('data', (d) => (this.sortiePilote += d));
    this.driver.stderr.on('data', (d) => (this.sortiePilote += d));
    await this.#attendrePort(port);
    const caps = new Capabilities({
      browserName: 'zelmo',
      'webkitgtk:browserOptions': { binary: programme, args: ['--automation', ...args] },
    });
    const session = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
    // A missing automation hook makes new sessions hang silently: bound the wait (a timer that
    // does not keep the test process alive once the session is there).
    this.pilote = await Promise.race([
      session,
      attendre(30000, undefined, { ref: false }).then(() => {
        throw new Error(`la session WebDriver ne s'ouvre pas\n${this.sortiePilote}`);
      }),
    ]);
    await this.attendreQue(() => this.executer('return document.readyState === "complete"'), 'page chargée');
  }

  /**
   * Drives the copy of the program that a restart started (not a child of any driver): a second
   * driver attaches to its inspector port, inherited from the first copy's environment. The first
   * driver stays until `arreter`, since the new copy writes to the output it inherited.
   */
  async rattacher(cible) {
    const port = await portLibre();
    const pilote = suivre(spawn('WebKitWebDriver', [`--port=${port}`, `--target=${cible}`], { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] }));
    pilote.stdout.on('data', (d) => (this.sortiePilote += d));
    pilote.stderr.on('data', (d) => (this.sortiePilote += d));
    this.autresPilotes = [...(this.autresPilotes ?? []), pilote];
    await this.#attendrePort(port);
    const session = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(new Capabilities({ browserName: 'zelmo' })).build();
    this.pilote = await Promise.race([
      session,
      attendre(30000, undefined, { ref: false }).then(() => {
        throw new Error(`la session WebDriver ne s'ouvre pas\n${this.sortiePilote}`);
      }),
    ]);
    await this.attendreQue(() => this.executer('return document.readyState === "complete"'), 'page chargée');
  }

  async #attendrePort(port) {
    for (let i = 0; i < 100; i++) {
      const ouvert = await new Promise((ok) => {
        const s = new (require('node:net').Socket)();
        s.once('connect', () => (s.destroy(), ok(true)));
        s.once('error', () => ok(false));
        s.connect(port, '127.0.0.1');
      });
      if (ouvert) return;
      await attendre(100);
    }
    throw new Error('WebKitWebDriver ne répond pas');
  }

  executer(script, ...args) {
    return this.pilote.executeScript(script, ...args);
  }

  /** Runs an async page function given as text: `async (...args) => …`. */
  executerAsync(fonction, ...args) {
    return this.pilote.executeAsyncScript(
      `const fin = arguments[arguments.length - 1];
       Promise.resolve((${fonction})(...Array.from(arguments).slice(0, -1)))
         .then((v) => fin({ ok: true, v }), (e) => fin({ ok: false, e: e instanceof Error ? e.message : e }));`,
      ...args,
    );
  }

  /** Calls a command through the page's own channel. */
  commande(nom, args = {}) {
    return this.executerAsync(
      `async (nom, args) => {
        const r = await fetch('/_canal/' + encodeURIComponent(nom), { method: 'POST',
          headers: { 'x-zelmo-canal': '1', 'content-type': 'application/json' },
          body: new TextEncoder().encode(JSON.stringify(args)) });
        const v = await r.json();
        if (!r.ok) throw v;
        return v;
      }`,
      nom,
      args,
    );
  }

  /**
   * Waits until the vault file holds exactly what the page's store holds: the deferred saver
   * writes some 400 ms after the last change, later on a loaded machine.
   */
  async attendreEcriture(quoi = 'écriture différée du coffre') {
    await this.attendreQue(async () => {
      const lu = await this.commande('lire_coffre');
      const magasin = await this.executer('return window.zelmoPont.stockage.entrees()');
      return lu.ok && isDeepStrictEqual(lu.v, magasin);
    }, quoi);
  }

  async attendreQue(condition, quoi, delai = 15000) {
    const fin = Date.now() + delai;
    for (;;) {
      let v;
      try {
        v = await condition();
      } catch {
        v = false;
      }
      if (v) return v;
      if (Date.now() > fin) throw new Error(`délai dépassé : ${quoi}`);
      await attendre(100);
    }
  }

  /** Types into the element found by a CSS selector (waiting for it), like a user would. */
  async saisir(selecteur, texte) {
    const el = await this.attendreElement(selecteur);
    await el.clear();
    await el.sendKeys(texte);
    return el;
  }

  async cliquer(selecteur) {
    const el = await this.attendreElement(selecteur);
    // WebKitWebDriver does not always scroll an element below the window into view before a click.
    await this.pilote.executeScript("arguments[0].scrollIntoView({ block: 'center' })", el);
    await el.click();
    return el;
  }

  /**
   * Keys on whatever has the focus, as a user types them: a named key (`Key.TAB`…) pressed and
   * released, any other text typed. A modifier is held with `combiner`.
   */
  async appuyer(...touches) {
    const nommees = new Set(Object.values(Key));
    const a = this.pilote.actions({ async: true });
    for (const t of touches) {
      if (nommees.has(t)) a.keyDown(t).keyUp(t);
      else a.sendKeys(t);
    }
    await a.perform();
  }

  /** A key with a modifier held (Shift+Tab, Ctrl+A), released explicitly (the driver's Key.NULL does not). */
  combiner(modificateur, touche) {
    return this.pilote.actions({ async: true }).keyDown(modificateur).keyDown(touche).keyUp(touche).keyUp(modificateur).perform();
  }

  /** Tab or Shift+Tab until the element found by a CSS selector has the focus; the number of keys pressed. */
  async allerA(selecteur, maximum = 400) {
    for (let i = 0; i < maximum; i++) {
      const sens = await this.executer(
        `const cible = document.querySelector(arguments[0]);
         if (!cible) return null;
         const a = document.activeElement;
         if (a?.matches(arguments[0])) return 0;
         return !a || a === document.body || a.compareDocumentPosition(cible) & Node.DOCUMENT_POSITION_FOLLOWING ? 1 : -1;`,
        selecteur,
      );
      if (sens === null) throw new Error(`élément absent : ${selecteur}`);
      if (sens === 0) return i;
      if (sens > 0) await this.appuyer(Key.TAB);
      else await this.combiner(Key.SHIFT, Key.TAB);
    }
    throw new Error(`inaccessible au clavier : ${selecteur}`);
  }

  async attendreElement(selecteur, delai = 15000) {
    return this.attendreQue(async () => {
      const [el] = await this.pilote.findElements(By.css(selecteur));
      return el && (await el.isDisplayed()) ? el : null;
    }, `élément ${selecteur}`, delai);
  }

  texte(selecteur) {
    return this.executer(`return document.querySelector(arguments[0])?.textContent ?? null`, selecteur);
  }

  /** First run: creates the protected space, ticks the code box, gives a name; returns the recovery code. */
  async premierLancement(motDePasse = MOT_DE_PASSE, nom = 'Ana Lopez') {
    await this.saisir('.ecran-coffre input[name=motDePasse]', motDePasse);
    await this.saisir('.ecran-coffre input[name=confirmation]', motDePasse);
    await this.cliquer('.ecran-coffre button[type=submit]');
    const code = await this.attendreQue(() => this.texte('.ecran-coffre .coffre-code'), 'code de secours');
    await this.cliquer('.ecran-coffre input[name=note]');
    await this.cliquer('.ecran-coffre button[type=submit]');
    await this.saisir('.ecran-coffre input[name=nom]', nom);
    await this.cliquer('.ecran-coffre button[type=submit]');
    await this.espacePret();
    return code;
  }

  /** Unlocks an existing vault with its password. */
  async deverrouiller(motDePasse = MOT_DE_PASSE) {
    await this.saisir('.ecran-coffre input[name=motDePasse]', motDePasse);
    await this.cliquer('.ecran-coffre button[type=submit]');
  }

  /** Reloads the page and waits for the new page's workspace (not the old one's). */
  async recharger() {
    await this.executer('window.__ancienne = true; location.reload()');
    await this.attendreQue(() => this.executer('return !window.__ancienne'), 'nouvelle page');
    await this.espacePret();
  }

  espacePret() {
    return this.attendreQue(
      () => this.executer(`return document.documentElement.dataset.espaceTravail === 'pret' && !document.querySelector('.ecran-coffre')`),
      'espace de travail prêt',
    );
  }

  xdotool(...args) {
    return execFileSync('xdotool', args, { env: this.env, encoding: 'utf8' }).trim();
  }

  /** The window whose title is exactly the given one, or null. */
  fenetre(titre = TITRE) {
    try {
      return this.xdotool('search', '--onlyvisible', '--name', `^${titre.replace(/\./g, '\\.')}$`).split('\n')[0] || null;
    } catch {
      return null;
    }
  }

  pidProgramme() {
    const f = this.fenetre();
    return f ? Number(this.xdotool('getwindowpid', f)) : null;
  }

  /** The window manager's close request (WM_DELETE_WINDOW). */
  demanderFermeture(titre = TITRE) {
    execFileSync(XFERMER, [titre], { env: this.env });
  }

  lireJournalNavigateur() {
    return existsSync(this.journalNavigateur) ? readFileSync(this.journalNavigateur, 'utf8') : '';
  }

  /** The data folder of the program (inside the temporary XDG_DATA_HOME). */
  get dossierDonnees() {
    return join(this.dossier, 'donnees', 'fr.zelmo.app');
  }

  /** The real close round trip (the page flushes first); resolves once the process has ended. */
  async fermer() {
    const pid = this.pidProgramme();
    this.demanderFermeture();
    if (pid) await this.attendreQue(() => !processusVivant(pid), 'fin du processus', 20000);
    await this.arreter({ garder: true });
  }

  async arreter({ garder = false } = {}) {
    try {
      await Promise.race([this.pilote?.quit(), attendre(5000)]);
    } catch {
      // the program may already be gone
    }
    for (const p of this.autresPilotes ?? []) p.kill('SIGKILL');
    this.driver?.kill('SIGKILL');
    this.x?.processus.kill('SIGKILL');
    // The web process may still be writing its shader cache for a moment after being killed.
    if (!garder) {
      try {
        rmSync(this.dossier, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch (e) {
        // A temporary folder a helper process still writes into is not a failure of the test.
        console.error(`dossier temporaire laissé : ${this.dossier} (${e.code ?? e})`);
      }
    }
  }
}

export function processusVivant(pid) {
  try {
    process.kill(pid, 0);
    const etat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.[0];
    return etat !== 'Z';
  } catch {
    return false;
  }
}
