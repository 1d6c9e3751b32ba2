#!/usr/bin/env python3
"""No include of ours climbs out of the layers. The compiler finds a header of ours only through
the layer folders of the targets that a file's target links (cmake/velmor8_layers.cmake), with
one way round that: a quoted include is first looked for beside the file that has it, so
"../link/usb_device.h" from sim/ would reach link/ without a link. Every include of ours names
its header from the top of the tree ("link/usb_device.h") instead, or one in its own folder."""
import pathlib
import re
import sys

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = (".c", ".cpp", ".h", ".inc")


def offending_includes(top):
    for path in sorted(top.rglob("*")):
        relative = path.relative_to(top)
        if relative.parts[0].startswith(("build", ".")) or path.suffix not in SOURCES:
            continue
        for line_number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = QUOTED.match(line)
            if match and (match.group(1).startswith("/") or ".." in match.group(1).split("/")):
                yield f"{relative}:{line_number}: {line.strip()}"


def main():
    top = pathlib.Path(sys.argv[1])
    found = list(offending_includes(top))
    if found:
        print("\n".join(found))
        sys.exit("These includes reach past the layers: name the header from the top of the "
                 "tree and link the target that owns it.")


if __name__ == "__main__":
    main()
