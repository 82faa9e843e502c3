// A teacher describes the school from an empty start, in "Mon établissement": the establishment,
// a diploma with two mentions and a custom code, three teachers with "C'est moi", promotions with
// pasted student lists (one moved to the other mention), the service assignment. Written once
// against an actor, so that the browser test runs it with the keyboard alone and the application
// test with the pointer on the real program; every figure shown along the way is checked.
import assert from 'node:assert/strict';

/** A small framework of an older installation ("dnmade.ref"), without a diploma label: four ECs with a code per year. */
export const SOURCE = {
  meta: { diplome: '', niveaux: [], blocTint: '#D1F1DA' },
  blocs: [{ num: '1', nom: 'Créer' }],
  ues: [{ nom: 'UE CULTURE', couleur: '#91CC78' }, { nom: 'UE ATELIERS DE CREA-TION', couleur: '#79A9D3' }],
  familles: [
    { nom: 'EC Humanités', ue: 'UE CULTURE', couleur: '#91CC78' },
    { nom: 'EC Langues', ue: 'UE CULTURE', couleur: '#F5AB66' },
    { nom: 'EC Atelier', ue: 'UE ATELIERS DE CREA-TION', couleur: '#79A9D3' },
    { nom: 'EC Stage', ue: 'UE ATELIERS DE CREA-TION', couleur: '#D394B5' },
  ],
  competences: [
    {
      code: 'C1.1', bloc: '1', libelle: 'Analyser des ressources.',
      ecs: [
        { ec: 'EC 1.1', famille: 'EC Humanités', sem: 'S1' }, { ec: 'EC 9.1', famille: 'EC Humanités', sem: 'S3' },
        { ec: 'EC 17.1', famille: 'EC Humanités', sem: 'S5' }, { ec: 'EC 1.2', famille: 'EC Langues', sem: 'S2' },
        { ec: 'EC 9.2', famille: 'EC Langues', sem: 'S4' }, { ec: 'EC 17.2', famille: 'EC Langues', sem: 'S6' },
      ],
    },
    {
      code: 'C1.2', bloc: '1', libelle: 'Conduire un projet.',
      ecs: [
        { ec: 'EC 3.1', famille: 'EC Atelier', sem: 'S1' }, { ec: 'EC 11.1', famille: 'EC Atelier', sem: 'S3' },
        { ec: 'EC 19.1', famille: 'EC Atelier', sem: 'S5' }, { ec: 'EC 12', famille: 'EC Stage', sem: 'S4' },
        { ec: 'EC 20', famille: 'EC Stage', sem: 'S6' },
      ],
    },
  ],
};

/** The entries in place before the workspace loads: that framework, and the module Élèves on. */
export const ENTREES_INITIALES = {
  'dnmade.ref': JSON.stringify(SOURCE),
  'dnmade.modules': JSON.stringify({ eleves: true }),
};

/** The school year of today's local date, as the application computes it. */
export function anneeScolaireLocale(maintenant = new Date()) {
  const a = maintenant.getFullYear();
  const debut = maintenant.getMonth() >= 8 ? a : a - 1;
  return { debut, as: `${debut}-${debut + 1}` };
}

/**
 * The actor: `cliquer(sel)` activates a button, tab or radio; `saisir(sel, texte)` replaces a
 * field's text; `choisir(sel, libelle)` picks an option; `evaluer(fonction, argument)` reads the
 * page. Returns what the checks after a relaunch need.
 */
