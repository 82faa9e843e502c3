// Bringing any stored or built workspace record to the current shape (`migrateData`): diplomas
// from the older single label, the older flat record split into dictionary and per-mention
// associations (`migrateDico`), the older subject level removed (`migrateSansMatieres`), one EC
// per year merged into one EC with a code per year (`migrateCodesAnnee`), year codes "DN1"…
// cleared once. Older shapes are repaired, never rejected: missing parts are created empty and
// unknown references dropped. Every step is idempotent or guarded by a marker (`ecv2`, `nvv2`).
import { anneeOf, SEMS, trierSems } from './calendrier';
import { diplomeDe } from './etablissement';
import { newId } from './identifiants';
import type { Donnees, Kind } from './types';
import { estObjet, normaliser, objets, texte, textes, vide, type Brut } from './valeurs';
import { COULEUR_EC, DICO_F, INITIALE, KINDS, materialize, refOf, TEINTE_BLOC } from './vue';

export function migrateData(brut: unknown): Donnees {
  const d: Brut = estObjet(brut) ? brut : {};

  // 1. Diplomas: from the older single label "DN MADE mention Objet" when there are none.
  d.diplomes = objets(d.diplomes).map((x) => {
    if (vide(x.id)) x.id = newId('d');
    for (const f of ['nom', 'mention', 'code']) if (x[f] == null) x[f] = '';
    return x;
  });
  if (d.diplomes.length === 0) {
    const libelle = texte(d.diplome);
    const m = /^(.*?)\bmention\b(.*)$/i.exec(libelle);
    d.diplomes = [{
      id: 'd0',
      nom: (m ? m[1]! : libelle).trim() || 'Diplôme',
      mention: m ? m[2]!.trim() : '',
      code: '',
    }];
  }

  // 2. The active mention is always one of the diplomas.
  if (!diplomeDe(d as Donnees, d.activeDiplome)) d.activeDiplome = d.diplomes[0].id;

  // 3. Older flat record: four top-level arrays owned by diplomas through `diplomeId`.
  if (!estObjet(d.dico) || !estObjet(d.refs)) {
    for (const k of KINDS) if (!Array.isArray(d[k])) d[k] = [];
    for (const u of objets(d.ues)) {
      if (vide(u.diplomeId)) u.diplomeId = d.activeDiplome;
      if (!Array.isArray(u.sems)) u.sems = [...SEMS];
      if (u.code === undefined) u.code = '';
      if (u.ects === undefined) u.ects = '';
    }
    for (const e of objets(d.ecs)) {
      if (e.nom === undefined) e.nom = '';
      if (e.ects === undefined) e.ects = '';
      if (!Array.isArray(e.sems)) e.sems = [];
    }
    for (const x of [...objets(d.blocs), ...objets(d.competences)]) {
      if (vide(x.diplomeId)) x.diplomeId = d.activeDiplome;
    }
    migrateDico(d);
    d.ecv2 = true;
  }

  // 4, 5. Older intermediate shapes of the dictionary.
  migrateSansMatieres(d);
  migrateCodesAnnee(d);

  // 6. Year identifiers now follow the diploma code: the old fixed "DN1"… are cleared once.
  if (!Array.isArray(d.niveaux)) d.niveaux = [];
  d.niveaux = objets(d.niveaux);
  if (!d.nvv2) {
    for (const n of d.niveaux) if (/^DN\s*\d$/i.test(texte(n.code).trim())) n.code = '';
    d.nvv2 = true;
  }

  // 7. Every kind of the dictionary and one framework per diploma.
  if (!estObjet(d.dico)) d.dico = {};
  for (const k of KINDS) d.dico[k] = objets(d.dico[k]);
  if (!estObjet(d.refs)) d.refs = {};
  for (const dip of d.diplomes) refOf(d as Donnees, dip.id);

  // 8. Deliverables as records; teachers as a list.
  d.livrables = (Array.isArray(d.livrables) ? d.livrables : [])
    .map((l: unknown) => (typeof l === 'string' ? { nom: l, type: '' } : l))
    .filter(estObjet);
  if (!Array.isArray(d.enseignants)) d.enseignants = [];
  if (vide(d.blocTint)) d.blocTint = TEINTE_BLOC;

  // 9. The older label is now carried by the diplomas.
  delete d.diplome;
  delete d.source;
  return materialize(d as Donnees);
}

