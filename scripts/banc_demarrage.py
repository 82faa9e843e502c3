#!/usr/bin/env python3
"""Cold start to the first complete load of index.html, against the platform's floor: a bare
WebKitGTK program loading a static page. Both run alternately under one Xvfb; prints medians,
min–max and the ratio of medians."""
import os, statistics, subprocess, sys, tempfile, time

build = sys.argv[1]
tours = int(os.environ.get("TOURS", "10"))
programme = os.path.join(build, "zelmo")
plancher = os.path.join(build, "plancher-webkit")

lecture, ecriture = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                        pass_fds=[ecriture], stderr=subprocess.DEVNULL)
os.close(ecriture)
affichage = ":" + os.read(lecture, 32).decode().strip()

with tempfile.TemporaryDirectory() as dossier:
    page = os.path.join(dossier, "index.html")
    with open(page, "w") as f:
        f.write("<!doctype html><meta charset=utf-8><title>plancher</title><p>plancher</p>")
    env = dict(os.environ, DISPLAY=affichage, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
               XDG_DATA_HOME=os.path.join(dossier, "donnees"), ZELMO_BANC_DEMARRAGE="1")

    def mesurer(commande):
        debut = time.monotonic_ns()
        p = subprocess.run(commande, env=env, capture_output=True, text=True, timeout=60)
        for ligne in p.stderr.splitlines():
            if ligne.startswith("charge "):
                return (int(ligne.split()[1]) - debut) / 1e6
        raise SystemExit(f"pas de mesure pour {commande[0]} :\n{p.stderr}")

    mesurer([plancher, "file://" + page])  # warm the disk cache for both
    mesurer([programme])
    zelmo, base = [], []
    for _ in range(tours):
        base.append(mesurer([plancher, "file://" + page]))
        zelmo.append(mesurer([programme]))

xvfb.kill()
mz, mb = statistics.median(zelmo), statistics.median(base)
print(f"démarrage à froid → index.html chargé ({tours} tours)")
print(f"  ZELMO    : médiane {mz:7.1f} ms  (min {min(zelmo):.1f} – max {max(zelmo):.1f})")
print(f"  plancher : médiane {mb:7.1f} ms  (min {min(base):.1f} – max {max(base):.1f})")
print(f"  rapport  : {mz / mb:.2f} (objectif ≤ 1,30)")
