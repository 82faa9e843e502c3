#!/usr/bin/env python3
"""Cold start, in two figures, under one Xvfb:
1. launch → the vault screen ready for typing (its password field focused), against the platform's
   floor: a bare WebKitGTK program showing a static page whose one field takes the focus at load;
   both run alternately, seen the same way (a script injected at the document's start).
2. unlock → the workspace painted (password submitted on the unlock screen of a vault holding the
   workspace of the load benchmark, up to two animation frames after the workspace is ready),
   against 1.2 × one key derivation (bench_coffre) + that load benchmark's figure.
Prints medians, min–max, ratios, and the page's own marks (medians) showing where the time goes."""
import json, os, re, statistics, subprocess, sys, tempfile, time

build = sys.argv[1]
tours = int(os.environ.get("TOURS", "10"))
racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
programme = os.path.join(build, "zelmo")
plancher = os.path.join(build, "plancher-webkit")
MOT_DE_PASSE = "mot de passe du banc"


def mediane(l):
    return statistics.median(l) if l else float("nan")


def ligne(nom, l, unite="ms"):
    return f"  {nom:<34}: médiane {mediane(l):8.1f} {unite}  (min {min(l):.1f} – max {max(l):.1f})"


with tempfile.TemporaryDirectory() as dossier:
    # The workspace load benchmark: its figure, and its entries written for the vault below.
    fichier_entrees = os.path.join(dossier, "entrees.json")
    p = subprocess.run(["npx", "vitest", "bench", "--run", "heritage/chargement.bench.ts"], cwd=os.path.join(racine, "ui"),
                       env=dict(os.environ, ZELMO_BANC_ENTREES=fichier_entrees), capture_output=True, text=True)
    m = re.search(r"chargement prêt à peindre : ([\d.]+) ms", p.stdout + p.stderr)
    if not m or not os.path.exists(fichier_entrees):
        raise SystemExit(f"banc de chargement de l'espace sans résultat :\n{p.stdout}\n{p.stderr}")
    t_chargement = float(m.group(1))

    # One key derivation at the default costs, as the vault benchmark measures it.
    sortie = os.path.join(dossier, "derivation.json")
    subprocess.run([os.path.join(build, "bench_coffre"), "--benchmark_filter=^DerivationNue/", "--benchmark_repetitions=5",
                    f"--benchmark_out={sortie}", "--benchmark_out_format=json"], check=True, capture_output=True)
    with open(sortie) as f:
        t_derivation = mediane([b["real_time"] for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"])

    lecture, ecriture = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=[ecriture], stderr=subprocess.DEVNULL)
    os.close(ecriture)
    affichage = ":" + os.read(lecture, 32).decode().strip()

    page = os.path.join(dossier, "index.html")
    with open(page, "w") as f:
        f.write("<!doctype html><meta charset=utf-8><title>plancher</title><label>Mot de passe <input type=password autofocus></label>")
    env = dict(os.environ, DISPLAY=affichage, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
               XDG_DATA_HOME=os.path.join(dossier, "donnees"), ZELMO_BANC_MOT_DE_PASSE=MOT_DE_PASSE)

    def lancer(commande, mode, **extra):
        """Runs once; returns (launch instant in monotonic ns, launch instant in epoch ms, {report: value}, detail)."""
        e = dict(env, ZELMO_BANC_DEMARRAGE=mode, **extra)
        debut, epoque = time.monotonic_ns(), time.time_ns() / 1e6
        p = subprocess.run(commande, env=e, capture_output=True, text=True, timeout=120)
        rapports, detail = {}, None
        for l in p.stderr.splitlines():
            mots = l.split(" ", 1)
            if mots[0] == "detail":
                detail = json.loads(mots[1])
            elif len(mots) == 2 and mots[0] in ("charge", "champ", "deverrouillage"):
                rapports[mots[0]] = float(mots[1])
            elif mots[0] == "cree":
                rapports["cree"] = 1
        return debut, epoque, rapports, detail, p

    # The vault: created by the program itself, holding the load benchmark's workspace.
    _, _, r, _, p = lancer([programme], "creation", ZELMO_BANC_ENTREES=fichier_entrees)
    coffre = os.path.join(dossier, "donnees", "fr.zelmo.app", "coffre.zelmo")
    if "cree" not in r or not os.path.exists(coffre):
        raise SystemExit(f"création du coffre du banc impossible :\n{p.stderr}")
    taille_coffre = os.path.getsize(coffre)

    def champ(commande):
        debut, epoque, r, detail, p = lancer(commande, "champ")
        if "champ" not in r:
            raise SystemExit(f"pas de mesure pour {commande[0]} :\n{p.stderr}")
        # The page's marks, in ms since the launch.
        depuis_lancement = {}
        if detail:
            decalage = detail["origine"] - epoque
            depuis_lancement["navigation"] = decalage
            for k, v in detail.get("marques", {}).items():
                depuis_lancement[k] = decalage + v
            for k, v in (detail.get("navigation") or {}).items():
                depuis_lancement["index.html " + k] = decalage + v
            for k, v in (detail.get("peinture") or {}).items():
                depuis_lancement[k] = decalage + v
            for res in detail.get("ressources", []):
                nom = re.sub(r"-[\w-]{8}\.(woff2?|js|css)$", r".\1", res["nom"].rsplit("/", 1)[-1])
                if not nom.endswith(("woff", "woff2")):
                    depuis_lancement[nom + " reçu"] = decalage + res["fin"]
            polices = [res for res in detail.get("ressources", []) if res["nom"].endswith(("woff", "woff2"))]
            if polices:
                depuis_lancement[f"polices reçues ({len(polices)})"] = decalage + max(res["fin"] for res in polices)
        if "charge" in r:
            depuis_lancement["index.html chargé (shell)"] = (r["charge"] - debut) / 1e6
        return (r["champ"] - debut) / 1e6, depuis_lancement, detail

    def deverrouiller():
        _, _, r, detail, p = lancer([programme], "deverrouillage")
        if "deverrouillage" not in r:
            raise SystemExit(f"pas de mesure du déverrouillage :\n{p.stderr}")
        etapes = {}
        if detail:
            m0 = detail["marques"]["soumission"]
            for k in ("coffreOuvert", "scriptEspace", "espacePret", "espacePeint"):
                if k in detail["marques"]:
                    etapes[k] = detail["marques"][k] - m0
            for k, v in detail.get("reperes", {}).items():
                if v >= m0:
                    etapes[k] = v - m0
            for res in detail.get("ressources", []):
                if res["debut"] >= m0:
                    etapes[res["nom"] + " reçu"] = res["fin"] - m0
        return r["deverrouillage"], etapes

    champ([plancher, "file://" + page])  # warm the disk cache for both
    champ([programme])
    zelmo, base, ouverture = [], [], []
    marques_zelmo, marques_base, etapes_ouverture = {}, {}, {}
    polices = None
    for _ in range(tours):
        t, m, _ = champ([plancher, "file://" + page])
        base.append(t)
        t, m, d = champ([programme])
        zelmo.append(t)
        for k, v in m.items():
            marques_zelmo.setdefault(k, []).append(v)
        polices = d.get("polices") if d else polices
        t, e = deverrouiller()
        ouverture.append(t)
        for k, v in e.items():
            etapes_ouverture.setdefault(k, []).append(v)
    xvfb.kill()

mz, mb = mediane(zelmo), mediane(base)
print(f"1. lancement → écran du coffre prêt à la saisie (champ du mot de passe focalisé), {tours} tours")
print(ligne("ZELMO", zelmo))
print(ligne("plancher WebKitGTK", base))
rapports = sorted(z / b for z, b in zip(zelmo, base))
print(f"  rapport des médianes : {mz / mb:.2f} (par tour : min {rapports[0]:.2f} – max {rapports[-1]:.2f}) (objectif ≤ 1,30)")
print("  où passe le temps (ms depuis le lancement, médianes) :")
for k, l in sorted(marques_zelmo.items(), key=lambda kv: mediane(kv[1])):
    print(f"    {k:<36} {mediane(l):8.1f}")
if polices is not None:
    print(f"    polices chargées au focus : {len(polices)} ({', '.join(polices) or 'aucune'})")

budget = 1.2 * t_derivation + t_chargement
mo = mediane(ouverture)
print(f"\n2. déverrouillage → espace de travail peint (coffre de {taille_coffre / 1e6:.1f} Mo), {tours} tours")
print(ligne("ZELMO", ouverture))
print(f"  dérivation de clé (bench_coffre)   : {t_derivation:.1f} ms")
print(f"  chargement de l'espace (banc)      : {t_chargement:.1f} ms")
print(f"  objectif 1,2 × dérivation + chargement = {budget:.1f} ms")
print(f"  rapport à l'objectif : {mo / budget:.2f} (min {min(ouverture) / budget:.2f} – max {max(ouverture) / budget:.2f}) (objectif ≤ 1,00)")
print(f"  rapport à dérivation + chargement : {mo / (t_derivation + t_chargement):.2f}")
print("  étapes (ms depuis la soumission, médianes) :")
for k, l in sorted(etapes_ouverture.items(), key=lambda kv: mediane(kv[1])):
    print(f"    {k:<36} {mediane(l):8.1f}")
