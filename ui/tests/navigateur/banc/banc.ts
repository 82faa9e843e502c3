// A bench for the browser tests: the page's own markup and style sheets, and the newer layer's
// screens driven one by one over a scripted command channel, so that the vault screens (which
// only the shell reaches) can be shown in a plain browser.
import '../../../src/polices';
import '../../../assets/style.css';
import { afficherEcransCoffre, demanderIdentite } from '../../../src/ecrans-coffre';
import { ouvrirCompte } from '../../../src/compte';
import { afficherBandeauEnregistrement } from '../../../src/bandeau';
import { ErreurDuCoffre, type CodeErreur } from '../../../src/client-coffre';
import type { Acces } from '../../../src/acces';

const reponses = new Map<string, { ok: boolean; valeur: unknown }>();

// The channel: every command answered from the table; an unknown one fails as the shell would.
window.fetch = async (adresse: RequestInfo | URL) => {
  const nom = decodeURIComponent(String(adresse).replace(/^.*\/_canal\//, ''));
  const r = reponses.get(nom) ?? { ok: false, valeur: `commande inconnue : ${nom}` };
  return new Response(JSON.stringify(r.valeur ?? null), { status: r.ok ? 200 : 500 });
};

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
