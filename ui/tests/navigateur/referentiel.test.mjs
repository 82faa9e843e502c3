// The tab "Référentiel" in the built interface, on the default DN MADE framework: every explorer
// view with its figures, the search with its marks, a hostile wording shown as text; then a second
// mention's framework edited, validated, edited again and restored, an element still used refused
// erasure, and a later version of the first mention applied through its dialog; the radial map and
// the mind-map's wheel by keyboard, each one tab stop; motion stopped by the reduced-motion
// preference; axe-core on every pane, step, view and dialog in both appearances.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { servir, lancerChromium, ouvrir } from './serveur.mjs';
import { allerA, avecEntrees, pret, problemesAxe, rapport, referentielDefaut } from './outils-page.mjs';

let serveur;
let navigateur;
let REF;
before(async () => {
  [serveur, navigateur, REF] = await Promise.all([servir(), lancerChromium(), referentielDefaut()]);
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

const texte = (page, sel) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, sel);
const textes = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.replace(/\s+/g, ' ').trim()), sel);
const stocke = (page, cle) => page.evaluate((k) => JSON.parse(window.zelmoPont.stockage.getItem(k)), cle);

/** The start year of today's school year (September starts it). */
function rentree() {
  const d = new Date();
  return d.getMonth() >= 8 ? d.getFullYear() : d.getFullYear() - 1;
}

async function pagePrete() {
  const { page, erreurs } = await ouvrir(navigateur, 'about:blank');
  await page.setViewportSize({ width: 1280, height: 900 });
  // One current promotion of the default mention, in its second year.
  const promos = [{ id: 'p2', diplomeId: 'd0', debut: rentree() - 1, liste: [] }];
  await avecEntrees(page, { 'dnmade.ref': JSON.stringify(REF), 'dnmade.promos': JSON.stringify(promos) });
  await page.goto(serveur.adresse);
  await pret(page);
  return { page, erreurs };
}

