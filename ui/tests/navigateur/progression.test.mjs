// "Progression" in the built interface, on the example loaded from the empty list: for every
// semester offered, the promotion view's coverage, states and distributions are checked against
// the stored sheets, then the student view's evaluations and lines, for each student; axe-core on
// both views.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';
import { avecEntrees, pret, problemesAxe } from './outils-page.mjs';

let serveur;
let navigateur;
before(async () => {
  [serveur, navigateur] = await Promise.all([servir(), lancerChromium()]);
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

const stocke = (page, cle) => page.evaluate((k) => JSON.parse(window.zelmoPont.stockage.getItem(k)), cle);
const texte = (page, sel) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, sel);
const SEMS = ['S1', 'S2', 'S3', 'S4', 'S5', 'S6'];

/** What the stored records say, computed here without the application's code. */
function attendu(fiches, promo) {
  const nomsDe = (f) => (Array.isArray(f.classes) && f.classes.length ? f.classes : String(f.classe ?? '').split(',')).map((x) => x.trim());
  const deLaPromo = fiches.filter((f) => f.promoId === promo.id || nomsDe(f).includes(promo.nom));
  const ids = promo.liste.map((e) => e.id);
  const listeDans = (f, id) => {
    const choisis = (f.eleveIds ?? []).filter((x) => ids.includes(x));
    return ids.includes(id) && (!choisis.length || choisis.includes(id));
  };
  const niveau = (f, id, cle) => {
    const v = f.res?.[id]?.n?.[cle];
    return v != null && v !== '';
  };
  /** The line key of each item of a sheet. */
  const cles = (f) => {
    const ops = new Set((f.ops ?? []).map((o) => o.id));
    return f.items.map((it) => ({ code: it.code, cle: it.op && ops.has(it.op) ? `op:${it.op}` : `one:${it.code}` }));
  };
  return { deLaPromo, listeDans, niveau, cles, ids };
}

test('the example: each view of each semester shows what the stored sheets hold', async () => {
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await page.setViewportSize({ width: 1280, height: 900 });
  await avecEntrees(page, { 'dnmade.modules': JSON.stringify({ eleves: true, dn: true }) });
  await page.goto(serveur.adresse);
  await pret(page);
  await page.click('#bDemo2');
  await page.waitForFunction(() => (JSON.parse(window.zelmoPont.stockage.getItem('dnmade.fiches') ?? '[]') ?? []).length > 0);
  await page.click('#t-prog');
  await page.waitForSelector('#prog-resume');
  const fiches = await stocke(page, 'dnmade.fiches');
  const promos = await stocke(page, 'dnmade.promos');
  const problemes = {};

  const promoId = await page.inputValue('#prog-promo');
  const promo = promos.find((p) => p.id === promoId);
  const a = attendu(fiches, promo);
  const sems = await page.$$eval('#prog-sem option', (os) => os.map((o) => o.value));
  assert.ok(sems.length >= 1 && sems.every((s, i) => s === SEMS[i]), `semestres proposés : ${sems}`);
  let vus = 0;
  for (const sem of sems) {
    await page.selectOption('#prog-sem', sem);
    await page.waitForFunction((s) => document.querySelector('#prog-resume')?.textContent.includes(` du ${s} `), sem);
    const inSem = a.deLaPromo.filter((f) => f.semestre === sem);
    const lignes = await page.$$eval('.prog-table tbody tr', (trs) => trs.map((tr) => ({
      code: tr.querySelector('th b').textContent,
      etat: tr.querySelector('.prog-etat').textContent,
      eleves: tr.querySelector('td:last-child .discret')?.textContent ?? null,
    })));
    const couvertes = lignes.filter((l) => inSem.some((f) => f.items.some((it) => it.code === l.code)));
    // The example makes the user a teacher of the promotion: the view may be restricted to his ECs.
    assert.match(await texte(page, '#prog-resume'), new RegExp(`^${couvertes.length} / ${lignes.length} compétences du ${sem} évaluées( — dans les EC de .+)?$`));
    for (const l of lignes) {
      const couverte = couvertes.includes(l);
      assert.equal(['À évaluer', 'Vue à un autre semestre'].includes(l.etat), !couverte, `${sem} ${l.code} : ${l.etat}`);
      if (!couverte) {
        const ailleurs = a.deLaPromo.some((f) => f.items.some((it) => it.code === l.code));
        assert.equal(l.etat, ailleurs ? 'Vue à un autre semestre' : 'À évaluer', `${sem} ${l.code}`);
        continue;
      }
      // Students of the promotion with a level on the line carrying the competency in a sheet of the semester.
      const faits = a.ids.filter((id) => inSem.some((f) => a.cles(f).some((x) => x.code === l.code && a.niveau(f, id, x.cle))));
      if (a.ids.length) assert.equal(l.eleves, `${faits.length}/${a.ids.length} élèves`, `${sem} ${l.code}`);
      vus++;
    }
  }
  assert.ok(vus > 0, 'aucune compétence couverte dans l\'exemple');
  problemes.promotion = await problemesAxe(page);

  await page.click('#prog-vue-eleve');
  await page.waitForSelector('#prog-eleve');
  const sem = await page.inputValue('#prog-sem');
  const rang = SEMS.indexOf(sem);
  for (const eleve of promo.liste) {
    await page.selectOption('#prog-eleve', eleve.id);
    await page.waitForFunction((i) => document.querySelector('#prog-eleve')?.value === i, eleve.id);
    const siennes = a.deLaPromo.filter((f) => !f.annulee && a.listeDans(f, eleve.id));
    const duSem = siennes.filter((f) => f.semestre === sem);
    const lignes = await page.$$eval('#prog-evals tbody tr', (trs) => trs.map((tr) => [tr.id.slice('prog-e-'.length), tr.querySelector('td:nth-of-type(3)').textContent]));
    assert.deepEqual(lignes.map(([id]) => id).sort(), duSem.map((f) => f.id).sort(), eleve.nom);
    for (const [id, detail] of lignes) {
      const f = duSem.find((x) => x.id === id);
      const r = f.res?.[eleve.id] ?? {};
      const cles = [...new Set(a.cles(f).map((x) => x.cle))];
      const n = cles.filter((k) => a.niveau(f, eleve.id, k)).length;
      assert.equal(detail, r.nr || r.disp ? '—' : `${n} / ${cles.length} ligne${cles.length > 1 ? 's' : ''}`, `${eleve.nom} ${f.titre}`);
    }
    // Every competency with a level for him up to the semester, once.
    const codes = new Set();
    for (const f of siennes.filter((x) => SEMS.indexOf(x.semestre) >= 0 && SEMS.indexOf(x.semestre) <= rang)) {
      for (const x of a.cles(f)) if (a.niveau(f, eleve.id, x.cle)) codes.add(x.code);
    }
    const entete = await texte(page, '#prog-acq-entete');
    assert.match(entete, new RegExp(`^\\d+ / ${codes.size} acquises \\(dernier niveau ≥ « [^»]+ »\\), jusqu'au ${sem} · niveaux DN MADE : `), eleve.nom);
    assert.equal(await page.locator('.prog-table[aria-labelledby^="prog-abloc-"] tbody tr').count(), codes.size, eleve.nom);
  }
  problemes.eleve = await problemesAxe(page);
  assert.deepEqual(problemes, { promotion: [], eleve: [] });
  assert.deepEqual(erreurs, []);
});
