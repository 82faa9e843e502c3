// The school's identity of "Mon établissement › Établissement" (name, UAI code, town, académie),
// printed at the head of the exported documents: created empty the first time it is shown, each
// field stored as typed.
import { persistData } from './espace';
import type { Donnees, Espace } from './types';
import { estObjet } from './valeurs';

export type Etab = NonNullable<Donnees['etab']>;

/** The identity, created empty (and stored) when the record has none yet. */
export function etabDe(E: Espace): Etab {
  const d = E.DATA;
  if (!estObjet(d.etab)) {
    d.etab = { nom: '', uai: '', ville: '', academie: '' };
    persistData(E);
  }
  return d.etab!;
}

/** A field as typed, stored at each keystroke. */
export function saisirEtab(E: Espace, cle: keyof Etab, valeur: string): void {
  etabDe(E)[cle] = valeur;
  persistData(E);
}