export async function decrireEtablissement(a) {
  const { debut: Y, as: AS } = anneeScolaireLocale();
  const lire = (sel) => a.evaluer((s) => document.querySelector(s)?.textContent?.trim() ?? null, sel);
  const valeurDe = (sel) => a.evaluer((s) => document.querySelector(s)?.value ?? null, sel);
  const focus = () => a.evaluer(() => document.activeElement?.id ?? '');
  const attendre = async (quoi, condition) => {
    for (let i = 0; i < 100; i++) {
      if (await condition()) return;
      await new Promise((ok) => setTimeout(ok, 50));
    }
    assert.fail(`délai dépassé : ${quoi}`);
  };
  const rapport = async (texte) => {
    let vu;
    await attendre(`rapport « ${texte} »`, async () => (vu = await lire('#rapport')) === texte).catch((e) => {
      e.message += ` (vu : « ${vu} »)`;
      throw e;
    });
  };

  // The tab bar: "Mon établissement" opens on "Diplômes et mentions".
  await a.cliquer('#t-org');
  assert.deepEqual(
    await a.evaluer(() => [...document.querySelectorAll('main > .vue')].filter((v) => !v.hidden).map((v) => v.id)),
    ['v-org'],
  );
  assert.equal(await a.evaluer(() => document.querySelector('#org-t-dip').getAttribute('aria-selected')), 'true');

  // Établissement.
  await a.cliquer('#org-t-etab');
  await a.saisir('#etab-nom', 'Lycée Jean Prouvé');
  await a.saisir('#etab-uai', '0540042K');
  await a.saisir('#etab-ville', 'Nancy');
  await a.saisir('#etab-academie', 'Nancy-Metz');

  // Diplômes et mentions: "Diplôme" becomes DN MADE mention Objet (DNO), then a mention Espace coded ESP.
  await a.cliquer('#org-t-dip');
  await a.saisir('#dip-nom-d0', 'DN MADE');
  await a.saisir('#dip-mention-d0', 'Objet');
  assert.equal(await a.evaluer(() => document.querySelector('#dip-code-d0').placeholder), 'DNO');
  await a.cliquer('#dip-plus-mention-d0');
  await rapport('Mention ajoutée à DN MADE — référentiel recopié');
  const champEspace = await focus();
  assert.match(champEspace, /^dip-mention-d/);
  const espace = champEspace.slice('dip-mention-'.length);
  await a.saisir(`#dip-mention-${espace}`, 'Espace');
  await a.saisir(`#dip-code-${espace}`, 'ESP');
  assert.equal(await lire('.groupe-diplome .compte'), '2 mentions');
  assert.equal(await a.evaluer(() => document.querySelector('#dip-actif').selectedOptions[0].textContent), 'DN MADE mention Espace');
  assert.equal(await a.evaluer(() => document.querySelector('#niv-code-1').placeholder), 'ESP1');

  // Enseignants, and "C'est moi".
  await a.cliquer('#org-t-ens');
  const enseignants = {};
  for (const nom of ['Claire Fontaine', 'Marc Dupuis', 'Inès Bernard']) {
    await a.cliquer('#ens-ajouter');
    const champ = await focus();
    assert.match(champ, /^ens-nom-t/);
    await a.saisir(`#${champ}`, nom);
    enseignants[nom] = champ.slice('ens-nom-'.length);
  }
  const claire = enseignants['Claire Fontaine'];
  await a.cliquer(`#moi-${claire}`);
  await rapport('Répartition de service de Claire Fontaine prise en compte.');

  // Promotions: the active mention is Espace (the mention just added).
  await a.cliquer('#org-t-promo');
  const promotions = {};
  for (const [cle, mention, debutPromo] of [
    ['objet2', 'DN MADE mention Objet', Y - 1],
    ['espace1', null, null],
    ['avenir', 'DN MADE mention Objet', Y + 1],
    ['finie', 'DN MADE mention Objet', Y - 3],
  ]) {
    await a.cliquer('#promo-ajouter');
    const champ = await focus();
    assert.match(champ, /^promo-dip-/);
    const id = champ.slice('promo-dip-'.length);
    if (mention) await a.choisir(`#promo-dip-${id}`, mention);
    if (debutPromo) await a.saisir(`#promo-debut-${id}`, String(debutPromo));
    promotions[cle] = id;
  }
  const ligne = (cle) =>
    a.evaluer((id) => {
      const tr = document.querySelector(`#promo-dip-${id}`).closest('tr');
      return [tr.querySelector('.nom-promo').textContent, tr.querySelector('.etat-promo').textContent.trim()];
    }, promotions[cle]);
  const nomObjet = `DNO-${Y - 1}-${Y + 2}`;
  const nomEspace = `ESP-${Y}-${Y + 3}`;
  assert.deepEqual(await ligne('objet2'), [nomObjet, 'DNO2 · Année 2']);
  assert.deepEqual(await ligne('espace1'), [nomEspace, 'ESP1 · Année 1']);
  assert.deepEqual(await ligne('avenir'), [`DNO-${Y + 1}-${Y + 4}`, 'à venir']);
  assert.deepEqual(await ligne('finie'), [`DNO-${Y - 3}-${Y}`, 'terminée']);
  assert.equal(await lire('.table-promos thead th:nth-child(4)'), `En ${AS}`);
  // Listed by diploma order (Objet first), most recent start first.
  assert.deepEqual(
    await a.evaluer(() => [...document.querySelectorAll('.table-promos .nom-promo')].map((n) => n.textContent)),
    [`DNO-${Y + 1}-${Y + 4}`, nomObjet, `DNO-${Y - 3}-${Y}`, nomEspace],
  );

  // A promotion to come, deleted in two clicks; the armed button says what it deletes.
  const boutonAvenir = `#arme-promo-${promotions.avenir}`;
  await a.cliquer(boutonAvenir);
  assert.equal(await lire(boutonAvenir), 'Confirmer');
  assert.equal(
    await a.evaluer((s) => document.querySelector(s).getAttribute('aria-label'), boutonAvenir),
    `Confirmer : supprimer la promotion « DNO-${Y + 1}-${Y + 4} »`,
  );
  await a.cliquer(boutonAvenir);
  await rapport(`Supprimé : DNO-${Y + 1}-${Y + 4}.`);
  assert.equal(await a.evaluer((s) => document.querySelector(s), boutonAvenir), null);

  // Students pasted in, one of them moved to the other mention (his id goes with him).
  const ajouter = async (cle, noms) => {
    const id = promotions[cle];
    await a.cliquer(`#promo-ouvrir-${id}`);
    assert.equal(await lire(`#promo-eleves-${id} .discret`), 'Aucun élève dans cette promotion.');
    await a.saisir(`#promo-ajout-${id}`, noms.join('\n'));
    await a.cliquer(`#eleves-ajouter-${id}`);
    await rapport(`${noms.length} élèves ajoutés.`);
    assert.equal(await lire(`#promo-ouvrir-${id}`), `${noms.length} élèves`);
  };
  await ajouter('objet2', ['Ana Lopez', 'Bruno Petit', 'Chloé Martin']);
  await ajouter('espace1', ['Dylan Moreau', 'Emma Roussel']);
  const idEleve = (nom) =>
    a.evaluer((n) => [...document.querySelectorAll('.table-eleves input[type=text]')].find((i) => i.value === n)?.id.slice('eleve-'.length), nom);
  const bruno = await idEleve('Bruno Petit');
  await a.choisir(`#eleve-promo-${bruno}`, `ESP1 — ${nomEspace}`);
  await rapport(`Bruno Petit → ${nomEspace} (DN MADE mention Espace)`);
  assert.equal(await lire(`#promo-ouvrir-${promotions.objet2}`), '2 élèves');
  assert.equal(await lire(`#promo-ouvrir-${promotions.espace1}`), '3 élèves');
  assert.equal(await idEleve('Bruno Petit'), bruno);
  const ana = await idEleve('Ana Lopez');
  await a.saisir(`#eleve-${ana}`, 'Ana Lopez-Garcia');
  assert.equal(await idEleve('Ana Lopez-Garcia'), ana);

  // Répartition de service: the promotions current this school year, the ECs of their year.
  await a.cliquer('#org-t-aff');
  assert.deepEqual(
    await a.evaluer(() => [...document.querySelectorAll('[id^=aff-as-]')].map((b) => [b.textContent, b.getAttribute('aria-pressed')])),
    [4, 3, 2, 1, 0].map((k) => [`${Y - k}-${Y - k + 1}${k ? '' : ' ●'}`, k ? 'false' : 'true']),
  );
  assert.deepEqual(
    await a.evaluer(() => [...document.querySelectorAll('[id^=aff-promo-]')].map((b) => b.textContent)),
    ['DNO2', 'ESP1'],
  );
  assert.equal(await lire('.resume-promo'), `DNO2 · ${nomObjet} · DN MADE mention Objet`);
  assert.equal(await lire('.resume-annee'), `Année 2 en ${AS} · S3 et S4 · 4 EC · 4 sans enseignant`);
  assert.deepEqual(
    await a.evaluer(() => [...document.querySelectorAll('.groupe-ue')].map((h) => h.textContent)),
    ['UE CULTURE', 'UE ATELIERS DE CREATION'],
  );
  const ec = (code) =>
    a.evaluer((c) => {
      const li = [...document.querySelectorAll('.ec-affecte')].find((x) => x.querySelector('.ec-code').textContent === c);
      return li?.querySelector('select')?.id.slice('aff-ajout-'.length) ?? null;
    }, code);
  const ec91 = await ec('EC 9.1');
  const ec111 = await ec('EC 11.1');
  const ec12 = await ec('EC 12');
  await a.choisir(`#aff-ajout-${ec91}`, 'Claire Fontaine');
  await a.choisir(`#aff-ajout-${ec111}`, 'Inès Bernard');
  await a.choisir(`#aff-ajout-${ec111}`, 'Marc Dupuis');
  await a.choisir(`#aff-ajout-${ec12}`, 'Claire Fontaine');
  await a.cliquer(`#aff-retirer-${ec111}-${enseignants['Inès Bernard']}`);
  assert.equal(await lire('.resume-annee'), `Année 2 en ${AS} · S3 et S4 · 4 EC · 1 sans enseignant`);
  assert.deepEqual(
    await a.evaluer(() => [...document.querySelectorAll('.par-enseignant li')].map((li) => li.textContent.replace(/\s+/g, ' ').trim())),
    ['Claire Fontaine : EC 9.1 · Humanités, EC 12 · Stage', 'Marc Dupuis : EC 11.1 · Atelier'],
  );
  await a.cliquer(`#aff-promo-${promotions.espace1}`);
  assert.equal(await lire('.resume-annee'), `Année 1 en ${AS} · S1 et S2 · 3 EC · 3 sans enseignant`);
  await a.choisir(`#aff-ajout-${await ec('EC 1.1')}`, 'Marc Dupuis');
  assert.equal(await lire('.resume-annee'), `Année 1 en ${AS} · S1 et S2 · 3 EC · 2 sans enseignant`);

  // Livrables: one removed, then the original list restored.
  await a.cliquer('#org-t-liv');
  await a.saisir('#liv-type-0', 'Écrit');
  await a.cliquer('#arme-liv-1');
  await a.cliquer('#arme-liv-1');
  await rapport("Supprimé : Catalogue d'expérimentation.");
  assert.equal(await a.evaluer(() => document.querySelectorAll('[id^=liv-nom-]').length), 9);
  await a.cliquer('#arme-liv-origine');
  await a.cliquer('#arme-liv-origine');
  await rapport("Liste d'origine rétablie.");
  assert.equal(await valeurDe('#liv-nom-1'), "Catalogue d'expérimentation");

  return { Y, AS, espace, enseignants, promotions, eleves: { bruno, ana }, ecs: { ec91, ec111, ec12 }, nomObjet, nomEspace };
}

