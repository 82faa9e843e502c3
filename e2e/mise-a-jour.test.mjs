// Updates on request, offline: a loopback server (started here) publishes releases like a release
// host (a redirect from "latest"); the real program checks, announces, writes the teacher's
// changes, installs a signed build labelled 0.3.1 over its own file and restarts as that build.
// The same launch receives an exchange file named on its command line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Application, PROGRAMME, processusVivant } from './harnais.mjs';

const PAQUET = 'zelmo-linux-x86_64';
const ERREUR = "La mise à jour n'a pas pu être installée. Vérifiez votre connexion ; elle vous sera proposée de nouveau au prochain lancement.";

const t = mkdtempSync(join(tmpdir(), 'zelmo-maj-'));
const installe = join(t, 'installe');
const programme = join(installe, 'zelmo');
const empreinte = (f) => createHash('sha256').update(readFileSync(f)).digest('hex');

// The program as a user unpacked it, and the release: the very same build relabelled 0.3.1
// (its version lives in its own section), signed by a test key with the comment the release
// process writes; a second key makes a forgery.
function preparer() {
  execFileSync('mkdir', ['-p', installe, join(t, 'cles')]);
  copyFileSync(PROGRAMME, programme);
  const version = Buffer.alloc(32);
  version.write('0.3.1');
  writeFileSync(join(t, 'version'), version);
  execFileSync('objcopy', ['--update-section', `.zelmo_version=${join(t, 'version')}`, PROGRAMME, join(t, PAQUET)]);
  for (const cle of ['a', 'b']) {
    execFileSync('minisign', ['-G', '-W', '-p', join(t, 'cles', `${cle}.pub`), '-s', join(t, 'cles', `${cle}.key`)]);
    execFileSync('minisign', ['-S', '-s', join(t, 'cles', `${cle}.key`), '-m', join(t, PAQUET), '-x', join(t, `${cle}.minisig`),
      '-t', `version:0.3.1 file:${PAQUET}`]);
  }
  return {
    cle: readFileSync(join(t, 'cles', 'a.pub')).toString('base64'),
    signature: readFileSync(join(t, 'a.minisig')).toString('base64'),
    contrefacon: readFileSync(join(t, 'b.minisig')).toString('base64'),
  };
}

// The release host: "latest" redirects to the tagged release; the package can be held back.
const serveur = {
  manifeste: null,
  retenue: null, // a promise the package answer waits for
  demandesPaquet: 0,
  http: null,
  port: 0,
};
function servir(requete, reponse) {
  const url = new URL(requete.url, 'http://localhost');
  if (url.pathname.startsWith('/releases/latest/download/')) {
    reponse.writeHead(302, { location: url.pathname.replace('/latest/download/', '/download/v0.3.1/') }).end();
  } else if (url.pathname === '/releases/download/v0.3.1/latest.json') {
    reponse.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(serveur.manifeste));
  } else if (url.pathname === `/releases/download/v0.3.1/${PAQUET}`) {
    serveur.demandesPaquet += 1;
    void Promise.resolve(serveur.retenue).then(() =>
      reponse.writeHead(200, { 'content-type': 'application/octet-stream' }).end(readFileSync(join(t, PAQUET))),
    );
  } else {
    reponse.writeHead(404).end();
  }
}
const ecouter = () => new Promise((ok) => serveur.http.listen(serveur.port, '127.0.0.1', ok));
const manifeste = (version, signature) => ({
  version,
  notes: 'Corrige l’export des grilles.\n\nAméliore la lecture des fichiers reçus.',
  pub_date: '2026-12-01T10:00:00Z',
  platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${serveur.port}/releases/download/v0.3.1/${PAQUET}`, signature } },
});

let app;
let signatures;
const echange = join(t, 'fiche reçue.zelmo');
before(async () => {
  signatures = preparer();
  writeFileSync(echange, '{"format":"zelmo-echange","version":1}');
  serveur.http = createServer(servir);
  await ecouter();
  serveur.port = serveur.http.address().port;
  // Stopped until a test starts it again on the same port.
  await new Promise((ok) => serveur.http.close(ok));
  app = await Application.lancer({
    programme,
    arguments: [echange],
    env: {
      ZELMO_TEST_MAJ_ADRESSE: `http://127.0.0.1:${serveur.port}/releases/latest/download/latest.json`,
      ZELMO_TEST_MAJ_CLE: signatures.cle,
    },
  });
});
after(async () => {
  if (process.env.ZELMO_TRACE) console.log(app?.sortiePilote);
  serveur.http?.close();
  await app?.arreter();
  rmSync(t, { recursive: true, force: true });
});

/** Opens the account dialog (once) and runs a check; the status line's text and class. */
async function verifier() {
  if (!(await app.executer(`return !!document.querySelector('[data-role=mise-a-jour]')`))) await app.cliquer('#bouton-compte');
  await app.cliquer('[data-role=mise-a-jour] button');
  await app.attendreQue(
    () => app.executer(`const b = document.querySelector('[data-role=mise-a-jour] button'); return !b.disabled && b.parentElement.querySelector('.compte-message').textContent !== ''`),
    'issue de la vérification',
  );
  return app.executer(`const l = document.querySelector('[data-role=mise-a-jour] .compte-message'); return [l.textContent, l.className]`);
}

const provisoires = () => readdirSync(installe).filter((n) => n !== 'zelmo');

