#!/usr/bin/env python3
"""The picture of the layers in docs/DESIGN.md against the one the build draws from the CMake
targets (build/docs/layers.mmd). Without --update it fails, showing the difference, when they
disagree; with --update it writes the build's picture into the document."""
import argparse
import difflib
import pathlib
import re
import sys

# The picture is the Mermaid block that follows this line in the document.
MARKER = "<!-- layers: drawn by the build from the CMake targets -->"
BLOCK = re.compile(re.escape(MARKER) + r"\n```mermaid\n(.*?)```\n", re.S)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("picture", type=pathlib.Path, help="the build's layers.mmd")
    parser.add_argument("document", type=pathlib.Path, help="docs/DESIGN.md")
    parser.add_argument("--update", action="store_true", help="write the picture into the document")
    args = parser.parse_args()

    drawn = args.picture.read_text()
    text = args.document.read_text()
    found = BLOCK.search(text)
    if not found:
        sys.exit(f"{args.document}: no Mermaid block after the line {MARKER!r}")
    if found.group(1) == drawn:
        return
    if args.update:
        start, end = found.span(1)
        args.document.write_text(text[:start] + drawn + text[end:])
        print(f"{args.document}: the picture of the layers is the build's now")
        return
    sys.stdout.writelines(difflib.unified_diff(
        found.group(1).splitlines(keepends=True), drawn.splitlines(keepends=True),
        f"{args.document} (the picture shown)", f"{args.picture} (the targets as built)"))
    sys.exit("The layers have changed: run scripts/layer-picture and commit docs/DESIGN.md.")


if __name__ == "__main__":
    main()
