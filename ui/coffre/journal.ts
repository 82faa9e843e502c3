// The change journal ("zelmo.modifications"): which saved evaluation changed last, when and by
// whom; an evaluation changed when the canonical text of its model changed.
import { jsonCanonique } from '../socle/json-canonique';
import { estObjet, lireJson } from '../socle/json-sur';

export interface EntreeJournal {
  le: string;
  par: string;
}
export type Journal = Map<string, EntreeJournal>;

/** Members of a saved sheet that belong to its students, not to its model. */
const MEMBRES_PAR_ELEVE = ['res', 'eleves', 'eleveIds', 'eleveId', 'restit', 'suivi', 'date', 'promoId', 'refV'];

/** A sheet without its per-student members; its `id` is written again, last. */
export function modeleEvaluation(fiche: Record<string, unknown>): Record<string, unknown> {
  const copie: Record<string, unknown> = { ...fiche };
  for (const m of MEMBRES_PAR_ELEVE) delete copie[m];
  delete copie['id'];
  copie['id'] = fiche['id'];
  return copie;
}

export function lireJournal(texte: string | null | undefined): Journal {
  const journal: Journal = new Map();
  const valeur = lireJson(texte);
  if (!estObjet(valeur)) return journal;
  for (const [id, v] of Object.entries(valeur)) {
    if (typeof v === 'string') journal.set(id, { le: v, par: '' });
    else if (v !== null && typeof v === 'object' && typeof (v as { le?: unknown }).le === 'string') {
      const par = (v as { par?: unknown }).par;
      journal.set(id, { le: (v as { le: string }).le, par: typeof par === 'string' ? par : '' });
    }
  }
  return journal;
}

/** The journal's stored text: members in the order given, each value with `le` then `par`. */
export function ecrireJournal(journal: Journal): string {
  // Written member by member: a plain object would put number-like ids ("42") before the others.
  const membres: string[] = [];
  for (const [id, e] of journal) membres.push(JSON.stringify(id) + ':' + JSON.stringify({ le: e.le, par: e.par }));
  return '{' + membres.join(',') + '}';
}

function evaluations(texte: string | null | undefined): Record<string, unknown>[] {
  const valeur = lireJson(texte);
  if (!Array.isArray(valeur)) return [];
  return valeur.filter(
    (f): f is Record<string, unknown> =>
      f !== null && typeof f === 'object' && !Array.isArray(f) && typeof f.id === 'string' && f.id !== '',
  );
}

/**
 * The new journal after "dnmade.fiches" went from `avant` to `apres`, or null when nothing to
 * record changed. Unchanged texts are not parsed at all.
 */
export function journaliserModifications(
  avant: string | null | undefined,
  apres: string | null | undefined,
  journal: Journal,
  instant: string,
  nom: string,
): Journal | null {
  if ((avant ?? null) === (apres ?? null)) return null;
  const precedentes = new Map<string, string>();
  for (const f of evaluations(avant))
    if (!precedentes.has(f.id as string)) precedentes.set(f.id as string, jsonCanonique(modeleEvaluation(f)));
  const nouveau: Journal = new Map();
  let change = false;
  for (const f of evaluations(apres)) {
    const id = f.id as string;
    if (nouveau.has(id)) continue;
    const avantModele = precedentes.get(id);
    if (avantModele !== undefined && avantModele === jsonCanonique(modeleEvaluation(f))) {
      const e = journal.get(id);
      if (e) nouveau.set(id, e);
    } else {
      nouveau.set(id, { le: instant, par: nom });
      change = true;
    }
  }
  const retire = [...journal.keys()].some((id) => !nouveau.has(id));
  return change || retire ? nouveau : null;
}