/** What the store holds after that setup (read from the entries, in the page or from the vault). */
export function verifierEntrees(entrees, r) {
  const data = JSON.parse(entrees['dnmade.data']);
  const promos = JSON.parse(entrees['dnmade.promos']);
  assert.deepEqual(data.etab, { nom: 'Lycée Jean Prouvé', uai: '0540042K', ville: 'Nancy', academie: 'Nancy-Metz' });
  assert.deepEqual(
    data.diplomes.map((d) => [d.nom, d.mention, d.code]),
    [['DN MADE', 'Objet', ''], ['DN MADE', 'Espace', 'ESP']],
  );
  assert.equal(data.activeDiplome, r.espace);
  assert.deepEqual(data.enseignants.map((t) => t.nom), ['Claire Fontaine', 'Marc Dupuis', 'Inès Bernard']);
  assert.equal(data.moi, r.enseignants['Claire Fontaine']);
  const claire = r.enseignants['Claire Fontaine'];
  const marc = r.enseignants['Marc Dupuis'];
  assert.deepEqual(data.affectH[r.AS][r.promotions.objet2], { [r.ecs.ec91]: [claire], [r.ecs.ec111]: [marc], [r.ecs.ec12]: [claire] });
  assert.equal(Object.keys(data.affectH[r.AS][r.promotions.espace1]).length, 1);
  assert.equal(data.livrables.length, 10);
  const parId = Object.fromEntries(promos.map((p) => [p.id, p]));
  assert.equal(promos.length, 3);
  assert.equal(parId[r.promotions.objet2].nom, r.nomObjet);
  assert.equal(parId[r.promotions.espace1].nom, r.nomEspace);
  assert.deepEqual(parId[r.promotions.objet2].liste.map((e) => e.nom), ['Ana Lopez-Garcia', 'Chloé Martin']);
  assert.equal(parId[r.promotions.objet2].liste[0].id, r.eleves.ana);
  assert.deepEqual(
    parId[r.promotions.espace1].liste.map((e) => [e.nom, e.id === r.eleves.bruno]),
    [['Dylan Moreau', false], ['Emma Roussel', false], ['Bruno Petit', true]],
  );
  assert.equal(parId[r.promotions.espace1].eleves, 'Dylan Moreau\nEmma Roussel\nBruno Petit');
}
