// What every view receives: the workspace state, the interface state, the device, the two
// services of the frame (repainting the view shown, reporting to the user), and the additions'
// extension points handed over by the bridge.
import type { ExtensionsEspace } from '../../socle/pont-types';
import type { Appareil } from '../modele/appareil';
import type { Ui } from '../modele/interface';
import type { Espace } from '../modele/types';

export interface Contexte {
  E: Espace;
  ui: Ui;
  DEVICE: Appareil;
  /** Repaints the view shown (its fields keep their focus and caret). */
  peindre(): void;
  /** A short report, shown 3.2 seconds and announced by the one polite live region. */
  rapport(message: string): void;
  /** The bridge's extension points; absent when the workspace runs alone. */
  extensions?: ExtensionsEspace;
}
