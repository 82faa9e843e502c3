// The Debian package, as a teacher installs it: its fields and dependencies, its files, an
// installation into a throwaway root, and what the desktop then knows: the launcher (a valid
// desktop entry, Education), the icons at the hicolor sizes, and .zelmo files recognised as
// application/x-zelmo and opened by ZELMO.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, RACINE } from './harnais.mjs';

const t = mkdtempSync(join(tmpdir(), 'zelmo-paquet-'));
const racine = join(t, 'racine');
const executer = (commande, args, options = {}) => execFileSync(commande, args, { encoding: 'utf8', ...options });
let deb;

before(() => {
  deb = executer(join(RACINE, 'scripts', 'paquet.sh'), [BUILD, t]).trim();
  // A root of its own: dpkg unpacks and registers the package there, the system is untouched.
  for (const d of ['var/lib/dpkg/info', 'var/lib/dpkg/updates']) mkdirSync(join(racine, d), { recursive: true });
  for (const f of ['status', 'available']) writeFileSync(join(racine, 'var/lib/dpkg', f), '');
  executer('dpkg', [`--root=${racine}`, '--force-depends', '--no-triggers', '-i', deb]);
});
after(() => rmSync(t, { recursive: true, force: true }));

test('the package: name, version, section, and dependencies from the linked libraries', () => {
  assert.match(deb, /\/zelmo_0\.3\.0_amd64\.deb$/);
  const champ = (nom) => executer('dpkg-deb', ['--field', deb, nom]).trim();
  assert.equal(champ('Package'), 'zelmo');
  assert.equal(champ('Version'), '0.3.0');
  assert.equal(champ('Architecture'), 'amd64');
  assert.equal(champ('Section'), 'education');
  assert.match(champ('Description'), /^Évaluations par compétences pour les enseignants de DN MADE\n/);
  const dependances = champ('Depends').split(', ').map((d) => d.split(' ')[0]);
  const lies = executer('ldd', [join(BUILD, 'zelmo')]);
  for (const [bibliotheque, paquet] of [
    ['libwebkit2gtk-4.1.so', 'libwebkit2gtk-4.1-0'],
    ['libgtk-3.so', 'libgtk-3-0'],
    ['libsodium.so', 'libsodium23'],
    ['libcurl.so', 'libcurl4'],
    ['libargon2.so', 'libargon2-1'],
    ['libbrotlidec.so', 'libbrotli1'],
    ['libicuuc.so', 'libicu72'],
  ]) {
    assert.ok(lies.includes(bibliotheque), bibliotheque);
    assert.ok(dependances.includes(paquet), `${paquet} dans ${dependances.join(', ')}`);
  }
  // Every dependency is met on this system, nothing else to install.
  const simulation = executer('apt-get', ['install', '--simulate', '-q', deb]);
  assert.match(simulation, /^Inst zelmo \(0\.3\.0 /m);
  assert.doesNotMatch(simulation, /^Inst (?!zelmo)/m);
});

test('its files: the program, the desktop entry, the MIME type and the icons', () => {
  const contenu = executer('dpkg-deb', ['--contents', deb])
    .trim()
    .split('\n')
    .map((l) => l.split(/\s+/));
  for (const ligne of contenu) assert.equal(ligne[1], 'root/root', ligne.join(' '));
  const fichiers = new Map(contenu.filter((l) => !l[0].startsWith('d')).map((l) => [l[5].replace(/^\./, ''), l[0]]));
  const attendus = [
    '/usr/bin/zelmo',
    '/usr/share/applications/fr.zelmo.app.desktop',
    '/usr/share/mime/packages/fr.zelmo.app.xml',
    '/usr/share/doc/zelmo/copyright',
    '/usr/share/icons/hicolor/scalable/apps/fr.zelmo.app.svg',
    '/usr/share/icons/hicolor/scalable/mimetypes/application-x-zelmo.svg',
  ];
  for (const taille of [16, 32, 48, 128, 256, 512])
    for (const nom of ['apps/fr.zelmo.app', 'mimetypes/application-x-zelmo'])
      attendus.push(`/usr/share/icons/hicolor/${taille}x${taille}/${nom}.png`);
  assert.deepEqual([...fichiers.keys()].sort(), attendus.sort());
  assert.equal(fichiers.get('/usr/bin/zelmo'), '-rwxr-xr-x');
  for (const [chemin, mode] of fichiers) if (chemin !== '/usr/bin/zelmo') assert.equal(mode, '-rw-r--r--', chemin);
  // Each PNG has the size its folder names.
  for (const taille of [16, 32, 48, 128, 256, 512]) {
    const png = readFileSync(join(racine, `usr/share/icons/hicolor/${taille}x${taille}/apps/fr.zelmo.app.png`));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [taille, taille]);
  }
  assert.equal(executer(join(racine, 'usr/bin/zelmo'), ['--version']).trim(), 'ZELMO 0.3.0');
});

test('installed: a valid launcher in Education, and .zelmo files open with ZELMO', () => {
  const partage = join(racine, 'usr/share');
  const entree = join(partage, 'applications/fr.zelmo.app.desktop');
  // What the package manager's triggers do after an installation.
  const env = { PATH: process.env.PATH, HOME: t, XDG_DATA_HOME: join(t, 'vide'), XDG_CONFIG_HOME: join(t, 'vide'), XDG_DATA_DIRS: `${partage}:/usr/share` };
  executer('update-mime-database', [join(partage, 'mime')], { env });
  executer('update-desktop-database', [join(partage, 'applications')], { env });

  assert.equal(executer('desktop-file-validate', [entree]), '');
  const lignes = readFileSync(entree, 'utf8');
  for (const attendu of [
    'Name=ZELMO',
    'Comment=Évaluations par compétences pour les enseignants de DN MADE',
    'Exec=zelmo %f',
    'Icon=fr.zelmo.app',
    'Categories=Education;',
    'MimeType=application/x-zelmo;',
  ])
    assert.ok(lignes.split('\n').includes(attendu), attendu);

  // An exchange file (JSON inside) is a ZELMO file, not just JSON, for the desktop's file manager.
  const fichier = join(t, 'fiche reçue.zelmo');
  writeFileSync(fichier, '{"format":"zelmo-echange","version":1}');
  const gnome = { ...env, XDG_CURRENT_DESKTOP: 'GNOME' };
  assert.equal(executer('xdg-mime', ['query', 'filetype', fichier], { env: gnome }).trim(), 'application/x-zelmo');
  assert.equal(executer('xdg-mime', ['query', 'default', 'application/x-zelmo'], { env: gnome }).trim(), 'fr.zelmo.app.desktop');
  assert.match(readFileSync(join(partage, 'mime/icons'), 'utf8'), /^application\/x-zelmo:application-x-zelmo$/m);
});
