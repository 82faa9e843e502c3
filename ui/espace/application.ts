// Entry module of the workspace layer, loaded as one ordinary script once the bridge is installed.
// It reads everything it needs from the bridge's storage synchronously, at load, paints the frame
// and the views of the initial state (with the buttons the additions registered on the bridge's
// extension points), offers the framework projection to the exchange, and stores what the load
// migrated once, so that the store holds "dnmade.data" (with its default diploma) from the first
// start on, and older promotions keep the student ids they were given.
import './application.css';
import { chargerEspace, persisterChargement } from './modele/espace';
import { migrerAffect } from './modele/repartition';
import { projeterReferentiel } from './modele/versions';
import { demarrerCadre } from './vues/cadre';
import type { ZelmoPont } from '../socle/pont-types';

const pont: ZelmoPont | undefined = window.zelmoPont;
if (!pont) throw new Error("le pont de l'interface est absent");

performance.mark('zelmo:script-espace');
const espace = chargerEspace(pont.stockage);
performance.mark('zelmo:espace-charge');
// An older undated service assignment belongs to the current school year (stored just below).
migrerAffect(espace.DATA);
demarrerCadre(espace, pont.extensions);
performance.mark('zelmo:cadre-peint');
pont.projeterReferentiel = (diplomeId, versionId) => projeterReferentiel(espace, diplomeId, versionId);
// What the load migrated is stored once: promotions given student ids at every start would cut
// results off from their students.
persisterChargement(espace);
document.documentElement.dataset.espaceTravail = 'pret';
