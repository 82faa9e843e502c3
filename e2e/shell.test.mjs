// The real program: its window, the embedded page under its policy, the channel, the opener and
// the close sequence.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as attendre } from 'node:timers/promises';
import { Application, BUILD, TITRE, processusVivant } from './harnais.mjs';

const PNG_1PX =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

let app;
before(async () => {
  app = await Application.lancer();
  await app.premierLancement();
});
after(async () => {
  await app?.arreter();
});

test('the window is titled with the product and version, and keeps its minimum size', async () => {
  await app.attendreQue(() => app.fenetre(TITRE), 'fenêtre « ZELMO 0.3.0 »');
  assert.equal(app.fenetre('ZELMO'), null, 'the creation title is replaced by the setup step');
  const initial = await app.executer('return [window.innerWidth, window.innerHeight]');
  assert.deepEqual(initial, [1280, 800]);
  await app.pilote.manage().window().setRect({ width: 600, height: 400 });
  // The page sees the window's new size once the web view has followed it: wait for that size.
  const [largeur, hauteur] = await app.attendreQue(async () => {
    const taille = await app.executer('return [window.innerWidth, window.innerHeight]');
    return taille.some((v, i) => v !== initial[i]) ? taille : null;
  }, 'nouvelle taille de la fenêtre');
  assert.ok(largeur >= 900 && hauteur >= 600, `taille ${largeur}×${hauteur}`);
});

test('the page comes from the embedded table and boots the workspace layer', async () => {
  assert.equal(await app.pilote.getCurrentUrl(), 'zelmo://localhost/index.html');
  const sert = await app.executerAsync(`async () => (await fetch('/index.html')).text()`);
  assert.ok(sert.ok);
  assert.equal(sert.v, readFileSync(join(BUILD, 'interface', 'index.html'), 'utf8'));
  const entetes = await app.executerAsync(`async () => {
    const [html, js] = await Promise.all([fetch('/'), fetch('/heritage/application.js')]);
    return [html.headers.get('content-type'), html.headers.get('content-security-policy'), js.headers.get('content-type')];
  }`);
  assert.deepEqual(entetes.v, [
    'text/html; charset=utf-8',
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:",
    'text/javascript; charset=utf-8',
  ]);
  const etat = await app.executer(`return {
    ferme: document.documentElement.classList.contains('coffre-ferme'),
    pont: typeof window.zelmoPont?.stockage?.getItem,
    save: typeof window.zelmoPont?.telechargements?.save,
    xlsx: typeof window.XLSX?.write, zip: typeof window.JSZip,
    heritage: document.documentElement.dataset.espaceTravail,
    alerte: document.querySelector('[role=alert]:not([hidden])')?.textContent ?? null }`);
  assert.deepEqual(etat, {
    ferme: false, pont: 'function', save: 'function', xlsx: 'function', zip: 'function', heritage: 'pret', alerte: null,
  });
});

test('the policy shows data: images and blocks scripts from another origin', async () => {
  const image = await app.executerAsync(
    `(src) => new Promise((ok) => { const i = new Image(); i.onload = () => ok(i.naturalWidth); i.onerror = () => ok(-1); i.src = src; document.body.append(i); })`,
    PNG_1PX,
  );
  assert.deepEqual(image, { ok: true, v: 1 });
  const script = await app.executerAsync(`() => new Promise((ok) => {
    let viole = null;
    document.addEventListener('securitypolicyviolation', (e) => { viole = e.blockedURI; }, { once: true });
    const s = document.createElement('script');
    s.src = 'https://scripts.example.net/espion.js';
    s.onload = () => ok({ charge: true, viole });
    s.onerror = () => setTimeout(() => ok({ charge: false, viole }), 50);
    document.body.append(s);
  })`);
  assert.equal(script.v.charge, false);
  assert.match(String(script.v.viole), /scripts\.example\.net/);
});

test('the web view does not leave the program origin', async () => {
  await app.executer(`location.href = 'https://www.example.org/'`);
  await attendre(500);
  assert.equal(await app.pilote.getCurrentUrl(), 'zelmo://localhost/index.html');
  assert.equal(await app.executer(`return window.open('https://www.example.org/')`), null);
});

test('the channel: platform sentences for unknown names, undecodable arguments and foreign requests', async () => {
  const inconnue = await app.commande('etat_cofre');
  assert.equal(inconnue.ok, false);
  assert.match(inconnue.e, /commande inconnue/);
  const manquant = await app.commande('plateforme.ouvrir_url', {});
  assert.equal(manquant.ok, false);
  assert.match(manquant.e, /attend l'argument « url »/);
  const version = await app.commande('plateforme.version');
  assert.deepEqual(version, { ok: true, v: '0.3.0' });
  // A request that does not come through the page's channel wrapper is refused.
  const sansMarque = await app.executerAsync(
    `async () => (await fetch('/_canal/plateforme.version', { method: 'POST', body: new Uint8Array([123, 125]) })).status`,
  );
  assert.deepEqual(sansMarque, { ok: true, v: 403 });
  const get = await app.executerAsync(`async () => (await fetch('/_canal/plateforme.version')).status`);
  assert.notEqual(get.v, 200);
  const maj = await app.commande('plateforme.maj_verifier');
  assert.equal(maj.ok, false);
});

test('the opener opens the project site and refuses every other address', async () => {
  const refusees = [
    'https://evil.net/',
    'https://zelmo.example.org.evil.net/',
    'http://zelmo.example.org/',
    'file:///etc/passwd',
    'https://forge.example.org/zelmo/zelmo-copie',
  ];
  for (const url of refusees) {
    const r = await app.commande('plateforme.ouvrir_url', { url });
    assert.equal(r.ok, false, url);
  }
  const r = await app.commande('plateforme.ouvrir_url', { url: 'https://zelmo.example.org/#idees' });
  assert.deepEqual(r, { ok: true, v: null });
  await app.attendreQue(() => app.lireJournalNavigateur().includes('https://zelmo.example.org/#idees'), 'navigateur');
  assert.doesNotMatch(app.lireJournalNavigateur(), /evil|passwd|copie/);
});

// Last: it ends the program.
test('a close request waits for pending writes, then the process ends', async () => {
  const pid = app.pidProgramme();
  assert.ok(pid && processusVivant(pid));
  assert.equal(await app.executer('return navigator.webdriver && typeof window.zelmoTest?.retarderFermeture'), 'function');
  // The write held back well beyond the check below, so that a slow close request or window lookup
  // cannot reach its end first.
  await app.executer(`window.zelmoTest.retarderFermeture(new Promise((ok) => setTimeout(ok, 4000)))`);
  app.demanderFermeture();
  await attendre(1200);
  assert.ok(app.fenetre(), 'the window stays while the write is pending');
  assert.ok(processusVivant(pid));
  await app.attendreQue(() => !processusVivant(pid), 'fin du processus', 15000);
});