test('the explorer: radial map by default, the mind-map, both tables and the search; a hostile wording stays text', async () => {
  const { page, erreurs } = await pagePrete();
  const problemes = {};
  await page.click('#t-ref');
  assert.equal(await page.getAttribute('#ref-t-explorer', 'aria-selected'), 'true');
  assert.equal(await page.getAttribute('#exp-vue-radial', 'aria-pressed'), 'true');
  assert.deepEqual(await textes(page, '.tuiles select option[hidden]'), ['4 UE', '13 EC', '11 blocs', '37 compétences']);
  assert.equal(await page.locator('.radial .ring0').count(), 4);
  assert.equal(await page.locator('.radial .ring1').count(), 13);
  assert.equal(await texte(page, '#exp-badge'), 'Référentiel non validé');
  // A segment reached by the keyboard explodes and describes itself.
  await page.focus('.radial .ring1');
  assert.deepEqual(
    await page.evaluate(() => ['.ring1.eclate', '.ring0.eclaire', '.ring1.estompe'].map((s) => document.querySelectorAll(`.radial ${s}`).length)),
    [1, 1, 12],
  );
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('eclate')), true);
  assert.equal(await texte(page, '#radInfo span'), 'Enseignement constitutif');
  problemes.radiale = await problemesAxe(page);
  // Resting on an arrow turns the wheel; the labels keep reading upright.
  const [fx, fy] = await page.evaluate(() => {
    const g = document.querySelector('.radial .fleche[data-sens="1"]');
    const a = Number(g.dataset.angle);
    const svg = g.ownerSVGElement;
    const p = svg.createSVGPoint();
    [p.x, p.y] = [380 + 505 * Math.cos(a), 380 + 505 * Math.sin(a)];
    // The arrow's middle, scrolled to the middle of the window.
    window.scrollBy(0, p.matrixTransform(svg.getScreenCTM()).y - innerHeight / 2);
    const q = p.matrixTransform(svg.getScreenCTM());
    return [q.x, q.y];
  });
  await page.mouse.move(fx, fy);
  await page.waitForFunction(() => document.querySelector('.radial .roue').getAttribute('transform') !== 'rotate(0 380 380)');
  const [roue, label] = await page.evaluate(() => [document.querySelector('.radial .roue').getAttribute('transform'), document.querySelector('.radial .lbl').getAttribute('transform')]);
  assert.equal(Number(/rotate\(([-\d.]+) /.exec(label)[1]), -Number(/rotate\(([-\d.]+) /.exec(roue)[1]));
  await page.mouse.move(0, 0);

  // A UE filter keeps its ECs.
  await page.selectOption('#exp-filtre-ue', { index: 2 });
  assert.equal(await page.locator('.radial .ring0').count(), 1);
  await page.selectOption('#exp-filtre-ue', '');
  assert.equal(await page.locator('.radial .ring0').count(), 4);

  await page.click('#exp-vue-chain');
  assert.deepEqual(
    // Each header: its lock (a drawing), its name and its count.
    (await textes(page, '.chaine h3 button')).map((t) => t.replace(/ \d+$/, '')),
    ['Compétence', 'Semestre', 'Enseignement constitutif', "Unité d'enseignement", 'Diplôme'],
  );
  // Choosing a competency in its tile, with the competency column locked, makes it the pivot.
  await page.selectOption('#exp-filtre-comp', 'C2.2');
  assert.match(await texte(page, '.noeud.pivot'), /^C2\.2 /);
  assert.deepEqual(await textes(page, '.chaine section:nth-child(2) .noeud span'), ['Semestre 1', 'Semestre 2', 'Semestre 3', 'Semestre 4', 'Semestre 5', 'Semestre 6']);
  await page.selectOption('#exp-filtre-comp', '');
  problemes.heuristique = await problemesAxe(page);

  await page.click('#exp-vue-ecsem');
  const cellules = (nom) =>
    page.evaluate((n) => {
      const tr = [...document.querySelectorAll('#table-ec-sem tbody tr')].find((l) => l.querySelector('th')?.textContent.trim().startsWith(n));
      return [...tr.querySelectorAll('td')].map((td) => `${td.textContent.trim()}${td.colSpan > 1 ? `×${td.colSpan}` : ''}`);
    }, nom);
  assert.deepEqual(await cellules('Démarche'), ['·', '·', '11.4×2', '19.4×2', '19']);
  assert.deepEqual((await cellules('Stage')).slice(0, 6), ['·', '·', '·', 'NE', '20.2', '·']);
  assert.equal(await page.locator('#table-ec-sem thead th[scope=col]').first().textContent(), 'Enseignement constitutif');
  problemes.tableEc = await problemesAxe(page);

  await page.click('#exp-vue-compsem');
  assert.equal(await page.locator('#table-comp-sem tbody tr:not(.bande-bloc)').count(), 37);
  problemes.tableComp = await problemesAxe(page);

  await page.click('#exp-vue-search');
  await page.fill('#exp-q', 'ÉTHIQUE');
  assert.equal(await texte(page, '#rCount'), '1 / 37');
  assert.equal(await texte(page, '#refList mark'), 'éthique');
  problemes.recherche = await problemesAxe(page);
  await page.fill('#exp-q', 'zzz');
  assert.equal(await texte(page, '.vide-rech'), 'Aucune compétence ne correspond à « zzz » avec ces filtres.');

  // A wording typed as markup, in "Définir", is shown as typed everywhere.
  const hostile = '<img src=x onerror="window.piege=1">';
  await page.click('#ref-t-definir');
  await page.click('#dico-t-competences');
  await page.fill('#dico-filtre', 'C2.2');
  await page.locator('#dico-table textarea').first().fill(hostile);
  // A code already taken is refused by an alert that the field points to, and the field keeps the focus.
  const code = page.locator('#dico-table input.code').first();
  const codeAvant = await code.inputValue();
  await code.fill('C2.1');
  await page.waitForSelector('#dico-refus');
  assert.deepEqual(await code.evaluate((c) => [c.getAttribute('aria-invalid'), c.getAttribute('aria-describedby'), document.activeElement === c,
    document.getElementById('dico-refus').getAttribute('role')]), ['true', 'dico-refus', true, 'alert']);
  await code.fill(codeAvant);
  assert.equal(await code.getAttribute('aria-describedby'), null);
  await page.click('#ref-t-explorer');
  await page.fill('#exp-q', 'onerror');
  assert.equal(await texte(page, '#refList tbody td:nth-child(2)'), hostile);
  await page.click('#exp-vue-radial');
  assert.ok((await page.locator('.radial title').allTextContents()).includes(`C2.2 · ${hostile}`));
  assert.equal(await page.evaluate(() => document.querySelectorAll('#v-ref img').length), 0);
  assert.equal(await page.evaluate(() => window.piege), undefined);

  for (const [vue, p] of Object.entries(problemes)) assert.deepEqual(p, [], vue);
  assert.deepEqual(erreurs, []);
  await page.close();
});

