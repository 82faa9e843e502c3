// What the example's benchmark runs, bundled as the interface ships it.
export { chargerEspace, persistData } from '../../../heritage/modele/espace';
export { loadDemo } from '../../../heritage/modele/exemple';
