// What the export tests put in a fresh workspace: the module Élèves, a promotion of the active
// mention in its second year with two students, and sheets linked to it (by id: a promotion's name
// is recomputed at load).

const NIVEAUX = ['Insuffisant', 'Fragile', 'Satisfaisant', 'Très bonne maîtrise'];
const ligne = (code) => ({ code, ecs: [], libelle: '', livrables: ['Maquette'], op: '', coef: 1 });

/** A sheet of the seeded promotion, on the default scale, one line per competency code. */
export function ficheSemee({ id, titre, livrable, codes, res = {} }) {
  return {
    id, titre, semestre: 'S3', date: '2026-10-01', classes: [], classe: '', promoId: 'pX', livrables: [livrable], profs: [], prof: 'Ana Lopez',
    consignes: '', preset: 'maitrise', niveaux: NIVEAUX, opts: { crit: true, obs: true, coef: false }, ues: [], ecCodes: [], compCode: '',
    ops: [], items: codes.map(ligne), eleves: '', eleveIds: [], res,
  };
}

/** The page script that stores the module, the promotion (Léa Martin, Noé Petit) and these sheets. */
export function scriptSemis(fiches) {
  return `async () => {
  const s = window.zelmoPont.stockage;
  s.setItem('dnmade.modules', JSON.stringify({ eleves: true }));
  const data = JSON.parse(s.getItem('dnmade.data'));
  const maintenant = new Date();
  const debut = (maintenant.getMonth() >= 8 ? maintenant.getFullYear() : maintenant.getFullYear() - 1) - 1;
  s.setItem('dnmade.promos', JSON.stringify([{ id: 'pX', diplomeId: data.activeDiplome, debut, nom: 'Promo essai',
    liste: [{ id: 'e1', nom: 'Léa Martin' }, { id: 'e2', nom: 'Noé Petit' }], eleves: 'Léa Martin\\nNoé Petit' }]));
  s.setItem('dnmade.fiches', ${JSON.stringify(JSON.stringify(fiches))});
}`;
}
