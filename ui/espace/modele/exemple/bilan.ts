// The report of a loading, as the pane and the empty list announce it.

export interface BilanExemple {
  mentions: number;
  promotions: number;
  evaluations: number;
  elevesActive: boolean;
}

/** The report of a loading: "Exemple chargé : 4 mentions, 16 promotions, 41 évaluations, résultats saisis." */
export function texteExempleCharge(b: BilanExemple): string {
  const ajout = b.elevesActive ? ' · module Élèves activé' : '';
  return `Exemple chargé : ${b.mentions} mentions, ${b.promotions} promotions, ${b.evaluations} évaluations, résultats saisis${ajout}.`;
}
