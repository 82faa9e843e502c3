// The two layers of the framework (dictionary `dico`, per-mention associations `refs`), the
// materialised view of one mention that the editors modify (`materialize` / `absorb`), and the
// projected framework REF that evaluation code reads (`projectRef`).
import { ecCodeAt, ecCodesList } from './codes-ec';
import { anneeOf, SEMS } from './calendrier';
import { anneeCode, diplomeDe, dipLabel } from './etablissement';
import { newId } from './identifiants';
import type {
  Dico, Donnees, Kind, Lien, RefEntree, RefMention, Referentiel, Vue, VueBloc, VueComp, VueEc, VueUe,
} from './types';
import { copie, estObjet, objets, texte, textes, vide, type Brut } from './valeurs';

/** The four kinds, always processed in this order. */
export const KINDS: readonly Kind[] = ['ues', 'ecs', 'blocs', 'competences'];

/** Fields of the dictionary entries. */
export const DICO_F: Readonly<Record<Kind, readonly string[]>> = {
  ues: ['nom', 'code', 'couleur'],
  ecs: ['nom', 'couleur'],
  blocs: ['num', 'nom'],
  competences: ['code', 'libelle'],
};

/** Fields of a mention's associations besides `id`. */
export const REF_F: Readonly<Record<Kind, readonly string[]>> = {
  ues: ['sems'],
  ecs: ['ueId', 'sems', 'ects', 'codes'],
  blocs: [],
  competences: ['bloc', 'ecs'],
};

/** Initial of each kind, the prefix of its new ids. */
export const INITIALE: Readonly<Record<Kind, string>> = { ues: 'u', ecs: 'e', blocs: 'b', competences: 'c' };

export const KIND_LBL: Readonly<Record<Kind, string>> = {
  ues: "Unités d'enseignement",
  ecs: 'Enseignements constitutifs',
  blocs: 'Blocs',
  competences: 'Compétences',
};

export const COULEUR_EC = '#9aa2ae';
export const TEINTE_BLOC = '#D1F1DA';
const VUE_CHAMPS = [...KINDS, '_viewOf'] as const;

/** Copy rule for association fields: arrays element by element (objects shallow, with their own `sems`), objects shallow. */
export function cloneV<T>(v: T): T {
  if (Array.isArray(v)) {
    return v.map((e: unknown) => {
      if (!estObjet(e)) return e;
      const c: Brut = { ...e };
      if (Array.isArray(e.sems)) c.sems = [...e.sems];
      return c;
    }) as T;
  }
  if (estObjet(v)) return { ...v } as T;
  return v;
}

export function refVide(): RefMention {
  return { ues: [], ecs: [], blocs: [], competences: [] };
}

/** The mention's framework, created empty when missing. */
export function refOf(d: Donnees, diplomeId: string): RefMention {
  if (!estObjet(d.refs)) d.refs = {};
  let ref = d.refs[diplomeId];
  if (!estObjet(ref)) ref = d.refs[diplomeId] = refVide();
  for (const k of KINDS) if (!Array.isArray(ref[k])) ref[k] = [];
  return ref;
}

/** The mention's framework as stored, without creating anything. */
export function lireRef(d: Donnees, diplomeId: string): Partial<RefMention> | undefined {
  const ref = estObjet(d.refs) ? d.refs[diplomeId] : undefined;
  return estObjet(ref) ? ref : undefined;
}

function index(dico: Dico, kind: Kind): Map<string, Brut> {
  const m = new Map<string, Brut>();
  for (const e of objets(dico?.[kind])) if (!m.has(e.id)) m.set(e.id, e);
  return m;
}

/** The view of one mention: every association whose dictionary entry exists, joined with it. */
export function construireVue(dico: Dico, ref: Partial<RefMention> | undefined, diplomeId: string): Vue {
  const vue: Vue = { ues: [], ecs: [], blocs: [], competences: [] };
  const du = index(dico, 'ues');
  for (const a of objets(ref?.ues)) {
    const e = du.get(a.id);
    if (!e) continue;
    vue.ues.push({
      id: a.id, nom: texte(e.nom), code: texte(e.code), couleur: texte(e.couleur),
      sems: Array.isArray(a.sems) ? cloneV(a.sems) : [...SEMS],
      diplomeId,
    } satisfies VueUe);
  }
  const de = index(dico, 'ecs');
  for (const a of objets(ref?.ecs)) {
    const e = de.get(a.id);
    if (!e) continue;
    vue.ecs.push({
      id: a.id, nom: texte(e.nom), couleur: vide(e.couleur) ? COULEUR_EC : texte(e.couleur),
      ueId: a.ueId ?? '',
      sems: Array.isArray(a.sems) ? cloneV(a.sems) : [],
      ects: a.ects ?? '',
      codes: estObjet(a.codes) ? cloneV(a.codes) : {},
    } satisfies VueEc);
  }
  const db = index(dico, 'blocs');
  for (const a of objets(ref?.blocs)) {
    const e = db.get(a.id);
    if (!e) continue;
    vue.blocs.push({ id: a.id, num: texte(e.num), nom: texte(e.nom), diplomeId } satisfies VueBloc);
  }
  const dc = index(dico, 'competences');
  for (const a of objets(ref?.competences)) {
    const e = dc.get(a.id);
    if (!e) continue;
    const liens: Lien[] = objets(a.ecs)
      .filter((l) => !vide(l.id))
      .map((l) => ({ id: l.id, sems: Array.isArray(l.sems) ? [...l.sems] : [] }));
    vue.competences.push({
      id: a.id, code: texte(e.code), libelle: texte(e.libelle),
      bloc: a.bloc ?? '', ecs: liens,
      diplomeId, ecIds: liens.map((l) => l.id),
    } satisfies VueComp);
  }
  return vue;
}

