#!/usr/bin/env bash
# Builds the Debian package of a built program: the program, its desktop entry, its icons at the
# hicolor sizes, the shared MIME type of .zelmo files, and dependencies computed from the shared
# libraries the program actually links (dpkg-shlibdeps).
# Usage: scripts/paquet.sh BUILD_DIR [OUTPUT_DIR]   → OUTPUT_DIR/<name>_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
SORTIE=$(realpath "${2:-$BUILD}")

# The settings, read once (NUL-separated: any character may appear in them).
mapfile -d '' -t r < <(node -e '
  const c = require("./config/zelmo.json");
  process.stdout.write([c.produit, c.version, c.identifiant, c.description, c.licence, c.adresses.site,
    c.adresses.source, c.paquet.nom, c.paquet.mainteneur, c.paquet.section].join("\0") + "\0");')
PRODUIT=${r[0]} VERSION=${r[1]} IDENTIFIANT=${r[2]} DESCRIPTION=${r[3]} LICENCE=${r[4]} SITE=${r[5]}
SOURCE=${r[6]} PAQUET=${r[7]} MAINTENEUR=${r[8]} SECTION=${r[9]}
ARCHITECTURE=$(dpkg --print-architecture)

for f in "$BUILD/zelmo" "$BUILD/icones/zelmo-512.png"; do
  [ -e "$f" ] || { echo "paquet : $f manque ; lancez d'abord « make build »" >&2; exit 1; }
done

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
racine="$travail/racine"
umask 022

remplacer() {
  sed -e "s|@PRODUIT@|$PRODUIT|g" -e "s|@DESCRIPTION@|$DESCRIPTION|g" -e "s|@IDENTIFIANT@|$IDENTIFIANT|g" \
      -e "s|@PAQUET@|$PAQUET|g" -e "s|@LICENCE@|$LICENCE|g" -e "s|@SOURCE@|$SOURCE|g" \
      -e "s|@MAINTENEUR@|$MAINTENEUR|g" "$1"
}

# The program, without its symbol table.
install -d "$racine/usr/bin"
strip --strip-unneeded -o "$racine/usr/bin/$PAQUET" "$BUILD/zelmo"
chmod 0755 "$racine/usr/bin/$PAQUET"

# Desktop entry, MIME type and icons: the package manager's triggers (shared-mime-info,
# desktop-file-utils, the icon theme) update the desktop's caches after installation.
install -d "$racine/usr/share/applications" "$racine/usr/share/mime/packages" "$racine/usr/share/doc/$PAQUET"
remplacer ressources/bureau/fr.zelmo.app.desktop.in > "$racine/usr/share/applications/$IDENTIFIANT.desktop"
install -m 0644 ressources/bureau/fr.zelmo.app.xml "$racine/usr/share/mime/packages/$IDENTIFIANT.xml"
remplacer ressources/bureau/copyright.in > "$racine/usr/share/doc/$PAQUET/copyright"
for taille in 16 32 48 128 256 512; do
  image="$BUILD/icones/zelmo-$taille.png"
  [ "$taille" = 256 ] && image="$BUILD/icones/zelmo-128@2x.png"
  for genre in "apps/$IDENTIFIANT" "mimetypes/application-x-zelmo"; do
    install -D -m 0644 "$image" "$racine/usr/share/icons/hicolor/${taille}x${taille}/$genre.png"
  done
done
install -D -m 0644 ressources/icones/zelmo.svg "$racine/usr/share/icons/hicolor/scalable/apps/$IDENTIFIANT.svg"
install -D -m 0644 ressources/icones/zelmo.svg "$racine/usr/share/icons/hicolor/scalable/mimetypes/application-x-zelmo.svg"

# Dependencies: the packages that provide the linked libraries, at the versions the symbols need.
mkdir -p "$travail/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$PAQUET" "$PAQUET" > "$travail/debian/control"
dependances=$(cd "$travail" && dpkg-shlibdeps -O "racine/usr/bin/$PAQUET" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$dependances" ] || { echo "paquet : dpkg-shlibdeps n'a trouvé aucune dépendance" >&2; exit 1; }

install -d "$racine/DEBIAN"
{
  echo "Package: $PAQUET"
  echo "Version: $VERSION"
  echo "Architecture: $ARCHITECTURE"
  echo "Maintainer: $MAINTENEUR"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$racine" | cut -f1)"
  echo "Depends: $dependances"
  echo "Section: $SECTION"
  echo "Priority: optional"
  echo "Homepage: $SITE"
  echo "Description: $DESCRIPTION"
  echo " $PRODUIT aide les enseignants de DN MADE à décrire leur établissement, à recevoir"
  echo " ou construire le référentiel du diplôme, à préparer les grilles d'évaluation"
  echo " par compétences, à saisir les résultats et à suivre la progression des"
  echo " étudiants. Les documents sont produits en Word, OpenDocument et tableur."
  echo " ."
  echo " Toutes les données restent sur l'ordinateur, dans un coffre chiffré ouvert"
  echo " par un mot de passe. Les enseignants s'échangent grilles et référentiels par"
  echo " des fichiers .zelmo, qui s'ouvrent avec $PRODUIT."
} > "$racine/DEBIAN/control"

mkdir -p "$SORTIE"
deb="$SORTIE/${PAQUET}_${VERSION}_${ARCHITECTURE}.deb"
dpkg-deb --root-owner-group -Zxz --build "$racine" "$deb" >/dev/null
echo "$deb"
