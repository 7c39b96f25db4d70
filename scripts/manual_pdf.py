#!/usr/bin/env python3
"""manual_pdf.py MANUAL.md OUT.pdf: builds the user's manual as a PDF.

The Markdown text (with its pictures, named relative to it) becomes one
HTML page: a cover, a table of contents whose page numbers the layout
fills in, and the chapters, each on a new page.  Headings of the first and
second level become the PDF's bookmarks and named destinations (their ids).
The SHA-256 of the text is written as the PDF's keywords, so that a check
can tell a PDF built from an older text.
"""
import hashlib
import html
import pathlib
import re
import sys

import markdown
from weasyprint import HTML

CSS = """
@page {
  size: A4;
  margin: 22mm 20mm 22mm 20mm;
  @bottom-center { content: counter(page); font-family: "Liberation Sans", sans-serif;
                   font-size: 9pt; color: #555; }
  @top-right { content: "Prestadores - Varenta · Manual de Uso del Sistema";
               font-family: "Liberation Sans", sans-serif; font-size: 8pt; color: #777; }
}
@page portada { @bottom-center { content: none; } @top-right { content: none; } }
body { font-family: "Liberation Sans", sans-serif; font-size: 10.5pt; line-height: 1.4; }
.portada { page: portada; text-align: center; padding-top: 70mm; page-break-after: always; }
.portada h1 { font-size: 28pt; margin: 0; bookmark-level: none; page-break-before: avoid; }
.portada p { font-size: 16pt; color: #333; }
.indice { page-break-after: always; }
.indice h2 { bookmark-level: none; }
.indice ul { list-style: none; padding: 0; }
.indice li.n1 { margin-top: 5pt; font-weight: bold; }
.indice li.n2 { margin-left: 14pt; }
.indice a { color: black; text-decoration: none; }
.indice a::after { content: leader('.') target-counter(attr(href), page); }
h1 { page-break-before: always; color: #123f7a; font-size: 20pt;
     border-bottom: 1.5pt solid #123f7a; padding-bottom: 3pt; }
h2 { color: #123f7a; font-size: 14pt; margin-top: 16pt; page-break-after: avoid; }
h1, h2 { page-break-after: avoid; }
img { display: block; max-width: 100%; max-height: 95mm; margin: 8pt auto 2pt auto;
      border: 0.5pt solid #999; page-break-inside: avoid; }
p.figura { text-align: center; font-size: 9pt; color: #444; margin-top: 0; }
table { border-collapse: collapse; width: 100%; margin: 6pt 0; font-size: 9.5pt;
        page-break-inside: auto; }
tr { page-break-inside: avoid; }
th, td { border: 0.5pt solid #999; padding: 3pt 5pt; vertical-align: top; text-align: left; }
th { background: #e4ebf5; }
blockquote { margin: 8pt 0; padding: 6pt 10pt; background: #fff4d6;
             border-left: 3pt solid #d69e00; }
pre { background: #f2f2f2; padding: 6pt; font-size: 9pt; }
code { font-family: "Liberation Mono", monospace; font-size: 9pt; }
"""


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    raw = source.read_text(encoding="utf-8")
    digest = hashlib.sha256(raw.encode("utf-8")).hexdigest()
    front = {}
    text = raw
    m = re.match(r"---\n(.*?)\n---\n", raw, re.S)
    if m:
        for line in m.group(1).splitlines():
            k, _, v = line.partition(":")
            front[k.strip()] = v.strip()
        text = raw[m.end():]

    # The table of contents, from the headings outside indented blocks.
    toc = []
    for line in text.splitlines():
        h = re.match(r"(#{1,2}) (.*?) \{#([\w-]+)\}\s*$", line)
        if h:
            toc.append((len(h.group(1)), h.group(2), h.group(3)))
    items = "".join(
        f'<li class="n{n}"><a href="#{i}">{html.escape(t)}</a></li>' for n, t, i in toc)

    body = markdown.markdown(text, extensions=["tables", "attr_list"])
    # A picture alone in its paragraph gets its description as a caption.
    body = re.sub(r'<p>(<img alt="([^"]*)"[^>]*>)</p>',
                  r'<p>\1</p><p class="figura">\2</p>', body)
    titulo = html.escape(front.get("titulo", ""))
    subtitulo = html.escape(front.get("subtitulo", ""))
    page = f"""<!DOCTYPE html><html lang="es"><head><meta charset="utf-8">
<title>{subtitulo}</title><meta name="author" content="{titulo}">
<meta name="keywords" content="{digest}"><style>{CSS}</style></head><body>
<div class="portada"><h1>{titulo}</h1><p>{subtitulo}</p></div>
<div class="indice"><h2>Índice</h2><ul>{items}</ul></div>
{body}</body></html>"""
    HTML(string=page, base_url=str(source.parent.resolve()) + "/").write_pdf(str(out))


if __name__ == "__main__":
    main()