/** Builds the view of the active mention into the record (arrays `ues`, `ecs`, `blocs`, `competences`, and `_viewOf`). */
export function materialize(d: Donnees): Donnees {
  const a = d.activeDiplome;
  Object.assign(d, construireVue(d.dico, lireRef(d, a), a));
  d._viewOf = a;
  return d;
}

/** Writes the view back into the dictionary and the framework of the mention `_viewOf`. */
export function absorb(d: Donnees): Donnees {
  const a = d._viewOf;
  if (!a || !diplomeDe(d, a)) return d;
  const ref = refOf(d, a);
  for (const kind of KINDS) {
    const vue = d[kind];
    if (!Array.isArray(vue)) continue;
    if (!Array.isArray(d.dico[kind])) d.dico[kind] = [];
    const entrees = d.dico[kind] as Brut[];
    const idx = index(d.dico, kind);
    ref[kind] = (vue as unknown[]).filter(estObjet).map((item: Brut) => {
      if (vide(item.id)) item.id = newId(INITIALE[kind]);
      let e = idx.get(item.id);
      if (!e) {
        e = { id: item.id };
        entrees.push(e);
        idx.set(item.id, e);
      }
      for (const f of DICO_F[kind]) e[f] = texte(item[f]);
      const assoc: Brut = { id: item.id };
      for (const f of REF_F[kind]) if (item[f] !== undefined) assoc[f] = cloneV(item[f]);
      if (kind === 'competences' && !Array.isArray(item.ecs)) {
        assoc.ecs = textes(item.ecIds).map((id) => ({ id, sems: [] }));
      }
      return assoc;
    }) as never;
  }
  return d;
}

/** The record as stored: without the view arrays and `_viewOf`. */
export function sansVue(d: Donnees): Brut {
  const stocke: Brut = { ...d };
  for (const k of VUE_CHAMPS) delete stocke[k];
  return stocke;
}

/** The projected framework of mention `diplomeId` built from the view `vue`. */
export function projeter(d: Donnees, vue: Vue, diplomeId: string): Referentiel {
  const dip = diplomeDe(d, diplomeId);
  const dn = new Map<number, string>();
  const dnDe = (sem: string) => {
    const a = anneeOf(sem);
    let c = dn.get(a);
    if (c === undefined) dn.set(a, (c = anneeCode(a, d, dip)));
    return c;
  };
  const ref: Referentiel = {
    meta: {
      diplome: dipLabel(dip),
      diplomeNom: texte(dip?.nom),
      mention: texte(dip?.mention),
      blocTint: texte(d.blocTint) || TEINTE_BLOC,
      niveaux: copie(objets(d.niveaux)) as Referentiel['meta']['niveaux'],
    },
    blocs: vue.blocs.map((b) => ({ num: texte(b.num), nom: texte(b.nom) })),
    ues: vue.ues.map((u) => ({ nom: u.nom, couleur: u.couleur, code: u.code, sems: textes(u.sems) })),
    ecs: [],
    competences: [],
  };
  const ues = new Map(vue.ues.map((u) => [u.id, u] as const));
  const ecs = new Map<string, { ec: Referentiel['ecs'][number]; semsEc: Set<string>; semsUe: Set<string> }>();
  for (const e of vue.ecs) {
    const ue = ues.get(e.ueId);
    if (!ue || ecs.has(e.id)) continue;
    const codes = estObjet(e.codes) ? { ...e.codes } : {};
    const sems = textes(e.sems);
    const refEc = {
      id: e.id,
      nom: vide(e.nom) ? ecCodesList(e).join(' · ') : e.nom,
      couleur: vide(e.couleur) ? COULEUR_EC : e.couleur,
      codes,
      ue: vide(ue.nom) ? 'UE non précisée' : ue.nom,
      sems,
    };
    ref.ecs.push(refEc);
    ecs.set(e.id, { ec: refEc, semsEc: new Set(sems), semsUe: new Set(textes(ue.sems)) });
  }
  for (const c of vue.competences) {
    const entrees: RefEntree[] = [];
    for (const lien of objets(c.ecs)) {
      const x = ecs.get(lien.id);
      if (!x) continue;
      const propres = textes(lien.sems);
      for (const sem of propres.length ? propres : x.ec.sems) {
        if (!x.semsEc.has(sem) || !x.semsUe.has(sem)) continue;
        entrees.push({
          ec: ecCodeAt(x.ec, sem) || ecCodesList(x.ec)[0] || x.ec.nom,
          id: x.ec.id, nom: x.ec.nom, couleur: x.ec.couleur, ue: x.ec.ue, sem, dn: dnDe(sem),
        });
      }
    }
    ref.competences.push({ code: c.code, libelle: c.libelle, bloc: texte(c.bloc), ecs: entrees });
  }
  return ref;
}

/** REF of the active mention, from its view (rebuilt from the framework when the view is of another mention). */
export function projectRef(d: Donnees): Referentiel {
  const a = d.activeDiplome;
  const aJour = d._viewOf === a && KINDS.every((k) => Array.isArray(d[k]));
  return projeter(d, aJour ? (d as Vue & Donnees) : construireVue(d.dico, lireRef(d, a), a), a);
}
