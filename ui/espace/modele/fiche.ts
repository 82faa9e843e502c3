// The evaluation sheet as a record: a fresh sheet (`vierge`), the EC codes of its items
// (`itemEcs`), the grouping invariant (`cleanOps`), and the migrations of older sheets (`migF`
// on every sheet opened, `migrerBrouillon` for the draft at load).
import { isoToday } from './calendrier';
import { DEF_PRESET_GET, estEchelle, niveauxEchelle, type Echelles } from './echelles';
import { uid } from './identifiants';
import type { Fiche, Item, Referentiel, RefComp } from './types';
import { estObjet, objets, texte, textes, vide, type Brut } from './valeurs';

/** A fresh sheet on the default scale; `prof` is the "C'est moi" teacher's name when set. */
export function vierge(ech: Echelles, options: { semestre?: string; prof?: string } = {}): Fiche {
  const preset = DEF_PRESET_GET(ech);
  const profs = options.prof ? [options.prof] : [];
  return {
    id: uid(),
    titre: '',
    consignes: '',
    livrables: [],
    classes: [],
    classe: '',
    promoId: '',
    semestre: options.semestre || 'S1',
    date: isoToday(),
    profs,
    prof: profs.join(', '),
    ues: [],
    ecCodes: [],
    compCode: '',
    items: [],
    ops: [],
    preset,
    niveaux: niveauxEchelle(ech, preset),
    opts: { crit: true, obs: true, coef: preset === 'note' },
    eleves: '',
    eleveIds: [],
    res: {},
  };
}

/** The EC codes of a competency in a semester; those among `ecCodes` when any of them is. */
export function itemEcs(comp: RefComp | undefined, sem: string, ecCodes: readonly string[]): string[] {
  const tous: string[] = [];
  for (const e of comp?.ecs ?? []) if (e.sem === sem && !tous.includes(e.ec)) tous.push(e.ec);
  const retenus = tous.filter((c) => ecCodes.includes(c));
  return retenus.length ? retenus : tous;
}

/** Recomputes every item's `ecs` for the sheet's semester. */
export function recalculerEcs(f: Fiche, ref: Referentiel): void {
  const parCode = new Map<string, RefComp>();
  for (const c of ref.competences) if (!parCode.has(c.code)) parCode.set(c.code, c);
  const ecCodes = textes(f.ecCodes);
  for (const it of f.items) it.ecs = itemEcs(parCode.get(it.code), f.semestre, ecCodes);
}

/**
 * A grouping keeps at least two items. One left alone is dissolved: its item takes the union of
 * the deliverables and, when blank, the grouping's formulation. An item naming no grouping is single.
 */
export function cleanOps(f: Fiche): void {
  const ops = new Map(f.ops.map((o) => [o.id, o] as const));
  const membres = new Map<string, Item[]>();
  for (const it of f.items) {
    if (vide(it.op)) continue;
    if (!ops.has(it.op)) {
      it.op = '';
      continue;
    }
    membres.set(it.op, [...(membres.get(it.op) ?? []), it]);
  }
  f.ops = f.ops.filter((o) => {
    const m = membres.get(o.id) ?? [];
    if (m.length >= 2) return true;
    const seul = m[0];
    if (seul) {
      for (const l of textes(o.livrables)) if (!seul.livrables.includes(l)) seul.livrables.push(l);
      if (vide(seul.libelle)) seul.libelle = texte(o.libelle);
      seul.op = '';
    }
    return false;
  });
}

/** After a framework edit: items whose competency left REF go, groupings are restored, EC codes recomputed. */
export function ajusterAuReferentiel(f: Fiche, ref: Referentiel): void {
  const codes = new Set(ref.competences.map((c) => c.code));
  f.items = f.items.filter((it) => codes.has(it.code));
  cleanOps(f);
  recalculerEcs(f, ref);
}

/** Brings a stored sheet of any earlier shape to the current one (shape only: no framework, no scale). */
export function migF(brut: Brut): Fiche {
  const f = brut;
  if (!Array.isArray(f.ues)) f.ues = !vide(f.ue) ? [f.ue] : [];
  delete f.ue;
  if (!Array.isArray(f.classes)) {
    const c = texte(f.classe).trim();
    f.classes = c ? [c] : [];
  }
  f.classe = textes(f.classes).join(', ');
  if (!estObjet(f.res)) f.res = {};
  if (f.promoId == null) f.promoId = '';
  if (f.compCode == null) f.compCode = '';
  f.ops = objets(f.ops);
  if (!Array.isArray(f.livrables)) f.livrables = !vide(f.support) ? [f.support] : [];
  delete f.support;
  for (const g of f.ops) {
    if (!Array.isArray(g.livrables)) g.livrables = [];
    if (vide(g.libelle) && !vide(g.critere)) g.libelle = g.critere;
    if (g.libelle == null) g.libelle = '';
    delete g.critere;
  }
  f.items = objets(f.items);
  for (const it of f.items) {
    if (it.op === undefined) it.op = '';
    if (it.libelle === undefined) it.libelle = '';
    if (vide(it.libelle) && !vide(it.critere)) {
      it.libelle = it.critere;
      delete it.critere;
    }
    if (!Array.isArray(it.livrables)) it.livrables = [...f.livrables];
    if (!Array.isArray(it.ecs)) it.ecs = [];
  }
  if (!Array.isArray(f.ecCodes)) f.ecCodes = !vide(f.ecCode) ? [f.ecCode] : [];
  delete f.ecCode;
  delete f.ec;
  return f as Fiche;
}

/** The draft at load: `migF`, a known scale, and (given REF) its items' EC codes for its semester. */
export function migrerBrouillon(brut: Brut, ech: Echelles, ref?: Referentiel): Fiche {
  const f = migF(brut);
  if (!estEchelle(f.preset) || !Array.isArray(f.niveaux)) {
    f.preset = DEF_PRESET_GET(ech);
    f.niveaux = niveauxEchelle(ech, f.preset);
  }
  if (ref) recalculerEcs(f, ref);
  return f;
}
