// A bench for the browser tests: the page's own markup and style sheets, and the boot bundle's
// screens driven one by one over a scripted command channel, so that the vault screens (which
// only the shell reaches) can be shown in a plain browser.
import '../../../demarrage/polices';
import '../../../assets/style.css';
import { afficherEcransCoffre, demanderIdentite } from '../../../coffre/ecrans-coffre';
import { ouvrirCompte } from '../../../coffre/compte';
import { afficherBandeauEnregistrement } from '../../../coffre/bandeau';
import { ErreurDuCoffre, type CodeErreur } from '../../../coffre/client-coffre';
import { creerAcces, creerGestionnaireChangement, type Acces } from '../../../coffre/acces';
import { CLES } from '../../../socle/cles';
import { MagasinEntrees, type Entrees } from '../../../socle/magasin';
import { EnregistreurDiffere, minuterie } from '../../../coffre/enregistreur';
import { installerPont } from '../../../demarrage/pont';
import { afficherBoutonEchange } from '../../../echange/ecran-echange';
import { afficherAccueil } from '../../../demarrage/accueil';
import { brancherAjouts } from '../../../demarrage/demarrage';
import { rappelerConservation } from '../../../droits/ecran-droits-eleves';

const reponses = new Map<string, { ok: boolean; valeur: unknown }>();

// The exchange files' commands, scripted over the tab's session storage (which survives a reload):
// a saved file is kept under "banc.fichier", the open dialog answers "banc.aOuvrir", and a
// protected file is a stand-in container holding its password, opened only with that password.
function echange(nom: string, corps: string): { ok: boolean; valeur: unknown } | undefined {
  switch (nom) {
    case 'enregistrer_fichier':
      sessionStorage.setItem('banc.fichier', corps);
      return { ok: true, valeur: true };
    case 'enregistrer_fichier_protege': {
      const { texte, motDePasse } = JSON.parse(corps) as { texte: string; motDePasse: string };
      sessionStorage.setItem('banc.fichier', JSON.stringify({ format: 'zelmo-coffre', banc: { texte, motDePasse } }));
      return { ok: true, valeur: true };
    }
    case 'ouvrir_fichier_echange':
      return { ok: true, valeur: sessionStorage.getItem('banc.aOuvrir') };
    case 'dechiffrer_fichier_echange': {
      const { fichier, motDePasse } = JSON.parse(corps) as { fichier: string; motDePasse: string };
      const { banc } = JSON.parse(fichier) as { banc: { texte: string; motDePasse: string } };
      return motDePasse === banc.motDePasse ? { ok: true, valeur: banc.texte } : { ok: false, valeur: 'acces-refuse' };
    }
  }
  return undefined;
}

// The channel: every command answered from the table, then by the exchange's script; an unknown
// one fails as the shell would.
window.fetch = async (adresse: RequestInfo | URL, init?: RequestInit) => {
  const nom = decodeURIComponent(String(adresse).replace(/^.*\/_canal\//, ''));
  const corps = init?.body instanceof Uint8Array ? new TextDecoder().decode(init.body) : '';
  const r = reponses.get(nom) ?? echange(nom, corps) ?? { ok: false, valeur: `commande inconnue : ${nom}` };
  return new Response(JSON.stringify(r.valeur ?? null), { status: r.ok ? 200 : 500 });
};

// The access object of the workspace started last, for the reminders shown on demand.
let accesCourant: () => Acces = () => {
  throw new Error('espace non démarré');
};

/**
 * The workspace as the boot wires it, over a stand-in vault: the entries written to the session
 * storage ("banc.coffre") and read back after the reload that follows a wholesale replacement.
 */
async function espaceComplet(nom: string): Promise<void> {
  document.querySelector('.ecran-coffre')?.remove();
  const texte = sessionStorage.getItem('banc.coffre');
  const entrees: Entrees = texte ? JSON.parse(texte) : {};
  const enregistreur = new EnregistreurDiffere(async (instantane) => sessionStorage.setItem('banc.coffre', JSON.stringify(instantane)), 50, minuterie, () => {});
  let accesComplet: Acces | null = null;
  accesCourant = () => accesComplet!;
  const magasin: MagasinEntrees = new MagasinEntrees(
    entrees,
    creerGestionnaireChangement({ fichesInitiales: entrees[CLES.fiches] ?? null, enregistreur, nomCourant: () => nom, magasin: () => magasin }),
  );
  accesComplet = creerAcces({ magasin, enregistreur, identite: { id: 'u-' + nom, nom } });
  document.documentElement.classList.remove('coffre-ferme');
  const extensions = brancherAjouts(accesComplet);
  await installerPont(magasin, undefined, extensions);
  afficherBoutonEchange(accesComplet);
  await afficherAccueil(accesComplet, { extensions, ouvrirUrl: async () => { throw new Error('pas de navigateur'); } });
  document.documentElement.dataset.espaceBanc = 'pret';
}

const acces = {
  identite: { id: 'u-1', nom: 'Ana Lopez' },
  renommer: () => true,
  enregistrerMaintenant: async () => ({ reussi: true }),
} as unknown as Acces;

const banc = {
  repondre(nom: string, valeur: unknown, ok = true): void {
    reponses.set(nom, { ok, valeur });
  },
  ecransCoffre(verrouille: boolean): void {
    void afficherEcransCoffre(verrouille);
  },
  identite(): void {
    void demanderIdentite(() => crypto.randomUUID());
  },
  /** The workspace's frame: the vault screens gone, a main area taller than the window. */
  espace(): void {
    document.querySelector('.ecran-coffre')?.remove();
    document.documentElement.classList.remove('coffre-ferme');
    const main = document.querySelector('main')!;
    for (let i = 0; i < 60; i++) main.append(Object.assign(document.createElement('p'), { textContent: `Ligne ${i + 1}` }));
  },
  espaceComplet,
  /** The start-up reminder of the promotions' retention, as if today were `aujourdhui`. */
  rappelConservation(aujourdhui: string): boolean {
    return rappelerConservation(accesCourant(), aujourdhui) !== null;
  },
  compte(): void {
    ouvrirCompte(acces);
  },
  bandeau(code: CodeErreur): void {
    afficherBandeauEnregistrement({ reussi: false, erreur: new ErreurDuCoffre(code) });
  },
  sansBandeau(): void {
    afficherBandeauEnregistrement({ reussi: true });
  },
};

declare global {
  interface Window {
    banc: typeof banc;
  }
}
window.banc = banc;
document.documentElement.dataset.banc = 'pret';
