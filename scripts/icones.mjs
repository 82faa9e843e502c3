// Renders the program's icon from its one SVG: PNGs at 32, 128 and 256 (128 at double density),
// then packs the same images into .ico and .icns (both formats hold PNG images directly).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [svg, sortie] = process.argv.slice(2);
if (!svg || !sortie) {
  console.error('usage : node scripts/icones.mjs ICONE.svg DOSSIER');
  process.exit(2);
}
mkdirSync(sortie, { recursive: true });

const png = {};
for (const [nom, taille] of [['zelmo-32', 32], ['zelmo-128', 128], ['zelmo-128@2x', 256], ['zelmo-16', 16], ['zelmo-48', 48], ['zelmo-512', 512]]) {
  const fichier = join(sortie, `${nom}.png`);
  execFileSync('rsvg-convert', ['-w', String(taille), '-h', String(taille), '-o', fichier, svg]);
  png[taille] = readFileSync(fichier);
}

// ICO: header, one directory entry per image, then the PNG data.
function ico(tailles) {
  const entete = Buffer.alloc(6);
  entete.writeUInt16LE(0, 0);
  entete.writeUInt16LE(1, 2);
  entete.writeUInt16LE(tailles.length, 4);
  const entrees = [];
  let decalage = 6 + 16 * tailles.length;
  for (const t of tailles) {
    const e = Buffer.alloc(16);
    e.writeUInt8(t >= 256 ? 0 : t, 0);
    e.writeUInt8(t >= 256 ? 0 : t, 1);
    e.writeUInt16LE(1, 4);
    e.writeUInt16LE(32, 6);
    e.writeUInt32LE(png[t].length, 8);
    e.writeUInt32LE(decalage, 12);
    decalage += png[t].length;
    entrees.push(e);
  }
  return Buffer.concat([entete, ...entrees, ...tailles.map((t) => png[t])]);
}

// ICNS: "icns" + total length, then typed chunks holding PNG data.
function icns(types) {
  const morceaux = types.map(([type, t]) => {
    const e = Buffer.alloc(8);
    e.write(type, 0, 'ascii');
    e.writeUInt32BE(8 + png[t].length, 4);
    return Buffer.concat([e, png[t]]);
  });
  const corps = Buffer.concat(morceaux);
  const e = Buffer.alloc(8);
  e.write('icns', 0, 'ascii');
  e.writeUInt32BE(8 + corps.length, 4);
  return Buffer.concat([e, corps]);
}

writeFileSync(join(sortie, 'zelmo.ico'), ico([16, 32, 48, 256]));
writeFileSync(join(sortie, 'zelmo.icns'), icns([['icp4', 16], ['icp5', 32], ['ic07', 128], ['ic08', 256], ['ic09', 512], ['ic13', 256]]));
