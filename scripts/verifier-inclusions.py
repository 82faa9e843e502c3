#!/usr/bin/env python3
"""The backend's floors: a folder of backend/src includes its own files and those of lower floors
only, and GTK stays inside plateforme/. Reads every #include of backend/src (tests, fuzz targets and
benchmarks may include anything) and names each file and line that breaks the rule.

Usage: scripts/verifier-inclusions.py [SOURCES]   (backend/src by default)
"""
import os
import re
import sys
from pathlib import Path

# Lowest first. Folders of one floor stay independent of each other.
ETAGES = [
    ({"socle"}, "le sol : Resultat, l'interface du bureau pour le cœur, Unicode, identité et configuration"),
    ({"coffre", "depot", "export", "import", "page"},
     "un sujet chacun : format et chiffrement du coffre, dossier de données, noms de fichiers, "
     "fichiers choisis, page servie"),
    ({"commandes"}, "le canal, les commandes et leurs erreurs, par-dessus ces sujets"),
    ({"maj", "plateforme"}, "les services qui ajoutent leurs opérations au canal : mise à jour, bureau GTK"),
    ({"."}, "le point d'entrée et le démarrage, qui assemblent le tout"),
]

# Headers of the window system: plateforme/ alone includes them, and its headers that other
# floors include must not bring them in.
BUREAU = re.compile(r"^(gtk|gdk|gdk-pixbuf|webkit2|webkit|libsoup|JavaScriptCore|jsc)/")
INCLUSION = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
EXTENSIONS = {".cpp", ".hpp", ".h", ".in"}


def nom(dossier):
    return "la racine" if dossier == "." else dossier + "/"


def etage_de(dossier):
    for rang, (dossiers, _) in enumerate(ETAGES):
        if dossier in dossiers:
            return rang
    return None


def dossier_inclus(cible, dossier_source, racine, chemin_source):
    """The folder an #include "…" names: its first component, or the includer's own folder when
    the name has no folder and sits beside it (a root file's plain name is the root's)."""
    if "/" in cible:
        return cible.split("/")[0]
    if (chemin_source.parent / cible).exists() or dossier_source == ".":
        return dossier_source
    return None


def main():
    racine = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "backend/src")
    affiche = Path(os.path.relpath(racine))  # file names shown relative to the working folder
    fichiers = sorted(p for p in racine.rglob("*") if p.suffix in EXTENSIONS and p.is_file())
    fautes = []
    inclusions = {}  # header (relative path) -> headers it includes, for the window-system check
    bureau_direct = set()
    sans_etage = set()

    for chemin in fichiers:
        relatif = chemin.relative_to(racine).as_posix()
        source = relatif.split("/")[0] if "/" in relatif else "."  # "." : backend/src itself
        rang_source = etage_de(source)
        if rang_source is None:
            if source not in sans_etage:
                sans_etage.add(source)
                fautes.append(f"{affiche / relatif}: le dossier {source}/ n'a pas d'étage : "
                              "ajoutez-le à ETAGES dans scripts/verifier-inclusions.py")
            continue
        for numero, ligne in enumerate(chemin.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUSION.match(ligne)
            if not m:
                continue
            genre, cible = m.groups()
            ici = f"{affiche / relatif}:{numero}"
            if genre == "<":
                if BUREAU.match(cible):
                    bureau_direct.add(relatif)
                    if source != "plateforme":
                        fautes.append(f"{ici}: {nom(source)} inclut <{cible}> : seul plateforme/ connaît GTK et WebKit")
                continue
            inclusions.setdefault(relatif, []).append((numero, cible))
            dossier = dossier_inclus(cible, source, racine, chemin)
            rang = etage_de(dossier) if dossier else None
            if dossier is None:
                fautes.append(f"{ici}: « {cible} » ne nomme pas son dossier (écrire « dossier/fichier.hpp »)")
            elif rang is None:
                fautes.append(f"{ici}: « {cible} » : le dossier {dossier}/ n'a pas d'étage")
            elif dossier == source:
                continue
            elif rang > rang_source:
                fautes.append(f"{ici}: {nom(source)} (étage {rang_source}) inclut {cible}, de l'étage {rang} "
                              f"({nom(dossier)}) : un dossier n'inclut que les étages en dessous du sien")
            elif rang == rang_source:
                fautes.append(f"{ici}: {nom(source)} inclut {cible} ({nom(dossier)}), du même étage : "
                              "les dossiers d'un étage restent indépendants")

    # plateforme/'s headers seen from other floors must not carry GTK with them.
    def porte_le_bureau(entete, vus=()):
        if entete in bureau_direct:
            return True
        return any(porte_le_bureau(c, vus + (entete,))
                   for _, c in inclusions.get(entete, []) if c not in vus and (racine / c).exists())

    for chemin in fichiers:
        relatif = chemin.relative_to(racine).as_posix()
        if relatif.startswith("plateforme/"):
            continue
        for numero, cible in inclusions.get(relatif, []):
            if cible.startswith("plateforme/") and porte_le_bureau(cible):
                fautes.append(f"{affiche / relatif}:{numero}: {cible} amène GTK ou WebKit hors de plateforme/ : "
                              "n'en offrir que des en-têtes qui ne les incluent pas")

    if fautes:
        print("Étages du backend non respectés :", file=sys.stderr)
        for faute in fautes:
            print("  " + faute, file=sys.stderr)
        print("Étages, du plus bas au plus haut :", file=sys.stderr)
        for rang, (dossiers, raison) in enumerate(ETAGES):
            noms = ", ".join("la racine (main, lancer)" if d == "." else d + "/" for d in sorted(dossiers))
            print(f"  {rang}. {noms} — {raison}", file=sys.stderr)
        return 1
    print(f"Étages du backend respectés ({len(fichiers)} fichiers).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
