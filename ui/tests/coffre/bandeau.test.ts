// @vitest-environment jsdom
// The banner reporting changes that could not be written.
import { afterEach, describe, expect, it } from 'vitest';
import { afficherBandeauEnregistrement } from '../../coffre/bandeau';
import { ErreurDuCoffre } from '../../coffre/client-coffre';

afterEach(() => {
  document.body.innerHTML = '';
});

const bandeaux = () => document.querySelectorAll<HTMLElement>('.bandeau-enregistrement');

describe('afficherBandeauEnregistrement', () => {
  it.each([
    [
      'a vault error shows its message',
      new ErreurDuCoffre('disque-inaccessible'),
      "Vos dernières modifications ne sont pas enregistrées. Impossible de lire ou d'écrire sur le disque. Vérifiez l'espace libre et réessayez.",
    ],
    [
      'anything else shows the internal message',
      new Error('<b>raw</b>'),
      "Vos dernières modifications ne sont pas enregistrées. Une erreur inattendue s'est produite. Réessayez.",
    ],
  ])('%s, first in the body with role alert', (_cas, erreur, texte) => {
    document.body.innerHTML = '<header></header><main></main>';
    afficherBandeauEnregistrement({ reussi: false, erreur });
    const b = bandeaux();
    expect(b).toHaveLength(1);
    expect(document.body.firstElementChild).toBe(b[0]);
    expect(b[0]!.tagName).toBe('DIV');
    expect(b[0]!.getAttribute('role')).toBe('alert');
    expect(b[0]!.textContent).toBe(texte);
  });

  it('reuses the banner on a second failure, then removes it on success', () => {
    afficherBandeauEnregistrement({ reussi: false, erreur: new ErreurDuCoffre('disque-inaccessible') });
    const premier = bandeaux()[0];
    afficherBandeauEnregistrement({ reussi: false, erreur: new ErreurDuCoffre('coffre-verrouille') });
    expect(bandeaux()).toHaveLength(1);
    expect(bandeaux()[0]).toBe(premier);
    expect(premier!.textContent).toBe(
      "Vos dernières modifications ne sont pas enregistrées. Les données sont verrouillées. Relancez l'application.",
    );
    afficherBandeauEnregistrement({ reussi: true });
    expect(bandeaux()).toHaveLength(0);
    afficherBandeauEnregistrement({ reussi: true }); // nothing to remove: no error
    expect(bandeaux()).toHaveLength(0);
  });
});
