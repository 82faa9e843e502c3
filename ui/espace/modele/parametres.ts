// The rules of the tab "Paramètres": module switches, scale settings and vocabulary stored at once,
// and the sheets that still use a scale. The scale settings' own rules are in echelles.ts.
import { basculerEchelle, choisirDefaut, saisirLibre } from './echelles';
import { saveEch } from './espace';
import { changerModule, remettreModules } from './modules';
import { CLES } from './stockage';
import type { Espace, Prefs } from './types';
import { texte } from './valeurs';

/** The names offered for the formulation field of each line; any other text is allowed. */
export const CRIT_PRESETS = [
  'Critère observable',
  'Critère opérationnel',
  'Compétence opérationnelle',
  'Attendu',
  'Indicateur de réussite',
] as const;

export function saveMod(E: Espace): void {
  E.LS.set(CLES.modules, E.MOD);
}

export function savePrefs(E: Espace): void {
  E.LS.set(CLES.prefs, E.PREFS);
}

/** A scale switched on or off: stored when it changed (the default one stays on). */
export function changerEchelleActive(E: Espace, cle: string): boolean {
  const fait = basculerEchelle(E.ECH, cle);
  if (fait) saveEch(E);
  return fait;
}

/** A scale made the default: stored; the report, or null when it is not active. */
export function choisirEchelleParDefaut(E: Espace, cle: string): string | null {
  const rapport = choisirDefaut(E.ECH, cle);
  if (rapport) saveEch(E);
  return rapport;
}

/** The custom scale's labels committed: stored when they name at least one level. */
export function saisirNiveauxLibres(E: Espace, saisie: string): boolean {
  const fait = saisirLibre(E.ECH, saisie);
  if (fait) saveEch(E);
  return fait;
}

/** A module switched from the settings: applied, stored; the report, or null when nothing changed. */
export function basculerModule(E: Espace, cle: string, actif: boolean): string | null {
  const rapport = changerModule(E.MOD, cle, actif);
  if (rapport) saveMod(E);
  return rapport;
}

/** "Valeurs par défaut" of the modules: restored, stored, reported. */
export function modulesParDefautEspace(E: Espace): string {
  remettreModules(E.MOD);
  saveMod(E);
  return 'Modules remis par défaut.';
}

/**
 * What the vocabulary selector shows: a stored text that is one of the choices selects it; any
 * other text (blank included) selects "Autre…" and fills "Nom personnalisé". `autreChoisi` keeps
 * "Autre…" while its field is being typed in, even when the text typed reads like a choice.
 */
export function vocabulaire(prefs: Prefs, autreChoisi: boolean): { choix: string | null; perso: string } {
  const stocke = texte(prefs.critLabel);
  const choix = CRIT_PRESETS.find((p) => p === stocke.trim());
  return !autreChoisi && choix ? { choix, perso: '' } : { choix: null, perso: stocke };
}

/** The selector changed: a choice is stored as is; "Autre…" (null) starts from a blank name. */
export function choisirVocabulaire(E: Espace, choix: string | null): void {
  E.PREFS.critLabel = choix !== null && (CRIT_PRESETS as readonly string[]).includes(choix) ? choix : '';
  savePrefs(E);
}

/** Every keystroke of "Nom personnalisé" is stored as typed (the label in use is trimmed). */
export function saisirVocabulaire(E: Espace, saisie: string): void {
  E.PREFS.critLabel = saisie;
  savePrefs(E);
}

/**
 * How many evaluations use a scale: the saved ones, and the one being edited when it is begun (a
 * title or a line) and not saved yet.
 */
export function usagesEchelle(E: Espace, cle: string): number {
  const ids = new Set<string>();
  let n = 0;
  const commence = texte(E.F.titre).trim() !== '' || (Array.isArray(E.F.items) && E.F.items.length > 0);
  for (const f of commence ? [...E.fiches, E.F] : E.fiches) {
    if (!f || f.preset !== cle) continue;
    const id = texte(f.id);
    if (id && ids.has(id)) continue;
    if (id) ids.add(id);
    n++;
  }
  return n;
}
