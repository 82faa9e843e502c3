// The program outside its window: the version line, a failed start-up, the bundle icons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, PROGRAMME } from './harnais.mjs';

test('--version prints the product and version without opening a window', () => {
  const r = spawnSync(PROGRAMME, ['--version'], { env: { PATH: process.env.PATH }, encoding: 'utf8' });
  assert.equal(r.status, 0);
  assert.equal(r.stdout, 'ZELMO 0.3.0\n');
});

test('a start-up failure is reported on standard error with a non-zero status', () => {
  const env = { PATH: process.env.PATH, HOME: '/nonexistent', GSETTINGS_BACKEND: 'memory' };
  const r = spawnSync(PROGRAMME, [], { env, encoding: 'utf8', timeout: 30000 });
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, /^impossible de démarrer l'application ZELMO : .*affichage/m);
  assert.equal(r.stdout, '');
});

test('the bundle icons are rendered at their sizes and packed as .ico and .icns', () => {
  const dossier = join(BUILD, 'icones');
  const taillePng = (f) => {
    const b = readFileSync(join(dossier, f));
    assert.equal(b.subarray(1, 4).toString('latin1'), 'PNG', f);
    return [b.readUInt32BE(16), b.readUInt32BE(20)];
  };
  assert.deepEqual(taillePng('zelmo-32.png'), [32, 32]);
  assert.deepEqual(taillePng('zelmo-128.png'), [128, 128]);
  assert.deepEqual(taillePng('zelmo-128@2x.png'), [256, 256]);
  const ico = readFileSync(join(dossier, 'zelmo.ico'));
  assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1]);
  assert.ok(ico.readUInt16LE(4) >= 2);
  const icns = readFileSync(join(dossier, 'zelmo.icns'));
  assert.equal(icns.subarray(0, 4).toString('latin1'), 'icns');
  assert.equal(icns.readUInt32BE(4), icns.length);
});