test('an exchange file named at launch is handed to the page once, after the vault is opened', async () => {
  const avant = await app.commande('plateforme.fichier_lancement');
  assert.deepEqual(avant, { ok: false, e: 'coffre-verrouille' });
  await app.premierLancement();
  // The page takes the file itself once the vault is open and starts receiving it in a dialog.
  await app.attendreQue(
    () => app.executer(`return document.querySelector('.echange-boite[role=dialog]')?.textContent ?? null`),
    'dialogue de réception du fichier de lancement',
  );
  assert.deepEqual(await app.commande('plateforme.fichier_lancement'), { ok: true, v: null });
  await app.executer(`document.querySelector('.echange-boite[role=dialog]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
  await app.attendreQue(
    () => app.executer(`return !document.querySelector('.echange-boite[role=dialog]')`),
    'dialogue de réception refermé',
  );
});

test('a stopped server: "impossible", nothing announced', async () => {
  const [texte, classe] = await verifier();
  assert.equal(texte, "La vérification n'a pas abouti. Vérifiez votre connexion à Internet, puis réessayez.");
  assert.equal(classe, 'compte-message echange-erreur');
  assert.equal(await app.executer(`return document.querySelectorAll('.annonce-mise-a-jour').length`), 0);
});

test('a manifest of the running version: up to date', async () => {
  await ecouter();
  serveur.manifeste = manifeste('0.3.0', signatures.signature);
  assert.deepEqual(await verifier(), ['ZELMO est à jour (version 0.3.0).', 'compte-message']);
});

test('a package signed with another key is refused: the error and "Réessayer", the program unchanged', async () => {
  serveur.manifeste = manifeste('0.3.1', signatures.contrefacon);
  const avant = empreinte(programme);
  assert.deepEqual(await verifier(), ['Une nouvelle version est proposée en bas à droite de la fenêtre.', 'compte-message']);
  assert.equal(await app.texte('.annonce-mise-a-jour b'), 'ZELMO 0.3.1 est disponible');
  assert.equal(await app.texte('.annonce-mise-a-jour p'), 'Corrige l’export des grilles. Améliore la lecture des fichiers reçus.');
  // Clickable above the account dialog's backdrop.
  await app.cliquer('.annonce-mise-a-jour [data-role=installer]');
  await app.attendreQue(() => app.texte('.annonce-mise-a-jour [data-role=installer]').then((l) => l === 'Réessayer'), 'Réessayer');
  assert.equal(await app.texte('.annonce-mise-a-jour .annonce-erreur'), ERREUR);
  assert.equal(empreinte(programme), avant);
  assert.deepEqual(provisoires(), []);
  assert.deepEqual(await app.commande('plateforme.version'), { ok: true, v: '0.3.0' });
});

test('a signed 0.3.1: the edits are written, the build installed, and the program restarts as 0.3.1 with them', async () => {
  serveur.manifeste = manifeste('0.3.1', signatures.signature);
  let liberer;
  serveur.retenue = new Promise((ok) => (liberer = ok));
  const cible = readFileSync(`/proc/${app.pidProgramme()}/environ`, 'utf8').split('\0').find((v) => v.startsWith('WEBKIT_INSPECTOR_SERVER='))?.split('=')[1];
  assert.ok(cible, 'the driver gave the program an inspector port');
  const ancien = app.pidProgramme();
  await verifier(); // a new check replaces the announcement
  assert.equal(await app.executer(`return document.querySelectorAll('.annonce-mise-a-jour').length`), 1);

  // An edit before the press, one while the package downloads.
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai-avant', 'avant la mise à jour')`);
  await app.cliquer('.annonce-mise-a-jour [data-role=installer]');
  await app.attendreQue(() => serveur.demandesPaquet === 2, 'téléchargement du paquet');
  assert.equal(await app.texte('.annonce-mise-a-jour [data-role=installer]'), 'Installation…');
  await app.executer(`window.zelmoPont.stockage.setItem('dnmade.essai-pendant', 'pendant le téléchargement')`);
  liberer();

  await app.attendreQue(() => !processusVivant(ancien), 'fin de la version 0.3.0', 30000);
  const nouveau = await app.attendreQue(() => app.fenetre('ZELMO 0.3.1'), 'fenêtre « ZELMO 0.3.1 »', 30000);
  assert.equal(readFileSync(programme).equals(readFileSync(join(t, PAQUET))), true);
  assert.equal(statSync(programme).mode & 0o777, 0o755);
  assert.deepEqual(provisoires(), []);

  await app.rattacher(cible);
  await app.deverrouiller();
  await app.espacePret();
  assert.deepEqual(await app.commande('plateforme.version'), { ok: true, v: '0.3.1' });
  const entrees = await app.executer(
    `return [window.zelmoPont.stockage.getItem('dnmade.essai-avant'), window.zelmoPont.stockage.getItem('dnmade.essai-pendant')]`,
  );
  assert.deepEqual(entrees, ['avant la mise à jour', 'pendant le téléchargement']);
  // The exchange file was received by the first copy: the restart does not offer it again.
  assert.deepEqual(await app.commande('plateforme.fichier_lancement'), { ok: true, v: null });
  // Now up to date.
  assert.deepEqual(await verifier(), ['ZELMO est à jour (version 0.3.1).', 'compte-message']);

  const pid = Number(app.xdotool('getwindowpid', nouveau));
  app.demanderFermeture('ZELMO 0.3.1');
  await app.attendreQue(() => !processusVivant(pid), 'fin de la version 0.3.1', 20000);
});