type Cles = Record<Kind, Map<string, Brut>>;

/** Splits the flat arrays into dictionary entries (de-duplicated) and per-mention associations. */
export function migrateDico(d: Brut): void {
  const actif: string = d.activeDiplome;
  const connus = new Set<string>(objets(d.diplomes).map((x) => x.id));
  const proprietaire = (el: Brut | undefined): string =>
    el && connus.has(el.diplomeId) ? el.diplomeId : actif;

  const dico: Brut = { ues: [], ecs: [], blocs: [], competences: [] };
  const cles: Cles = { ues: new Map(), ecs: new Map(), blocs: new Map(), competences: new Map() };
  const ids: Record<Kind, Set<string>> = { ues: new Set(), ecs: new Set(), blocs: new Set(), competences: new Set() };
  /**
   * Old id → id of its dictionary entry, per kind: under "owner|id" (two flat diplomas may both
   * number their elements from 1) and under the bare id; the first mapping wins in each.
   */
  const versDico: Record<Kind, Map<string, string>> = { ues: new Map(), ecs: new Map(), blocs: new Map(), competences: new Map() };
  const mapper = (kind: Kind, ancien: string, dip: string | undefined, id: string): void => {
    if (dip !== undefined && !versDico[kind].has(`${dip}|${ancien}`)) versDico[kind].set(`${dip}|${ancien}`, id);
    if (!versDico[kind].has(ancien)) versDico[kind].set(ancien, id);
  };
  /** The dictionary id of an old id, looked up in its owner's elements first. */
  const versDicoDe = (kind: Kind, ancien: string, dip: string): string | undefined =>
    versDico[kind].get(`${dip}|${ancien}`) ?? versDico[kind].get(ancien);

  const entree = (kind: Kind, el: Brut, cle: string, dip?: string): Brut => {
    let e = cles[kind].get(cle);
    if (!e) {
      // An id already taken by another entry (two flat diplomas numbered alike) gets a new one.
      const id = vide(el.id) || ids[kind].has(texte(el.id)) ? newId(INITIALE[kind]) : texte(el.id);
      e = { id };
      for (const f of DICO_F[kind]) e[f] = texte(el[f]);
      dico[kind].push(e);
      cles[kind].set(cle, e);
      ids[kind].add(id);
    }
    if (!vide(el.id)) mapper(kind, texte(el.id), dip, e.id);
    return e;
  };
  const cleUe = (u: Brut) => `${normaliser(u.nom)}|${normaliser(u.code)}`;
  const cleBloc = (b: Brut) => `${normaliser(b.num)}|${normaliser(b.nom)}`;
  const cleComp = (c: Brut) => `${normaliser(c.code)}|${normaliser(c.libelle)}`;

  // A record that kept one of its two layers keeps its entries: the flat ones merge into them.
  if (estObjet(d.dico)) {
    const cle: Record<Kind, (x: Brut) => string> = {
      ues: cleUe, ecs: (e) => `${normaliser(e.nom)}|`, blocs: cleBloc, competences: cleComp,
    };
    for (const k of KINDS) for (const e of objets(d.dico[k])) entree(k, e, cle[k](e));
  }
  const refs: Record<string, Brut> = estObjet(d.refs) ? d.refs : {};
  const ref = (dipId: string): Brut => refOf({ refs } as unknown as Donnees, dipId);

  /** The element of that old id, among those of diploma `dip` first, else the first of that id. */
  const parId = (liste: Brut[], proprio: (x: Brut) => string) => {
    const index = new Map<string, Brut[]>();
    for (const x of liste) {
      const id = texte(x.id);
      index.set(id, [...(index.get(id) ?? []), x]);
    }
    return (id: unknown, dip: string | undefined): Brut | undefined => {
      const tous = index.get(texte(id));
      return (dip !== undefined ? tous?.find((x) => proprio(x) === dip) : undefined) ?? tous?.[0];
    };
  };
  const propre = (el: Brut): string | undefined => (connus.has(el.diplomeId) ? el.diplomeId : undefined);

  const ueDe = parId(objets(d.ues), proprietaire);
  for (const u of objets(d.ues)) {
    const e = entree('ues', u, cleUe(u), proprietaire(u));
    ref(proprietaire(u)).ues.push({ id: e.id, sems: Array.isArray(u.sems) ? trierSems(u.sems) : [...SEMS] });
  }

  // Years of the competency links that carry semesters, per old EC id and owner: the year of a
  // single EC code when the EC itself has no semester.
  const anneesLiens = new Map<string, Set<string>>();
  for (const c of objets(d.competences)) {
    for (const l of Array.isArray(c.ecs) ? objets(c.ecs) : []) {
      for (const s of textes(l.sems)) {
        for (const cle of [`${proprietaire(c)}|${texte(l.id)}`, texte(l.id)]) {
          if (!anneesLiens.has(cle)) anneesLiens.set(cle, new Set());
          anneesLiens.get(cle)!.add(String(anneeOf(s)));
        }
      }
    }
  }

  // ECs, possibly through an older subject level (`matiereId` into `d.matieres`).
  const matiereDe = parId(objets(d.matieres), (m) => propre(m) ?? proprietaire(ueDe(m.ueId, undefined)));
  const assocEcs = new Map<string, Map<string, Brut>>();
  const proprietaireEc = new Map<Brut, string>();
  for (const ec of objets(d.ecs)) {
    // An EC's subject and UE are looked for among its own diploma's elements first.
    const sien = propre(ec);
    const m = ec.matiereId != null ? matiereDe(ec.matiereId, sien) : undefined;
    const ueSource = !vide(ec.ueId) ? texte(ec.ueId) : texte(m?.ueId);
    const nom = !vide(ec.nom) ? ec.nom : !vide(m?.nom) ? m!.nom : texte(ec.code);
    const couleur = !vide(ec.couleur) ? ec.couleur : !vide(m?.couleur) ? m!.couleur : COULEUR_EC;
    const ueMatiere = m ? ueDe(m.ueId, sien ?? propre(m)) : undefined;
    const ueEc = vide(ec.ueId) ? undefined : ueDe(ec.ueId, sien);
    const dipId = ueMatiere ? proprietaire(ueMatiere) : ueEc ? proprietaire(ueEc) : proprietaire(ec);
    proprietaireEc.set(ec, dipId);
    const e = entree('ecs', { id: ec.id, nom, couleur }, `${normaliser(nom)}|${ueSource}`, dipId);
    const ueId = versDicoDe('ues', ueSource, dipId) ?? '';

    let parId = assocEcs.get(dipId);
    if (!parId) assocEcs.set(dipId, (parId = new Map()));
    let a = parId.get(e.id);
    if (!a) {
      a = { id: e.id, ueId, sems: [], ects: ec.ects ?? '', codes: {} };
      parId.set(e.id, a);
      ref(dipId).ecs.push(a);
    } else {
      if (vide(a.ueId)) a.ueId = ueId;
      if (vide(a.ects)) a.ects = ec.ects ?? '';
    }
    const codes: Brut = estObjet(ec.codes) ? ec.codes : {};
    for (const s of textes(ec.sems)) {
      if (!a.sems.includes(s)) a.sems.push(s);
      const annee = String(anneeOf(s));
      const code = !vide(ec.code) ? texte(ec.code).trim() : texte(codes[annee]).trim();
      if (code && !a.codes[annee]) a.codes[annee] = code;
    }
    if (textes(ec.sems).length === 0 && !vide(ec.code)) {
      const annees = anneesLiens.get(`${dipId}|${texte(ec.id)}`) ?? anneesLiens.get(texte(ec.id));
      garderCodeSansSemestre(a.codes, texte(ec.code).trim(), annees);
    }
    // Codes of years in which the EC has no semester yet are kept too, rather than lost.
    for (const [annee, code] of Object.entries(codes)) {
      if (!vide(code) && !a.codes[annee]) a.codes[annee] = texte(code).trim();
    }
    a.sems = trierSems(a.sems);
  }

  for (const b of objets(d.blocs)) {
    const e = entree('blocs', b, cleBloc(b), proprietaire(b));
    ref(proprietaire(b)).blocs.push({ id: e.id });
  }

  const ancienEcDe = parId(objets(d.ecs), (ec) => proprietaireEc.get(ec) ?? proprietaire(ec));
  for (const c of objets(d.competences)) {
    const dip = proprietaire(c);
    const e = entree('competences', c, cleComp(c), dip);
    const liens: Brut[] = Array.isArray(c.ecs)
      ? c.ecs.map((l: unknown) => (estObjet(l) ? l : { id: l }))
      : textes(c.ecIds).map((id) => ({ id }));
    const parEc = new Map<string, string[]>();
    for (const l of liens) {
      const id = versDicoDe('ecs', texte(l.id), dip);
      if (!id) continue;
      const sems = textes(l.sems).length ? textes(l.sems) : textes(ancienEcDe(l.id, dip)?.sems);
      parEc.set(id, [...(parEc.get(id) ?? []), ...sems]);
    }
    ref(dip).competences.push({
      id: e.id,
      bloc: c.bloc == null ? '' : String(c.bloc),
      ecs: [...parEc].map(([id, sems]) => ({ id, sems: trierSems(sems) })),
    });
  }

  for (const r of Object.values(refs)) {
    if (!estObjet(r)) continue;
    for (const k of KINDS) {
      const vus = new Set<string>();
      r[k] = objets(r[k]).filter((a) => !vus.has(a.id) && vus.add(a.id));
    }
  }
  // Associations kept from a record that had frameworks but no dictionary: each linked element gets
  // an entry (nameless, to be named again) rather than vanishing from the view.
  for (const r of Object.values(refs)) {
    if (!estObjet(r)) continue;
    for (const k of KINDS) {
      for (const a of objets(r[k])) {
        if (vide(a.id) || ids[k].has(texte(a.id))) continue;
        const e: Brut = { id: texte(a.id) };
        for (const f of DICO_F[k]) e[f] = '';
        if (k === 'ecs') e.couleur = COULEUR_EC;
        dico[k].push(e);
        ids[k].add(e.id);
      }
    }
  }
  d.dico = dico;
  d.refs = refs;
  // The subject level is consumed: its UE, name and colour now live on the ECs.
  delete d.matieres;
}

