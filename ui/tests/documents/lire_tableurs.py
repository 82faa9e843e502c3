#!/usr/bin/env python3
"""Reads spreadsheets back with independent readers (openpyxl for .xlsx, odfpy for .ods) and prints,
as JSON, per file and per worksheet: the cell texts row by row, the merges, the column widths and the
row heights as each reader understands them, and the print setup (orientation, fitting, paper, the
rows repeated on each page, the rows with wrapped cells). Usage: lire_tableurs.py FILE..."""
import json
import sys


def lire_xlsx(chemin):
    import openpyxl
    from openpyxl.utils import get_column_letter
    classeur = openpyxl.load_workbook(chemin)
    feuilles = []
    for ws in classeur.worksheets:
        lignes = [["" if v is None else v for v in ligne] for ligne in ws.iter_rows(values_only=True)]
        largeurs = {}
        for lettre, dim in ws.column_dimensions.items():
            if dim.width and dim.customWidth:
                largeurs[lettre] = round(dim.width, 2)
        hauteurs = {str(i): d.height for i, d in ws.row_dimensions.items() if d.height}
        mise = ws.page_setup
        page = {
            "orientation": mise.orientation,
            "largeur": mise.fitToWidth,
            "hauteur": mise.fitToHeight,
            "papier": mise.paperSize,
            "ajuster": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
            "titres": ws.print_title_rows,
            "renvois": sorted({c.row for ligne in ws.iter_rows() for c in ligne if c.alignment.wrap_text}),
        }
        feuilles.append({
            "nom": ws.title,
            "lignes": lignes,
            "fusions": sorted(str(r) for r in ws.merged_cells.ranges),
            "largeurs": largeurs,
            "hauteurs": hauteurs,
            "page": page,
            "colonnes": [get_column_letter(i) for i in range(1, ws.max_column + 1)],
        })
    return feuilles


def texte_odf(element):
    from odf import teletype
    return "\n".join(teletype.extractText(p) for p in element.childNodes if getattr(p, "qname", (None, ""))[1] == "p")


def lire_ods(chemin):
    from odf.opendocument import load
    from odf.namespaces import TABLENS, STYLENS, FONS
    doc = load(chemin)
    largeurs_styles, hauteurs_styles, renvoi_styles, maitres_styles, mises = {}, {}, set(), {}, {}
    for style in doc.automaticstyles.childNodes:
        if not hasattr(style, "qname"):
            continue
        nom = style.getAttrNS(STYLENS, "name")
        for p in style.childNodes:
            if not hasattr(p, "qname"):
                continue
            if p.qname[1] == "table-column-properties":
                largeurs_styles[nom] = p.getAttrNS(STYLENS, "column-width")
            if p.qname[1] == "table-row-properties":
                hauteurs_styles[nom] = p.getAttrNS(STYLENS, "row-height")
            if p.qname[1] == "table-cell-properties" and p.getAttrNS(FONS, "wrap-option") == "wrap":
                renvoi_styles.add(nom)
            if p.qname[1] == "table-properties":
                maitres_styles[nom] = style.getAttrNS(STYLENS, "master-page-name")
            # The page layouts of styles.xml, which odfpy reads among the automatic styles.
            if p.qname[1] == "page-layout-properties":
                mises[nom] = {
                    "orientation": p.getAttrNS(STYLENS, "print-orientation"),
                    "largeur": p.getAttrNS(STYLENS, "scale-to-X"),
                    "hauteur": p.getAttrNS(STYLENS, "scale-to-Y"),
                    "papier": [p.getAttrNS(FONS, "page-width"), p.getAttrNS(FONS, "page-height")],
                }
    mises_maitres = {m.getAttrNS(STYLENS, "name"): mises.get(m.getAttrNS(STYLENS, "page-layout-name"))
                     for m in doc.masterstyles.childNodes if hasattr(m, "qname")}
    feuilles = []
    # SheetJS files: doc.spreadsheet may be a white-space node, so tables are searched from the body.
    for table in doc.body.getElementsByType(__import__("odf.table", fromlist=["Table"]).Table):
        lignes, fusions, largeurs, hauteurs, titres, renvois = [], [], [], {}, [], set()
        for col in table.getElementsByType(__import__("odf.table", fromlist=["TableColumn"]).TableColumn):
            largeurs.append(largeurs_styles.get(col.getAttrNS(TABLENS, "style-name"), ""))
        for r, row in enumerate(table.getElementsByType(__import__("odf.table", fromlist=["TableRow"]).TableRow)):
            if row.parentNode.qname[1] == "table-header-rows":
                titres.append(r + 1)
            style = row.getAttrNS(TABLENS, "style-name")
            if style:
                hauteurs[str(r + 1)] = hauteurs_styles.get(style, "")
            cellules = []
            for c, cell in enumerate(n for n in row.childNodes if hasattr(n, "qname") and n.qname[1] in ("table-cell", "covered-table-cell")):
                span = cell.getAttrNS(TABLENS, "number-columns-spanned")
                if span and int(span) > 1:
                    fusions.append([r, c, int(span)])
                if cell.getAttrNS(TABLENS, "style-name") in renvoi_styles:
                    renvois.add(r + 1)
                repetition = int(cell.getAttrNS(TABLENS, "number-columns-repeated") or 1)
                valeur = cell.getAttrNS(__import__("odf.namespaces", fromlist=["OFFICENS"]).OFFICENS, "value")
                t = texte_odf(cell)
                cellules.extend([float(valeur) if valeur else t] * min(repetition, 50))
            while cellules and cellules[-1] == "":
                cellules.pop()
            lignes.append(cellules)
        while lignes and not lignes[-1]:
            lignes.pop()
        page = dict(mises_maitres.get(maitres_styles.get(table.getAttrNS(TABLENS, "style-name"))) or {})
        page.update({"titres": titres, "renvois": sorted(renvois)})
        feuilles.append({"nom": table.getAttrNS(TABLENS, "name"), "lignes": lignes, "fusions": fusions, "largeurs": largeurs,
                         "hauteurs": hauteurs, "page": page})
    return feuilles


def main():
    sortie = {}
    for chemin in sys.argv[1:]:
        try:
            sortie[chemin] = lire_xlsx(chemin) if chemin.endswith(".xlsx") else lire_ods(chemin)
        except Exception as e:  # reported, never swallowed: the test fails on it
            sortie[chemin] = {"erreur": f"{type(e).__name__}: {e}"}
    json.dump(sortie, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main()
