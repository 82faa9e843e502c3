// A scripted command channel for jsdom tests: `fetch` is replaced by a router that answers each
// command from a table, records every call, and lets a test hold an answer back.
import { vi } from 'vitest';

/** Thrown by an answer to make the command fail with this value (a code, a sentence, anything). */
export class Echec {
  constructor(readonly valeur: unknown) {}
}

export interface Appel {
  nom: string;
  args: Record<string, unknown>;
}

type Reponse = (args: Record<string, unknown>) => unknown;

export interface CanalFactice {
  appels: Appel[];
  /** Names of the commands called so far, in order. */
  noms(): string[];
  /** Answers `nom` with a value, or with what a function returns (throw an Echec to fail). */
  repondre(nom: string, reponse: unknown): void;
  /** Holds the next answers to `nom` until the returned function is called with the answer. */
  retenir(nom: string): (reponse?: unknown) => void;
}

export function simulerCanal(): CanalFactice {
  const appels: Appel[] = [];
  const reponses = new Map<string, Reponse>();
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const nom = decodeURIComponent(url.replace(/^\/_canal\//, ''));
    const args = JSON.parse(new TextDecoder().decode(init.body as Uint8Array)) as Record<string, unknown>;
    appels.push({ nom, args });
    const reponse = reponses.get(nom);
    let statut = 200;
    let valeur: unknown;
    if (!reponse) {
      // What the platform answers for a name it does not know: a sentence, never a code.
      statut = 500;
      valeur = `commande inconnue : ${nom}`;
    } else {
      try {
        valeur = await reponse(args);
      } catch (e) {
        if (!(e instanceof Echec)) throw e;
        statut = 500;
        valeur = e.valeur;
      }
    }
    return new Response(JSON.stringify(valeur ?? null), { status: statut });
  });
  const canal: CanalFactice = {
    appels,
    noms: () => appels.map((a) => a.nom),
    repondre(nom, reponse) {
      reponses.set(nom, typeof reponse === 'function' ? (reponse as Reponse) : () => reponse);
    },
    retenir(nom) {
      let liberer!: (r: unknown) => void;
      const attente = new Promise<unknown>((r) => (liberer = r));
      canal.repondre(nom, async () => {
        const r = await attente;
        if (r instanceof Echec) throw r;
        return r;
      });
      return (r = null) => liberer(r);
    },
  };
  return canal;
}
