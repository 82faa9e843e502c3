// What the example's benchmark runs, bundled as the interface ships it.
export { chargerEspace, persistData } from '../../../espace/modele/espace';
export { loadDemo } from '../../../espace/modele/exemple/chargement';
