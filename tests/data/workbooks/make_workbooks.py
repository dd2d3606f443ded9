#!/usr/bin/env python3
"""Makes the workbook fixtures of the spreadsheet reader tests.

A plain Office Open XML workbook is written here (standard library only) and handed to
LibreOffice Calc, which saves it as .xlsx, .ods and .xls: the committed fixtures are what
Calc wrote. The expected texts (shown-N.csv for sheet N) are Calc's own export of every sheet
"as shown", so they are what Calc displays. logic.xlsx and logic.xls hold booleans and
formula results; their expected texts are written in the test. Run once with LibreOffice installed:

    python3 make_workbooks.py OUTPUT_FOLDER

It runs with LANG=C (Calc's en-US locale: "." decimal, "," thousands, English month names);
the tests pin the same separators and names. Nothing here runs during the tests.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

# (cell, kind, value, number format or None). Kinds: n number, s text, b boolean, f formula
# (value is the formula, computed by Calc).
FORMATS = [
    ("A1", "s", "Texto", None), ("B1", "s", "Año ñandú €", None),
    ("A2", "s", "Entero", None), ("B2", "n", 42, None),
    ("A3", "s", "General", None), ("B3", "n", 3.25, None),
    ("A4", "s", "Dos decimales", None), ("B4", "n", 2.5, "0.00"),
    ("A5", "s", "Miles", None), ("B5", "n", 1234567.89, "#,##0"),
    ("A6", "s", "Miles y decimales", None), ("B6", "n", -1234.5, "#,##0.00"),
    ("A7", "s", "Porcentaje", None), ("B7", "n", 0.256, "0%"),
    ("A8", "s", "Porcentaje 2", None), ("B8", "n", 0.256, "0.00%"),
    ("A9", "s", "Cientifico", None), ("B9", "n", 12345, "0.00E+00"),
    ("A10", "s", "Fecha", None), ("B10", "n", 40303, "dd/mm/yyyy"),
    ("A11", "s", "Fecha ISO", None), ("B11", "n", 40303, "yyyy-mm-dd"),
    ("A12", "s", "Mes", None), ("B12", "n", 40303, "d mmm yyyy"),
    ("A13", "s", "Mes largo", None), ("B13", "n", 40303, "mmmm"),
    ("A14", "s", "Hora", None), ("B14", "n", 0.75, "hh:mm:ss"),
    ("A15", "s", "Fecha y hora", None), ("B15", "n", 40303.5625, "dd/mm/yyyy hh:mm"),
    ("A16", "s", "Horas", None), ("B16", "n", 1.5, "[h]:mm"),
    ("A17", "s", "Moneda", None), ("B17", "n", 1234.5, '#,##0.00 "EUR"'),
    ("A18", "s", "Negativo", None), ("B18", "n", -3.14159, "0.00;[Red]-0.00"),
    ("A19", "s", "Texto numero", None), ("B19", "s", "007", "@"),
    ("A20", "s", "Formula", None), ("B20", "f", "B2*2", None),
    ("A21", "s", "Error", None), ("B21", "f", "1/0", None),
    ("A22", "s", "Vacia", None),
    ("A23", "s", "Muchos decimales", None), ("B23", "n", 3.14159265358979, None),
    ("A24", "s", "Grande", None), ("B24", "n", 123456789012, None),
    ("A25", "s", "Pequeno", None), ("B25", "n", 0.000123, None),
    ("A26", "s", "Negativo general", None), ("B26", "n", -0.5, None),
    ("A27", "s", "Fecha corta", None), ("B27", "n", 40303, "d/m/yy"),
    ("A28", "s", "Un decimal", None), ("B28", "n", 0.05, "0.0"),
    ("A29", "s", "Texto formula", None), ("B29", "f", 'A1&"-"&B2', None),
    ("A30", "s", "Entero con decimales", None), ("B30", "n", 7, "0.000"),
    ("A31", "s", "Segundos", None), ("B31", "n", 0.000694444444444444, "mm:ss"),
    ("A32", "s", "AM/PM", None), ("B32", "n", 0.8125, "h:mm AM/PM"),
    ("C22", "s", "tras vacia", None),
]
SECOND = [("A1", "s", "segunda", None), ("C3", "n", 42, None), ("E10", "s", "lejos", None)]
# Equal neighbours: Calc stores them as repeated cells and rows in OpenDocument files.
REPEATED = [(f"{c}{r}", "s", "x", None) for r in (1, 2, 3) for c in "ABCDE"] + \
           [(f"{c}4", "n", 7, None) for c in "ABCDEFGH"] + [("B100", "s", "fin", None)]
SHEETS = [("Hoja1", FORMATS), ("Hoja2", SECOND), ("DATOS", REPEATED), ("Año", [("A1", "s", "ñ", None)])]
# Booleans and formula results of every kind (logic.xlsx and logic.xls).
LOGIC = [
    ("A1", "s", "Verdadero", None), ("B1", "b", True, None),
    ("A2", "s", "Falso", None), ("B2", "b", False, None),
    ("A3", "s", "Comparacion", None), ("B3", "f", "1<2", None),
    ("A4", "s", "Y", None), ("B4", "f", "AND(B1,B2)", None),
    ("A5", "s", "Texto vacio", None), ("B5", "f", '""', None),
    ("A6", "s", "Texto largo", None), ("B6", "f", 'REPT("ab",300)', None),
    ("A7", "s", "No disponible", None), ("B7", "f", "NA()", None),
    ("A8", "s", "Formula con formato", None), ("B8", "f", "1/8", "0.0%"),
    ("A9", "s", "Fecha calculada", None), ("B9", "f", "DATE(2010,5,5)+1", "dd/mm/yyyy"),
]


def sheet_xml(cells, styles):
    rows = {}
    for ref, kind, value, fmt in cells:
        r = int("".join(ch for ch in ref if ch.isdigit()))
        rows.setdefault(r, []).append((ref, kind, value, fmt))
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    for r in sorted(rows):
        out.append(f'<row r="{r}">')
        for ref, kind, value, fmt in rows[r]:
            s = f' s="{styles[fmt]}"' if fmt else ""
            if kind == "s":
                out.append(f'<c r="{ref}" t="inlineStr"{s}><is><t>{escape(value)}</t></is></c>')
            elif kind == "b":
                out.append(f'<c r="{ref}" t="b"{s}><v>{1 if value else 0}</v></c>')
            elif kind == "f":
                out.append(f'<c r="{ref}"{s}><f>{escape(value)}</f></c>')
            else:
                out.append(f'<c r="{ref}"{s}><v>{value!r}</v></c>')
        out.append("</row>")
    out.append("</sheetData></worksheet>")
    return "".join(out)


def write_source(path, sheets=SHEETS):
    formats = []
    for _, cells in sheets:
        for _, _, _, fmt in cells:
            if fmt and fmt not in formats:
                formats.append(fmt)
    styles = {fmt: i + 1 for i, fmt in enumerate(formats)}
    num_fmts = "".join(f'<numFmt numFmtId="{164 + i}" formatCode="{escape(f, {chr(34): "&quot;"})}"/>'
                       for i, f in enumerate(formats))
    xfs = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>' + "".join(
        f'<xf numFmtId="{164 + i}" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/>'
        for i in range(len(formats)))
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
                   + "".join(f'<Override PartName="/xl/worksheets/sheet{i + 1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                             for i in range(len(sheets))) + "</Types>")
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?><workbook {ns} xmlns:r="{rel}"><sheets>'
                   + "".join(f'<sheet name="{escape(n)}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, (n, _) in enumerate(sheets))
                   + "</sheets></workbook>")
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   + "".join(f'<Relationship Id="rId{i + 1}" Type="{rel}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>' for i in range(len(sheets)))
                   + f'<Relationship Id="rId{len(sheets) + 1}" Type="{rel}/styles" Target="styles.xml"/></Relationships>')
        z.writestr("xl/styles.xml",
                   f'<?xml version="1.0" encoding="UTF-8"?><styleSheet {ns}><numFmts count="{len(formats)}">{num_fmts}</numFmts>'
                   '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                   '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
                   '<borders count="1"><border/></borders>'
                   '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                   f'<cellXfs count="{len(formats) + 1}">{xfs}</cellXfs></styleSheet>')
        for i, (_, cells) in enumerate(sheets):
            z.writestr(f"xl/worksheets/sheet{i + 1}.xml", sheet_xml(cells, styles))


def soffice(args, cwd):
    env = dict(os.environ, LANG="C", LC_ALL="C")
    subprocess.run(["soffice", "--headless", "--norestore"] + args, cwd=cwd, env=env, check=True)


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "source.xlsx")
        write_source(src)
        for target in ("xlsx", "ods", "xls"):
            conv = os.path.join(tmp, target)
            os.makedirs(conv)
            soffice(["--convert-to", target, "--outdir", conv, src], tmp)
            shutil.copy(os.path.join(conv, "source." + target), os.path.join(out, "formats." + target))
        logic = os.path.join(tmp, "logic.xlsx")
        write_source(logic, [("Logica", LOGIC)])
        for target in ("xlsx", "xls"):
            conv = os.path.join(tmp, "logic-" + target)
            os.makedirs(conv)
            soffice(["--convert-to", target, "--outdir", conv, logic], tmp)
            shutil.copy(os.path.join(conv, "logic." + target), os.path.join(out, "logic." + target))
        # Every sheet as shown, UTF-8, one file per sheet.
        csv = os.path.join(tmp, "csv")
        os.makedirs(csv)
        soffice(["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                 "--outdir", csv, os.path.join(out, "formats.ods")], tmp)
        for index, (sheet, _) in enumerate(SHEETS, start=1):
            shutil.copy(os.path.join(csv, f"formats-{sheet}.csv"), os.path.join(out, f"shown-{index}.csv"))


if __name__ == "__main__":
    main()
