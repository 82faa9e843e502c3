// The example's fictitious people: its teachers, the students of the worked sheets, the name lists
// the extended example draws from, and how a student the example created is told from the teacher's.
import { texte } from '../valeurs';

export const ENSEIGNANTS_EXEMPLE: readonly { nom: string; discipline: string }[] = [
  { nom: 'Hélène Vasseur', discipline: 'Atelier de création' },
  { nom: 'Marc Delorme', discipline: 'Technologies et matériaux' },
  { nom: 'Isabelle Faure', discipline: 'Humanités' },
];

export const ENSEIGNANTS_ETENDU: readonly { nom: string; discipline: string }[] = [
  { nom: 'Camille Rivière', discipline: 'Atelier de création' },
  { nom: 'Thomas Berthelot', discipline: 'Technologies et matériaux' },
  { nom: 'Nadia Benali', discipline: 'Humanités' },
  { nom: 'Julien Perrot', discipline: 'Outils numériques' },
  { nom: 'Élodie Chastel', discipline: 'Culture du design' },
  { nom: 'Karim Haddad', discipline: 'Langues vivantes' },
];

/** Year 2 (14) and year 1 (12) of the worked sheets; their surnames are outside the drawn lists, so they stay. */
export const ELEVES_ANNEE2: readonly string[] = [
  'Léa Fournier', 'Hugo Lambert', 'Inès Moreau', 'Nathan Girard', 'Manon Roussel', 'Théo Bonnet', 'Camille Dupré',
  'Louis Chevalier', 'Jade Mercier', 'Arthur Blanchard', 'Zoé Guérin', 'Noah Lemaire', 'Chloé Barbier', 'Enzo Marchand',
];
export const ELEVES_ANNEE1: readonly string[] = [
  'Lina Carpentier', 'Jules Renaud', 'Emma Picard', 'Gabriel Rolland', 'Sarah Lacroix', 'Adam Collet',
  'Alice Gauthier', 'Raphaël Brunet', 'Louise Hamon', 'Maël Perrin', 'Rose Vidal', 'Sacha Leclerc',
];

/** First names and surnames combined by the extended example. */
export const PRENOMS: readonly string[] = [
  'Agathe', 'Ambre', 'Anaïs', 'Antoine', 'Axel', 'Baptiste', 'Bastien', 'Capucine', 'Céleste', 'Clara', 'Clément',
  'Colin', 'Diane', 'Eliott', 'Elsa', 'Éva', 'Félix', 'Gaspard', 'Héloïse', 'Iris', 'Jeanne', 'Joseph', 'Juliette',
  'Justine', 'Léon', 'Léonie', 'Lilou', 'Lucas', 'Lucie', 'Margaux', 'Marius', 'Martin', 'Mathis', 'Mila', 'Nina',
  'Noé', 'Océane', 'Oscar', 'Paul', 'Pauline', 'Quentin', 'Rayan', 'Romane', 'Samuel', 'Simon', 'Solène', 'Tom',
  'Valentin', 'Victor', 'Yanis', 'Yasmine', 'Zélie',
];
export const NOMS: readonly string[] = [
  'Aubert', 'Bailly', 'Benard', 'Bertin', 'Besson', 'Boyer', 'Caron', 'Charpentier', 'Cordier', 'Da Silva',
  'Delmas', 'Denis', 'Durand', 'Fabre', 'Fleury', 'Gaillard', 'Gilles', 'Hoarau', 'Huet', 'Jacquet', 'Joly',
  'Langlois', 'Leblanc', 'Le Gall', 'Lemoine', 'Masson', 'Meunier', 'Morel', 'Noël', 'Olivier', 'Paris', 'Poirier',
  'Prévost', 'Renard', 'Riviere', 'Roche', 'Royer', 'Schmitt', 'Tessier', 'Vasseur',
];
/** Earlier lists (42 and 38), kept only to recognise promotions an earlier example filled. */
export const PRENOMS_ANCIENS: readonly string[] = PRENOMS.slice(0, 42);
export const NOMS_ANCIENS: readonly string[] = NOMS.slice(0, 38);

/** A name made of a drawn first name and surname (from the current lists, or from the earlier ones). */
export function nomGenere(nom: string): boolean {
  const t = nom.trim();
  for (let i = t.indexOf(' '); i > 0; i = t.indexOf(' ', i + 1)) {
    const p = t.slice(0, i);
    const n = t.slice(i + 1);
    if ((PRENOMS.includes(p) && NOMS.includes(n)) || (PRENOMS_ANCIENS.includes(p) && NOMS_ANCIENS.includes(n))) return true;
  }
  return false;
}

/**
 * A student the example created: one of its fixed names or a drawn one. A student the teacher
 * added to an example promotion, or renamed, is his: the example neither renames him nor writes
 * results for him.
 */
export function eleveExemple(nom: unknown): boolean {
  const t = texte(nom).trim();
  return ELEVES_ANNEE2.includes(t) || ELEVES_ANNEE1.includes(t) || nomGenere(t);
}