/**
 * Keeps the single code of an EC that has no semester: under the years of the competency links
 * that use it, else under year 1; never over a code already there.
 */
function garderCodeSansSemestre(codes: Brut, code: string, annees: Iterable<string> | undefined): void {
  if (!code) return;
  const liste = [...(annees ?? [])].sort();
  for (const annee of liste.length ? liste : ['1']) if (vide(codes[annee])) codes[annee] = code;
}

/** Removes the older subject level of the dictionary shape: ECs take the UE of their subject. */
export function migrateSansMatieres(d: Brut): void {
  if (!estObjet(d.dico) || d.dico.matieres === undefined) return;
  const matieresDico = new Map<string, Brut>(objets(d.dico.matieres).map((m) => [texte(m.id), m]));
  const ecsDico = new Map<string, Brut>(objets(d.dico.ecs).map((e) => [texte(e.id), e]));
  for (const r of Object.values(estObjet(d.refs) ? d.refs : {})) {
    if (!estObjet(r)) continue;
    const matieres = new Map<string, Brut>(objets(r.matieres).map((m) => [texte(m.id), m]));
    for (const a of objets(r.ecs)) {
      if (a.matiereId !== undefined) {
        const m = matieres.get(texte(a.matiereId));
        // Without a subject association, a UE the EC already carries is kept.
        a.ueId = !vide(m?.ueId) ? m!.ueId : texte(a.ueId);
        const e = ecsDico.get(texte(a.id));
        const md = matieresDico.get(texte(a.matiereId));
        if (e && md) {
          if (vide(e.nom)) e.nom = texte(md.nom);
          if (vide(e.couleur)) e.couleur = texte(md.couleur);
        }
        delete a.matiereId;
      } else if (a.ueId == null) {
        a.ueId = '';
      }
    }
    delete r.matieres;
  }
  delete d.dico.matieres;
  delete d.matieres;
  for (const e of objets(d.dico.ecs)) if (vide(e.couleur)) e.couleur = COULEUR_EC;
}

