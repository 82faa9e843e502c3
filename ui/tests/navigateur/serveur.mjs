// Serves the built interface on localhost the way the shell does: same paths, MIME types and
// Content-Security-Policy on HTML. Outside the shell the page boots on its in-memory store.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { readFileSync } from 'node:fs';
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

export function servir(dossier = INTERFACE) {
  const serveur = createServer(async (req, res) => {
    const chemin = new URL(req.url, 'http://localhost').pathname;
    const relatif = normalize(chemin === '/' ? '/index.html' : chemin);
    try {
      if (relatif.includes('..')) throw new Error('refusé');
      const octets = await readFile(join(dossier, relatif));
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