test("a second mention's framework edited, validated, edited and restored; an element still used is not erased; a later version applied to a current promotion", async () => {
  const { page, erreurs } = await pagePrete();
  const problemes = {};
  // The second mention copies the framework.
  await page.click('#t-org');
  await page.click('#org-t-dip');
  await page.click('[id^=dip-plus-mention-]');
  await page.fill('.mentions li:last-child input[id^=dip-mention-]', 'Espace');
  const second = (await stocke(page, 'dnmade.data')).diplomes[1].id;

  await page.click('#t-ref');
  await page.click('#ref-t-constituer');
  await page.selectOption('#cons-mention', second);
  assert.equal(await texte(page, '#ref-badge'), 'Jamais validé — brouillon');
  assert.match(await texte(page, '#cons-etape-ues'), /4 UE/);
  problemes.ues = await problemesAxe(page);

  // The matrix: a toggle stores at once and updates its row in place.
  await page.click('#cons-etape-tableau');
  const bascule = page.locator('.bascule-mat[aria-pressed=false]').first();
  const id = await bascule.getAttribute('id');
  await bascule.click();
  assert.equal(await page.getAttribute(`#${id}`, 'aria-pressed'), 'true');
  const [, compId, ecId, sem] = /^mat-(.+?)-(e.+)-(S\d)$/.exec(id) ?? [];
  const lien = (await stocke(page, 'dnmade.data')).refs[second].competences.find((c) => c.id === compId).ecs.find((l) => l.id === ecId);
  assert.ok(lien.sems.includes(sem), id);
  problemes.matrice = await problemesAxe(page);

  await page.click('#cons-etape-valider');
  problemes.validation = await problemesAxe(page);
  await page.click('#val-valider');
  await rapport(page, `Référentiel validé — version du ${await page.evaluate(() => new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' }).format(new Date()))}.`);
  assert.match(await texte(page, '#ref-badge'), /^À jour · version du /);
  assert.equal(await page.locator('[id^=version-retablir-]').count(), 0);

  // Removing a UE takes two clicks, then the framework is modified since its version.
  await page.click('#cons-etape-ues');
  const retirer = page.locator('#cons-ues-titre').locator('xpath=../..').locator('[id^=arme-ue-]').first();
  const idRetirer = await retirer.getAttribute('id');
  await retirer.click();
  assert.equal(await texte(page, `#${idRetirer}`), 'Confirmer');
  // Changing step disarms it.
  await page.click('#cons-etape-ecs');
  await page.click('#cons-etape-ues');
  assert.equal(await texte(page, `#${idRetirer}`), 'Retirer');
  await page.click(`#${idRetirer}`);
  await page.click(`#${idRetirer}`);
  assert.match(await texte(page, '#cons-etape-ues'), /3 UE/);
  assert.match(await texte(page, '#ref-badge'), /^Modifié depuis la version du /);

  // Erasing an element a version holds is refused, with where it is used.
  await page.click('#ref-t-definir');
  await page.click('#dico-t-ues');
  const effacer = page.locator('#dico-table [id^=arme-dico-]').first();
  const idEffacer = await effacer.getAttribute('id');
  await effacer.click();
  await page.click(`#${idEffacer}`);
  assert.match(await texte(page, '#dico-refus'), /^Impossible d'effacer cet élément : il sert encore dans les versions validées /);
  assert.equal((await stocke(page, 'dnmade.data')).dico.ues.length, 4);
  problemes.definir = await problemesAxe(page);

  await page.click('#ref-t-constituer');
  assert.equal(await page.getAttribute('#cons-etape-ues', 'aria-current'), 'step');
  await page.click('#cons-etape-valider');
  await page.click('[id^=version-retablir-]');
  await rapport(page, `Version du ${await page.evaluate(() => new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' }).format(new Date()))} rétablie.`);
  assert.match(await texte(page, '#ref-badge'), /^À jour · version du /);
  const d = await stocke(page, 'dnmade.data');
  assert.equal(d.refs[second].ues.length, 4);
  // The first mention never changed.
  assert.equal(d.refs[d.diplomes[0].id].ues.length, 4);
  assert.equal(d.valide[d.diplomes[0].id], undefined);


  // The first mention, validated twice: the second time asks which current promotions take it.
  await page.selectOption('#cons-mention', d.diplomes[0].id);
  const jour = await page.evaluate(() => new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' }).format(new Date()));
  await page.click('#val-valider');
  await rapport(page, `Référentiel validé — version du ${jour}, appliquée aux promotions de cette mention.`);
  await page.click('#val-valider');
  assert.equal(await texte(page, '.echange-boite h2'), `Version du ${jour} validée`);
  assert.match(await texte(page, '.choix-promos li'), new RegExp(`actuellement : version du ${jour}$`));
  problemes.dialogue = await problemesAxe(page);
  await page.click('#version-appliquer');
  await rapport(page, `Version du ${jour} appliquée à 1 promotion.`);
  const apres = await stocke(page, 'dnmade.data');
  assert.equal((await stocke(page, 'dnmade.promos'))[0].refV, apres.valide.d0);
  assert.equal(apres.versions.d0.length, 2);

  for (const [etape, p] of Object.entries(problemes)) assert.deepEqual(p, [], etape);
  assert.deepEqual(erreurs, []);
  await page.close();
});

test('by keyboard: the radial map is one tab stop whose arrows move between segments and explode them with their badges; the mind-map wheel is browsed, filtered and chosen', async () => {
  const { page, erreurs } = await pagePrete();
  const problemes = {};
  await page.click('#t-ref');
  const focalise = () => page.evaluate(() => ({
    nom: document.activeElement.getAttribute('aria-label'),
    seg: document.activeElement.dataset.seg ?? null,
    arrets: document.querySelectorAll('.radial [tabindex="0"]').length,
    actif: document.activeElement.getAttribute('tabindex'),
  }));
  // Hundreds of segments and dots, one tab stop: Tab enters the map, the next Tab leaves it.
  assert.ok((await page.locator('.radial [data-seg]').count()) > 200);
  await allerA(page, '.radial [data-seg][tabindex="0"]');
  let f = await focalise();
  assert.deepEqual([f.seg.split('-')[0], f.arrets, f.actif], ['0', 1, '0']);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('svg.radial')), null);
  await page.keyboard.press('Shift+Tab');
  assert.equal((await focalise()).seg, f.seg);

  // Up to the UE's first EC, then clockwise to the next one: each explodes and describes itself.
  await page.keyboard.press('ArrowUp');
  f = await focalise();
  assert.equal(f.seg.split('-')[0], '1');
  assert.equal(f.arrets, 1);
  assert.equal(await texte(page, '#radInfo span'), 'Enseignement constitutif');
  await page.keyboard.press('ArrowRight');
  const suivant = await focalise();
  assert.notEqual(suivant.nom, f.nom);
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('eclate')), true);
  // The portion's badges: one per competency its info box counts.
  const compte = Number(/^(\d+) compétence/.exec(await page.evaluate(() => [...document.querySelectorAll('#radInfo span')].at(-1).textContent))[1]);
  assert.equal(await page.locator('.radial .badge').count(), compte);
  problemes.carteClavier = await problemesAxe(page);
  // Enter freezes, Escape releases and the badges go.
  await page.keyboard.press('Enter');
  assert.match(await texte(page, '#radInfo'), /Figé · survole la roue pour relâcher/);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.radial .badge').count(), 0);
  assert.equal(await page.locator('.radial .eclate').count(), 0);
  // Two rings outward, a competency's dot: its ECs as pills in the info box.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.match((await focalise()).nom, /^Compétence C/);
  const nEcs = Number(/^(\d+) enseignement/.exec(await page.evaluate(() => [...document.querySelectorAll('#radInfo > span')].at(-1).textContent))[1]);
  assert.equal(await page.locator('#radInfo .puce-info').count(), nEcs);
  problemes.point = await problemesAxe(page);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  // End reaches the ring's last EC; down goes to its UE.
  await page.keyboard.press('End');
  assert.match((await focalise()).nom, /^EC Stage/);
  await page.keyboard.press('ArrowDown');
  assert.equal((await focalise()).nom, 'UE UE PROFESSIONNALISATION');

  // A badge clicked pins its competency (its segments light up); clicked again, unpins.
  await page.fill('#rad-zoom', '1');
  await page.hover('.radial .ring1[aria-label^="EC Stage"]', { force: true });
  const badge = page.locator('.radial .badge').first();
  await badge.click({ force: true });
  assert.ok((await page.locator('.radial .seg.epingle').count()) > 0);
  assert.equal(await page.locator('.radial .badge.epingle').count(), 1);
  await page.locator('.radial .badge').first().click({ force: true });
  assert.equal(await page.locator('.radial .seg.epingle').count(), 0);

  // The mind-map's locked column: one tab stop, browsed by arrows, filtered by typing, chosen by Enter.
  await page.click('#exp-vue-chain');
  await allerA(page, '.roue-pivot');
  assert.equal(await texte(page, '.aide-roue'), 'molette ou flèches pour en changer');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await texte(page, '.aide-roue'), 'clic ou Entrée pour choisir');
  const courant = await page.evaluate(() => document.getElementById(document.activeElement.getAttribute('aria-activedescendant'))?.textContent.trim());
  assert.match(courant, /^C2\.2 /);
  problemes.roue = await problemesAxe(page);
  await page.keyboard.type('c5.3');
  assert.equal(await texte(page, '.aide-roue'), 'filtre : c5.3 · Entrée pour choisir');
  await page.keyboard.press('Enter');
  assert.match(await texte(page, '.noeud.pivot'), /^C5\.3 /);
  await page.focus('.roue-pivot');
  await page.keyboard.type('zz');
  assert.equal(await texte(page, '.aide-roue'), 'filtre : zz · rien');
  await page.keyboard.press('Escape');
  assert.equal(await texte(page, '.aide-roue'), 'molette ou flèches pour en changer');

  // Hovering a semester lights its chain and shows each EC's code of that semester.
  // Locking the semester column makes its first semester the pivot; the competency column again, C1.1 (S1 to S6).
  await page.click('#chaine-sem');
  assert.match(await texte(page, '.noeud.pivot'), /^Semestre 1/);
  await page.click('#chaine-comp');
  await page.hover('.chaine [data-cle="sem:S3"]');
  assert.ok((await page.locator('.chaine .noeud.estompe').count()) > 0);
  assert.ok((await page.locator('.liens-chaine path.allume').count()) > 0);
  const codes = await page.evaluate(() => [...document.querySelectorAll('.chaine [data-cle^="ec:"]:not(.estompe) .code')].map((e) => e.innerText.trim()));
  assert.ok(codes.length > 0);
  for (const code of codes) assert.match(code, /^EC (\d+\.\d+|NE)$|^—$/);
  assert.ok(codes.some((x) => /^EC 1[0-8]\./.test(x)), codes.join(', '));
  await page.mouse.move(0, 0);
  assert.equal(await page.locator('.chaine .estompe').count(), 0);
  assert.equal(await page.locator('.chaine .code-sem:not([hidden])').count(), 0);

  // A pill of the competencies' table, pressed by Enter, opens the dictionary on its EC.
  await page.click('#exp-vue-compsem');
  await page.focus('#table-comp-sem [data-ec="EC 20.2"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#ref-t-definir', 'aria-selected'), 'true');
  assert.equal(await page.inputValue('#dico-filtre'), 'Stage');

  for (const [vue, p] of Object.entries(problemes)) assert.deepEqual(p, [], vue);
  assert.deepEqual(erreurs, []);
  await page.close();
});

