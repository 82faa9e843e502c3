// An access object over a test's own entries, as the boot hands one to the screens outside the
// workspace. The entries and the replacement are read at each call, so a test may replace them.
import type { Acces } from '../../coffre/acces';
import type { Entrees } from '../../socle/magasin';

export function accesFactice(entrees: () => Entrees, remplacer: () => Acces['remplacerEntrees']): Acces {
  return {
    identite: { id: 'u', nom: 'Moi' },
    renommer: () => true,
    dresserCatalogue: async () => [],
    enregistrerMaintenant: async () => ({ reussi: true }),
    ecrireEntree: (k, v) => {
      entrees()[k] = v;
    },
    lireEntree: (k) => entrees()[k] ?? null,
    lireEntrees: () => ({ ...entrees() }),
    remplacerEntrees: (e) => remplacer()(e),
  };
}
