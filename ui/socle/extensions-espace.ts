// The registry behind the bridge's extension points (pont-types.ts): made by the boot, filled by the
// additions, read and signalled by the workspace.
import type { ActionAjoutee, Emplacement, EvenementEspace, ExtensionsEspace } from './pont-types';

export function creerExtensions(): ExtensionsEspace {
  const actions = new Map<Emplacement, ActionAjoutee[]>();
  const ecouteurs = new Map<EvenementEspace, Set<() => void>>();
  return {
    actions: (emplacement) => actions.get(emplacement) ?? [],
    ajouterAction(emplacement, action) {
      const liste = actions.get(emplacement) ?? [];
      liste.push(action);
      actions.set(emplacement, liste);
    },
    ecouter(evenement, ecouteur) {
      // A wrapper per call: the same function heard twice is called twice and stopped once each.
      const appel = () => ecouteur();
      const ensemble = ecouteurs.get(evenement) ?? new Set();
      ensemble.add(appel);
      ecouteurs.set(evenement, ensemble);
      return () => {
        ensemble.delete(appel);
      };
    },
    signaler(evenement) {
      // A copy: a listener that stops hearing (the welcome panel going) does not skip the next one.
      for (const ecouteur of [...(ecouteurs.get(evenement) ?? [])]) ecouteur();
    },
  };
}
