// Small helpers for JSON values that come from outside (exchange files, stored entries): own
// members only, and writes that cannot reach a prototype whatever the key ("__proto__" included).

export type Objet = Record<string, unknown>;

/** A plain JSON object: not null, not an array. */
export function estObjet(v: unknown): v is Objet {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/** A string that is not empty. */
export function estIdentifiant(v: unknown): v is string {
  return typeof v === 'string' && v !== '';
}

/** The parsed text, or undefined when it is absent or not JSON. */
export function lireJson(texte: string | null | undefined): unknown {
  if (texte == null) return undefined;
  try {
    return JSON.parse(texte) as unknown;
  } catch {
    return undefined;
  }
}

/** A deep copy through JSON: every member, "__proto__" included, stays an own data member. */
export function copie<T>(v: T): T {
  return v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T);
}

export function possede(objet: Objet, cle: string): boolean {
  return Object.prototype.hasOwnProperty.call(objet, cle);
}

/** Sets an own member; `objet[cle] = …` with the key "__proto__" would replace the prototype instead. */
export function poser(objet: Objet, cle: string, valeur: unknown): void {
  Object.defineProperty(objet, cle, { value: valeur, enumerable: true, writable: true, configurable: true });
}

/** The member when it is the object's own, else undefined ("constructor" is not a result). */
export function membre(objet: unknown, cle: string): unknown {
  return estObjet(objet) && possede(objet, cle) ? objet[cle] : undefined;
}
