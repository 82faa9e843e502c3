// What every view receives: the workspace state, the interface state, the device, the services of
// the frame (repainting the view shown, showing another tab, reporting to the user), and the
// additions' extension points handed over by the bridge. Views reach the frame through it, never
// by importing it.
import type { ExtensionsEspace } from '../../socle/pont-types';
import type { Appareil } from '../modele/appareil';
import type { Onglet, Ui } from '../modele/interface';
import type { Espace } from '../modele/types';

export interface Contexte {
  E: Espace;
  ui: Ui;
  DEVICE: Appareil;
  /** Repaints the view shown (its fields keep their focus and caret). */
  peindre(): void;
  /** Shows a tab state (the list, the editor…) and paints its view. */
  afficher(tab: Onglet): void;
  /** A short report, shown 3.2 seconds and announced by the one polite live region. */
  rapport(message: string): void;
  /** The bridge's extension points; absent when the workspace runs alone. */
  extensions?: ExtensionsEspace;
}
