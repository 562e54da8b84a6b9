"""Checks the text layer of the help document against its source.

Usage: check_text.py SOURCE.html DOCUMENT.pdf
Every word of the source's body must come out of the PDF whole, as searching and copying in a
viewer see it: no ligature character (U+FB00..U+FB06) anywhere, no word split or joined, and
no text that the committed PDF lacks because it was not typeset again after an edit.
"""
import html
import re
import subprocess
import sys


def words(text):
    return set(re.findall(r"\w+", text))


def main():
    source, document = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        markup = f.read()
    body = markup[markup.index("<body>"):]
    source_text = html.unescape(re.sub(r"<[^>]+>", " ", body))
    pdf_text = subprocess.run(["pdftotext", "-enc", "UTF-8", document, "-"], check=True,
                              capture_output=True, text=True).stdout

    failures = []
    ligatures = sorted({c for c in pdf_text if 0xFB00 <= ord(c) <= 0xFB06})
    if ligatures:
        failures.append("ligatures in the text layer: " + " ".join(f"U+{ord(c):04X}" for c in ligatures))
    missing = sorted(words(source_text) - words(pdf_text))
    if missing:
        failures.append("words of the source not found whole in the PDF: " + ", ".join(missing))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
