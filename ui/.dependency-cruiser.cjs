// The interface's layering, checked in make test (scripts/tests.sh): each folder imports only the
// folders below it, the workspace's rules never import its views, and no module takes part in an
// import circle (the views reach the frame through their context, not by importing it). The folders, lowest first:
//   socle      shared ground of both bundles
//   coffre     the vault, the entry store, the account          → socle
//   espace     the workspace (modele, documents, vues)          → socle
//   echange    exchange files and merges                        → socle, coffre
//   droits     students' rights                                 → socle, coffre
//   exemple    the example's removal                            → socle, coffre, droits
//   demarrage  the boot bundle, which wires everything           → all
// Rule modules touching the page are caught by tsconfig.regles.json (type-checked without the DOM).
const DOSSIERS = ['socle', 'coffre', 'espace', 'echange', 'droits', 'exemple', 'demarrage'];
const AUTORISES = {
  socle: [],
  coffre: ['socle'],
  espace: ['socle'],
  echange: ['socle', 'coffre'],
  droits: ['socle', 'coffre'],
  exemple: ['socle', 'coffre', 'droits'],
};

const etages = Object.entries(AUTORISES).map(([dossier, permis]) => ({
  name: `etage-${dossier}`,
  comment: `${dossier}/ n'importe que ${permis.length ? permis.join(', ') : 'lui-même'}`,
  severity: 'error',
  from: { path: `^${dossier}/` },
  to: { path: `^(${DOSSIERS.filter((d) => d !== dossier && !permis.includes(d)).join('|')})/` },
}));

module.exports = {
  forbidden: [
    ...etages,
    {
      name: 'regles-sans-vues',
      comment: "les règles de l'espace (modele, documents) n'importent ni ses vues ni lit-html",
      severity: 'error',
      from: { path: '^espace/(modele|documents)/' },
      to: { path: '^espace/vues/|lit-html' },
    },
    {
      name: 'documents-sous-modele',
      comment: "le modèle de l'espace n'importe pas ses documents",
      severity: 'error',
      from: { path: '^espace/modele/' },
      to: { path: '^espace/documents/' },
    },
    {
      name: 'pas-de-cercle',
      comment: "aucun module ne prend part à un cercle d'imports",
      severity: 'error',
      from: { pathNot: '^tests/' },
      to: { circular: true },
    },
    {
      name: 'sources-sans-tests',
      comment: "le code livré n'importe rien des tests",
      severity: 'error',
      from: { pathNot: '^tests/' },
      to: { path: '^tests/' },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|scripts)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.mjs', '.js', '.json'] },
  },
};
