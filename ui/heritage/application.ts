// Entry module of the workspace layer, loaded as one ordinary script once the bridge is installed.
// It reads everything it needs from the bridge's storage synchronously, at load.
import './application.css';

const pont = window.zelmoPont;
if (!pont) throw new Error("le pont de l'interface est absent");
document.documentElement.dataset.espaceTravail = 'pret';

declare global {
  interface Window {
    zelmoPont?: {
      stockage: {
        getItem(cle: string): string | null;
        setItem(cle: string, valeur: string): void;
        removeItem(cle: string): void;
      };
      telechargements: { save(demande: { filename: string; data: unknown; eleves?: unknown }): Promise<void> };
      projeterReferentiel?: (diplomeId: string, versionId: string) => unknown;
    };
  }
}