test('a touch on an arrow turns the wheel until it lifts; with reduced motion the wheel does not turn and the arrow heads stand still; otherwise the heads run', async () => {
  const { page, erreurs } = await pagePrete();
  await page.click('#t-ref');
  const tetes = () => page.evaluate(() => [...document.querySelectorAll('.radial .tete')].map((t) => t.getAttribute('transform')).join(' | '));
  const avant = await tetes();
  await page.waitForFunction((a) => [...document.querySelectorAll('.radial .tete')].map((t) => t.getAttribute('transform')).join(' | ') !== a, avant);

  // A touch pressing an arrow turns the wheel until it lifts.
  await page.dispatchEvent('.radial .fleche[data-sens="1"] path', 'pointerdown', { pointerType: 'touch', bubbles: true });
  await page.waitForFunction(() => document.querySelector('.radial .roue').getAttribute('transform') !== 'rotate(0 380 380)');
  await page.dispatchEvent('.radial .fleche[data-sens="1"] path', 'pointerup', { pointerType: 'touch', bubbles: true });
  const leve = await page.getAttribute('.radial .roue', 'transform');
  await page.waitForTimeout(200);
  assert.equal(await page.getAttribute('.radial .roue', 'transform'), leve);

  await page.emulateMedia({ reducedMotion: 'reduce' });
  // A repaint: the view switch away and back.
  await page.click('#exp-vue-ecsem');
  await page.click('#exp-vue-radial');
  const fige = await tetes();
  await page.waitForTimeout(300);
  assert.equal(await tetes(), fige);
  await page.hover('.radial .fleche[data-sens="1"] path', { force: true });
  await page.waitForTimeout(300);
  assert.equal(await page.getAttribute('.radial .roue', 'transform'), leve);
  assert.equal(await tetes(), fige);
  assert.deepEqual(erreurs, []);
  await page.close();
});
