#!/usr/bin/env python3
"""check_manual.py REPO: keeps the user's manual true to the program.

- every text the manual quotes between « and » is a caption or message the
  program has (its templates and its sources, with the accelerator's & left
  out, C++ literals joined and line breaks read as spaces);
- every picture it names is in docs/manual/img, and every picture there is
  named;
- the committed PDF was built from this very text (its keywords hold the
  text's SHA-256), shows every chapter title, holds one image per picture,
  and its bookmarks are the text's chapter and section titles, in order.
Needs poppler-utils (pdftotext, pdfimages, pdfinfo).
"""
import hashlib
import pathlib
import re
import subprocess
import sys

repo = pathlib.Path(sys.argv[1])
manual_dir = repo / "docs" / "manual"
text = (manual_dir / "manual.md").read_text(encoding="utf-8")
pdf = manual_dir / "manual-de-uso.pdf"
bad = []


def squeeze(s):
    return re.sub(r"\s+", " ", s).strip()


def program_texts():
    parts = []
    for path in sorted((repo / "resources" / "templates").glob("*.dlg")):
        parts.append(path.read_text(encoding="utf-8"))
    for folder in ("src/app", "src/ui"):
        for path in sorted((repo / folder).rglob("*")):
            if path.suffix in (".cc", ".h"):
                src = path.read_text(encoding="utf-8")
                src = re.sub(r'"\s*\n\s*"', "", src)  # adjacent literals
                parts.append(src)
    corpus = "\n".join(parts).replace("&", "")
    corpus = corpus.replace("\\r", " ").replace("\\n", " ").replace('\\"', '"')
    return squeeze(corpus)


corpus = program_texts()
quoted = re.findall(r"«([^»]+)»", text)
if not quoted:
    bad.append("the manual quotes no program text")
for q in sorted(set(quoted)):
    if squeeze(q) not in corpus:
        bad.append(f"quoted text not in the program: «{q}»")

named = re.findall(r"!\[[^\]]*\]\((img/[^)]+)\)", text)
for n in named:
    if not (manual_dir / n).is_file():
        bad.append(f"missing picture {n}")
on_disk = {f"img/{p.name}" for p in (manual_dir / "img").glob("*.png")}
for extra in sorted(on_disk - set(named)):
    bad.append(f"picture not named by the manual: {extra}")

headings = [(len(h), squeeze(t)) for h, t in
            re.findall(r"^(#{1,2}) (.*?) \{#[\w-]+\}\s*$", text, re.M)]


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout.decode("utf-8", "replace")


def pdf_string(token):
    if token.startswith("<"):
        raw = bytes.fromhex(token[1:-1])
        return raw[2:].decode("utf-16-be") if raw[:2] == b"\xfe\xff" else raw.decode("latin-1")
    s = token[1:-1]
    s = re.sub(r"\\([()\\])", r"\1", s)
    return s


if not pdf.is_file():
    bad.append(f"missing {pdf}")
else:
    info = run("pdfinfo", str(pdf))
    digest = hashlib.sha256(text.encode("utf-8")).hexdigest()
    if digest not in info:
        bad.append("the PDF was built from another text: run bash scripts/manual.sh")
    body = squeeze(run("pdftotext", str(pdf), "-"))
    for level, title in headings:
        if title not in body:
            bad.append(f"title missing from the PDF: {title}")
    images = [l for l in run("pdfimages", "-list", str(pdf)).splitlines()[2:] if l.strip()]
    if len(images) < len(set(named)):
        bad.append(f"the PDF holds {len(images)} images, the manual names {len(set(named))}")
    # The outline's entries carry /Parent; the document's title does not.
    raw = pdf.read_bytes().decode("latin-1")
    marks = [squeeze(pdf_string(t)) for t in
             re.findall(r"/Title (\((?:[^()\\]|\\.)*\)|<[0-9a-fA-F]*>)[^>]*?/Parent", raw)]
    if not marks:
        marks = [squeeze(pdf_string(t)) for t in
                 re.findall(r"/Title (\((?:[^()\\]|\\.)*\)|<[0-9a-fA-F]*>)", raw)][1:]
    if marks != [t for _, t in headings]:
        bad.append(f"bookmarks {marks} differ from the headings {[t for _, t in headings]}")

for b in bad:
    print("manual:", b, file=sys.stderr)
print(f"manual: {len(set(quoted))} quoted texts, {len(named)} pictures, {len(headings)} headings")
sys.exit(1 if bad else 0)
