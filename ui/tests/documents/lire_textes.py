#!/usr/bin/env python3
"""Reads text documents back with independent readers (python-docx for .docx, odfpy for .odt) and
prints, as JSON, per file: the page size, the top-level tables (cell texts row by row, the number of
header rows), and per sheet (a sheet starts at a paragraph that breaks the page before it) the
paragraph texts and the number of pictures. Usage: lire_textes.py FILE..."""
import json
import sys


def lire_docx(chemin):
    import docx
    from docx.oxml.ns import qn
    doc = docx.Document(chemin)
    section = doc.sections[0]
    tables = []
    for t in doc.tables:
        lignes = [[c.text for c in r.cells] for r in t.rows]
        entetes = sum(1 for r in t.rows if r._tr.trPr is not None and r._tr.trPr.find(qn("w:tblHeader")) is not None)
        tables.append({"lignes": lignes, "entetes": entetes, "colonnes": len(t.columns)})
    feuilles = []
    for el in doc.element.body.iterchildren():
        if el.tag == qn("w:p") and (not feuilles or el.find(qn("w:pPr") + "/" + qn("w:pageBreakBefore")) is not None):
            feuilles.append({"textes": [], "images": 0})
        if el.tag in (qn("w:p"), qn("w:tbl")):
            feuilles[-1]["images"] += len(el.findall(".//" + qn("w:drawing")))
            if el.tag == qn("w:p"):
                feuilles[-1]["textes"].append("".join(t.text or "" for t in el.iter(qn("w:t"))))
    # Every picture python-docx resolves through its relationship (raises when one is missing).
    images = [doc.part.related_parts[b.get(qn("r:embed"))].content_type for b in doc.element.body.iter("{http://schemas.openxmlformats.org/drawingml/2006/main}blip")]
    return {
        "largeur": section.page_width.twips if hasattr(section.page_width, "twips") else int(section.page_width / 635),
        "hauteur": section.page_height.twips if hasattr(section.page_height, "twips") else int(section.page_height / 635),
        "paysage": int(section.orientation) == 1,
        "tables": tables,
        "feuilles": feuilles,
        "images": images,
    }


def texte_odf(p):
    """A paragraph's text as an OpenDocument reader gets it: in the character data, each run of
    white space is one space, and none is kept at the paragraph's start or end; the space, tab and
    line-break elements stand for what they hold (odfpy's teletype.extractText keeps the character
    data as written, so a tab or a run of spaces typed as such would read back unchanged)."""
    import re
    from odf.element import Node
    from odf.namespaces import TEXTNS
    morceaux = []  # (text, from character data)

    def parcourir(n):
        for c in n.childNodes:
            if c.nodeType == Node.TEXT_NODE:
                morceaux.append((c.data, True))
            elif c.nodeType == Node.ELEMENT_NODE:
                if c.qname == (TEXTNS, "line-break"):
                    morceaux.append(("\n", False))
                elif c.qname == (TEXTNS, "tab"):
                    morceaux.append(("\t", False))
                elif c.qname == (TEXTNS, "s"):
                    morceaux.append((" " * int(c.getAttrNS(TEXTNS, "c") or 1), False))
                else:
                    parcourir(c)

    parcourir(p)
    # Character data next to character data (across spans) forms one run.
    groupes = []
    for t, donnees in morceaux:
        if donnees and groupes and groupes[-1][1]:
            groupes[-1][0] += t
        else:
            groupes.append([t, donnees])
    for g in groupes:
        if g[1]:
            g[0] = re.sub(r"[ \t\r\n]+", " ", g[0])
    if groupes and groupes[0][1]:
        groupes[0][0] = groupes[0][0].lstrip(" ")
    if groupes and groupes[-1][1]:
        groupes[-1][0] = groupes[-1][0].rstrip(" ")
    return "".join(g[0] for g in groupes)


def lire_odt(chemin):
    from odf.opendocument import load
    from odf import table, text, draw, style
    from odf.namespaces import STYLENS, FONS, TABLENS, TEXTNS
    doc = load(chemin)
    largeur = hauteur = None
    for pl in doc.automaticstyles.getElementsByType(style.PageLayout):
        for p in pl.getElementsByType(style.PageLayoutProperties):
            largeur, hauteur = p.getAttrNS(FONS, "page-width"), p.getAttrNS(FONS, "page-height")
    tables, feuilles = [], []
    for el in doc.text.childNodes:
        nom = getattr(el, "qname", (None, ""))[1]
        if nom == "p" and (not feuilles or el.getAttrNS(TEXTNS, "style-name") == "PkB"):
            feuilles.append({"textes": [], "images": 0})
        if nom in ("p", "table"):
            feuilles[-1]["images"] += len(el.getElementsByType(draw.Image))
        if nom == "p":
            feuilles[-1]["textes"].append(texte_odf(el))
        if nom == "table":
            qn = lambda n: getattr(n, "qname", (None, ""))[1]
            entetes = sum(len([r for r in h.childNodes if qn(r) == "table-row"]) for h in el.childNodes if qn(h) == "table-header-rows")
            lignes = []
            for r in el.getElementsByType(table.TableRow):
                if r.parentNode.parentNode is not el and r.parentNode is not el:
                    continue  # rows of a nested table
                cellules = [c for c in r.childNodes if getattr(c, "qname", (None, ""))[1] in ("table-cell", "covered-table-cell")]
                lignes.append(["\n".join(texte_odf(p) for p in c.childNodes if getattr(p, "qname", (None, ""))[1] == "p") for c in cellules])
            colonnes = len([c for c in el.childNodes if getattr(c, "qname", (None, ""))[1] == "table-column"])
            tables.append({"lignes": lignes, "entetes": entetes, "colonnes": colonnes})
    images = [i.getAttribute("href") for i in doc.text.getElementsByType(draw.Image)]
    return {"largeur": largeur, "hauteur": hauteur, "tables": tables, "feuilles": feuilles, "images": images}


def main():
    sortie = {}
    for chemin in sys.argv[1:]:
        try:
            sortie[chemin] = lire_docx(chemin) if chemin.endswith(".docx") else lire_odt(chemin)
        except Exception as e:  # reported, never swallowed: the test fails on it
            sortie[chemin] = {"erreur": f"{type(e).__name__}: {e}"}
    json.dump(sortie, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main()
