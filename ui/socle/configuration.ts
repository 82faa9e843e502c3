// The build-time identity and settings (config/zelmo.json), the same values the native half uses.
declare const __ZELMO_CONFIGURATION__: {
  produit: string;
  version: string;
  identifiant: string;
  description: string;
  licence: string;
  adresses: { site: string; source: string; referentielAccueil: string };
};

const c = __ZELMO_CONFIGURATION__;

export const PRODUIT = c.produit;
export const VERSION = c.version;
export const DESCRIPTION = c.description;
export const LICENCE = c.licence;
export const ADRESSE_SITE = c.adresses.site;
export const ADRESSE_IDEES = `${c.adresses.site}#idees`;
export const ADRESSE_CONFIDENTIALITE = `${c.adresses.site}#confidentialite`;
export const ADRESSE_SOURCE = c.adresses.source;
export const REFERENTIEL_ACCUEIL = {
  nom: 'DN MADE mention Objet',
  adresse: c.adresses.site + c.adresses.referentielAccueil,
};