/** Merges the ECs that used to be separate per year into one EC carrying a code per year. */
export function migrateCodesAnnee(d: Brut): void {
  if (d.ecv2) return;
  const ecsDico = new Map<string, Brut>(objets(d.dico?.ecs).map((e) => [texte(e.id), e]));
  const refs = Object.values(estObjet(d.refs) ? d.refs : {}).filter(estObjet);
  const cleDe = (a: Brut): string => {
    const e = ecsDico.get(texte(a.id));
    return `${normaliser(e?.nom) || normaliser(e?.code) || texte(a.id)}|${texte(a.ueId)}`;
  };
  const gardes = new Map<string, Brut>();
  const referencees = new Set<string>();
  for (const r of refs) {
    for (const a of objets(r.ecs)) {
      referencees.add(texte(a.id));
      const cle = cleDe(a);
      if (gardes.has(cle)) continue;
      const e = ecsDico.get(texte(a.id));
      gardes.set(cle, {
        id: a.id,
        nom: !vide(e?.nom) ? e!.nom : texte(e?.code),
        couleur: vide(e?.couleur) ? COULEUR_EC : e!.couleur,
      });
    }
  }
  if (gardes.size === 0) {
    d.ecv2 = true;
    return;
  }

  for (const r of refs) {
    const fusions = new Map<string, Brut>();
    /** Associations without semesters: their single code goes where their links' years say. */
    const sansSemestre: [Brut, string, string][] = [];
    const versGarde = new Map<string, string>();
    const semsAnciens = new Map<string, string[]>();
    for (const a of objets(r.ecs)) {
      const cle = cleDe(a);
      const garde = gardes.get(cle)!;
      if (!versGarde.has(texte(a.id))) {
        versGarde.set(texte(a.id), garde.id);
        semsAnciens.set(texte(a.id), textes(a.sems));
      }
      let m = fusions.get(cle);
      if (!m) fusions.set(cle, (m = { id: garde.id, ueId: '', sems: [], ects: '', codes: {} }));
      if (vide(m.ueId) && !vide(a.ueId)) m.ueId = a.ueId;
      if (vide(m.ects) && !vide(a.ects)) m.ects = a.ects;
      const codeAncien = texte(ecsDico.get(texte(a.id))?.code).trim();
      for (const s of textes(a.sems)) {
        m.sems.push(s);
        const annee = String(anneeOf(s));
        if (codeAncien && !m.codes[annee]) m.codes[annee] = codeAncien;
      }
      if (textes(a.sems).length === 0) sansSemestre.push([m, codeAncien, texte(a.id)]);
      if (estObjet(a.codes)) {
        for (const [annee, code] of Object.entries(a.codes)) {
          if (!vide(code) && !m.codes[annee]) m.codes[annee] = texte(code).trim();
        }
      }
    }
    for (const [m, code, idAncien] of sansSemestre) {
      const annees = new Set<string>();
      for (const c of objets(r.competences))
        for (const l of objets(c.ecs)) if (texte(l.id) === idAncien) for (const s of textes(l.sems)) annees.add(String(anneeOf(s)));
      garderCodeSansSemestre(m.codes, code, annees);
    }
    for (const m of fusions.values()) m.sems = trierSems(m.sems);
    r.ecs = [...fusions.values()];
    const semsFusion = new Map<string, string[]>(r.ecs.map((m: Brut) => [m.id, m.sems]));

    for (const c of objets(r.competences)) {
      const parEc = new Map<string, string[]>();
      const ajouter = (idAncien: string, sems: string[] | undefined) => {
        const id = versGarde.get(idAncien) ?? idAncien;
        const propres = sems?.length ? sems : semsAnciens.get(idAncien);
        const s = propres?.length ? propres : (semsFusion.get(id) ?? []);
        parEc.set(id, [...(parEc.get(id) ?? []), ...s]);
      };
      for (const l of objets(c.ecs)) ajouter(texte(l.id), textes(l.sems));
      for (const id of textes(c.ecIds)) ajouter(id, undefined);
      if (Array.isArray(c.ecs) || Array.isArray(c.ecIds)) {
        c.ecs = [...parEc].map(([id, sems]) => ({ id, sems: trierSems(sems) }));
      }
      delete c.ecIds;
    }
  }

  // The dictionary keeps the merged ECs, and the entries no mention retained (nothing is lost).
  const nouveaux: Brut[] = [];
  const vus = new Set<string>();
  for (const g of gardes.values()) if (!vus.has(texte(g.id)) && vus.add(texte(g.id))) nouveaux.push(g);
  for (const e of ecsDico.values()) {
    const id = texte(e.id);
    if (vus.has(id) || referencees.has(id)) continue;
    vus.add(id);
    nouveaux.push({ id: e.id, nom: !vide(e.nom) ? e.nom : texte(e.code), couleur: vide(e.couleur) ? COULEUR_EC : e.couleur });
  }
  d.dico.ecs = nouveaux;
  d.ecv2 = true;
}
