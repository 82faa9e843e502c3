// Building a workspace record from a framework in source format (`meta`, `blocs`, `ues`,
// `familles`, `competences`): the empty framework of a fresh installation, the default framework
// of the example, or an older installation's "dnmade.ref". The result has the older flat shape
// that `migrateData` then splits into dictionary and associations.
import { anneeOf, trierSems } from './calendrier';
import { COULEUR_EC, TEINTE_BLOC } from './vue';
import { copie, estObjet, objets, texte, type Brut } from './valeurs';

/** The establishment's default deliverables, in this order. */
export const SUPPORTS_DEF: readonly string[] = [
  'Carnet de projet',
  "Catalogue d'expérimentation",
  'Planches de projet',
  'Maquettes de recherches',
  'Frise chronologique',
  'Fiche de lecture',
  'Devoir réflexif',
  "Carnet d'exposition",
  'Diaporama',
  'Oral de présentation de projet',
];

/** The framework of a fresh installation: nothing but the block tint. */
export function refVideSource(): Brut {
  return {
    meta: { diplome: '', niveaux: [], blocTint: TEINTE_BLOC },
    blocs: [],
    ues: [],
    familles: [],
    competences: [],
  };
}

/** Text clean-up of the source: a hyphen between two capitals goes ("PROFESSIONNALISA-TION"), then trimmed. */
export function nettoyer(t: unknown): string {
  return texte(t).replace(/(?<=[A-ZÀ-Ý])-(?=[A-ZÀ-Ý])/g, '').trim();
}

/** The EC name of a family: its name without a leading "EC ", trimmed. */
function nomEc(famille: unknown): string {
  return texte(famille).replace(/^EC /, '').trim();
}

export function buildData(source: unknown, livrables: unknown): Brut {
  const src: Brut = estObjet(source) ? source : {};
  const meta: Brut = estObjet(src.meta) ? src.meta : {};

  const ues: Brut[] = objets(src.ues).map((u, i) => ({
    id: 'u' + i,
    nom: nettoyer(u.nom),
    couleur: texte(u.couleur) || COULEUR_EC,
  }));

  const ecs: Brut[] = [];
  const ecParNom = new Map<string, Brut>();
  const nouvelEc = (nom: string, ueId: string, couleur: string) => {
    const ec = { id: 'e' + ecs.length, nom, couleur, ueId, sems: [] as string[], ects: '', codes: {} as Record<string, string> };
    ecs.push(ec);
    ecParNom.set(nom, ec);
    return ec;
  };
  for (const f of objets(src.familles)) {
    const nomUe = nettoyer(f.ue);
    let ue = ues.find((u) => u.nom === nomUe);
    if (!ue) {
      ue = { id: 'u' + ues.length, nom: nomUe || 'UE', couleur: COULEUR_EC };
      ues.push(ue);
    }
    const nom = nomEc(f.nom);
    if (ecParNom.has(nom)) continue;
    nouvelEc(nom, ue.id, texte(f.couleur) || COULEUR_EC);
  }

  const competences: Brut[] = objets(src.competences).map((c, i) => {
    // Semesters of this competency per EC, in order of first appearance of the EC.
    const parEc = new Map<Brut, string[]>();
    for (const lien of objets(c.ecs)) {
      const sem = texte(lien.sem).trim();
      if (!sem) continue;
      const nom = nomEc(lien.famille);
      const ec = ecParNom.get(nom) ?? nouvelEc(nom, ues[0]?.id ?? '', COULEUR_EC);
      if (!ec.sems.includes(sem)) ec.sems.push(sem);
      const annee = String(anneeOf(sem));
      const code = texte(lien.ec).trim();
      if (code && !ec.codes[annee]) ec.codes[annee] = code;
      const sems = parEc.get(ec) ?? [];
      sems.push(sem);
      parEc.set(ec, sems);
    }
    return {
      id: 'c' + i,
      code: texte(c.code),
      bloc: texte(c.bloc),
      libelle: texte(c.libelle),
      ecs: [...parEc].map(([ec, sems]) => ({ id: ec.id, sems: trierSems(sems) })),
    };
  });
  for (const ec of ecs) ec.sems = trierSems(ec.sems);

  return {
    diplome: texte(meta.diplome),
    blocTint: texte(meta.blocTint) || TEINTE_BLOC,
    niveaux: Array.isArray(meta.niveaux) ? copie(objets(meta.niveaux)) : [],
    blocs: objets(src.blocs).map((b) => ({ num: texte(b.num), nom: texte(b.nom) })),
    ues,
    ecs,
    competences,
    livrables: Array.isArray(livrables) ? copie(livrables) : [],
  };
}
