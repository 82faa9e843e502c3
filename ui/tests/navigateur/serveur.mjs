// Serves the built interface on localhost the way the shell does: same paths, MIME types and
// Content-Security-Policy on HTML. Outside the shell the page boots on its in-memory store.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import { extname, join, normalize } from 'node:path';
import { readFileSync } from 'node:fs';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

const configuration = JSON.parse(readFileSync(new URL('../../../config/zelmo.json', import.meta.url), 'utf8'));
export const POLITIQUE = configuration.politiqueContenu;
export const INTERFACE = process.env.ZELMO_INTERFACE ?? new URL('../../../build/interface', import.meta.url).pathname;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
};

/** Serves `dossier`, or several folders, the first one holding a path answering it. */
export function servir(dossier = INTERFACE) {
  const dossiers = [dossier].flat();
  const lire = async (relatif) => {
    for (const d of dossiers.slice(0, -1)) {
      try {
        return await readFile(join(d, relatif));
      } catch {
        // not in this folder: try the next one
      }
    }
    return readFile(join(dossiers.at(-1), relatif));
  };
  const serveur = createServer(async (req, res) => {
    const chemin = new URL(req.url, 'http://localhost').pathname;
    const relatif = normalize(chemin === '/' ? '/index.html' : chemin);
    try {
      if (relatif.includes('..')) throw new Error('refusé');
      const octets = await lire(relatif);
      const type = types[extname(relatif)] ?? 'application/octet-stream';
      const entetes = { 'content-type': type, 'x-content-type-options': 'nosniff' };
      if (type.startsWith('text/html')) entetes['content-security-policy'] = POLITIQUE;
      res.writeHead(200, entetes).end(octets);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) =>
    serveur.listen(0, '127.0.0.1', () => ok({ adresse: `http://127.0.0.1:${serveur.address().port}`, fermer: () => serveur.close() })),
  );
}

/** Debian's chromium, headless, with nothing reaching out to the network. */
export function lancerChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
}

/** Opens the page, collecting console errors, page errors and policy violations. */
export async function ouvrir(navigateur, adresse) {
  const page = await navigateur.newPage();
  const erreurs = [];
  page.on('console', (m) => m.type() === 'error' && erreurs.push(m.text()));
  page.on('pageerror', (e) => erreurs.push(e.message));
  await page.goto(adresse);
  return { page, erreurs };
}

/**
 * Builds the bench page (the vault, exchange and rights screens over a scripted channel) into a temporary
 * folder, with the interface's own build settings; served before the built interface, which
 * supplies the workspace style sheet.
 */
export async function construireBanc() {
  const { build } = await import('vite');
  const racine = fileURLToPath(new URL('./banc/', import.meta.url));
  const sortie = await mkdtemp(join(tmpdir(), 'zelmo-banc-'));
  await build({
    root: racine,
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    logLevel: 'warn',
    build: { outDir: sortie, emptyOutDir: true },
  });
  return { dossier: sortie, effacer: () => rm(sortie, { recursive: true, force: true }) };
}

/**
 * For a whole test file: the bench page built and served with the interface, and chromium launched,
 * handed to `recevoir(serveur, navigateur)` before the first test; all closed and removed after the last.
 */
export function servirBanc(recevoir) {
  let banc;
  let serveur;
  let navigateur;
  before(async () => {
    banc = await construireBanc();
    [serveur, navigateur] = await Promise.all([servir([banc.dossier, INTERFACE]), lancerChromium()]);
    recevoir(serveur, navigateur);
  });
  after(async () => {
    await navigateur?.close();
    serveur?.fermer();
    await banc?.effacer();
  });
}
