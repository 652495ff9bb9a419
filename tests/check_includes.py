#!/usr/bin/env python3
"""Checks every quoted #include of src/ and platform/ against the layout table of README.md.

The table under "Layout and conventions" is the allow-list: its first column names a folder
(`core/`, `dsp/kernels/`, ...), its last column the folders whose headers that folder may
include. A folder may always include itself; every folder of src/ may include the platform
layers; the platform layers include only each other. A quoted include that names no file of
src/ or platform/, or a source file in a folder the table does not list, is an error too.

The plug-in core and the processing side (BELOW_GUI) are held tighter than the table: through
no chain of includes may their sources reach a header of gui/, whatever the table says, so the
GUI toolkit stays a library on top of them (it reaches back only through the plug-in core's
editor hook) and the DSP never builds against its controls and windows.

    check_includes.py [ROOT]     checks the tree at ROOT (default: the checkout of this file)
    check_includes.py --self-test

Exits 0 when every edge is allowed, 1 with one line per offending include otherwise.
"""
import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ROW = re.compile(r"^\|\s*`([a-z0-9/]+)/`\s*\|.*\|([^|]*)\|\s*$")
PLATFORM = "platform"
BELOW_GUI = ("algorithm", "control", "core", "dsp", "generator", "io", "modular", "modules", "multiband",
             "plugin")


def read_allow_list(readme):
    """{folder: set of folders it may include}, from the README's layout table."""
    allowed = {}
    in_section = False
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_section = line.strip() == "## Layout and conventions"
                continue
            match = ROW.match(line) if in_section else None
            if match:
                folder = match.group(1)
                targets = set(t.rstrip("/") for t in re.findall(r"`([a-z0-9/]+)`", match.group(2)))
                allowed[folder] = targets | {folder}
    if not allowed:
        raise SystemExit(f"{readme}: no layout table under '## Layout and conventions'")
    return allowed


def folder_of(relative, folders):
    """The longest folder of the table that holds the file (src/ is left off)."""
    parts = relative.split("/")
    if parts[0] == PLATFORM:
        return PLATFORM
    parts = parts[1:-1]
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in folders:
            return candidate
    return None


def resolve(root, including, name):
    """The file an include names, relative to root: beside the including file, then src/,
    then platform/ (the two include directories of the build)."""
    for base in (os.path.dirname(including), "src", PLATFORM):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def gui_reached(root, path, includes):
    """The first header of gui/ that path reaches, with the chain to it."""
    chains = {path: [path]}
    pending = [path]
    while pending:
        current = pending.pop()
        for target in includes(current):
            if target in chains:
                continue
            chains[target] = chains[current] + [target]
            if target.startswith("src/gui/"):
                return chains[target]
            pending.append(target)
    return None


def check(root):
    allowed = read_allow_list(os.path.join(root, "README.md"))
    folders = set(allowed) - {PLATFORM}
    errors = []
    edges = {}

    def includes(path):
        if path not in edges:
            edges[path] = []
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for line in f:
                    match = INCLUDE.match(line)
                    target = resolve(root, path, match.group(1)) if match else None
                    if target is not None:
                        edges[path].append(target)
        return edges[path]

    for top in ("src", PLATFORM):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, file_name), root).replace(os.sep, "/")
                source = folder_of(path, allowed)
                if source is None:
                    errors.append(f"{path}: its folder is not in the layout table of README.md")
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target_path = resolve(root, path, match.group(1))
                        if target_path is None:
                            errors.append(f"{path}:{number}: \"{match.group(1)}\" names no file of src/ or platform/")
                            continue
                        target = folder_of(target_path, allowed)
                        if target == PLATFORM and source in folders:
                            continue
                        if target not in allowed[source]:
                            errors.append(f"{path}:{number}: {source}/ may not include {target}/ (\"{match.group(1)}\")")
                if source.split("/")[0] in BELOW_GUI:
                    chain = gui_reached(root, path, includes)
                    if chain is not None:
                        errors.append(f"{path}: {source}/ may not reach {chain[-1]} (through "
                                      + " -> ".join(chain[1:-1] or ["a direct include"]) + ")")
    return errors


def self_test():
    """Upward includes in a small tree must be reported, allowed ones must not; the plug-in
    core and the processing side must not reach gui/ even where the table's rows would let
    them (here plugin/'s row names gui/ by mistake)."""
    readme = ("# T\n\n## Layout and conventions\n\n| Folder | Holds | May include |\n"
              "| --- | --- | --- |\n| `core/` | base | (nothing) |\n| `dsp/` | blocks | `core/` `plugin/` |\n"
              "| `gui/` | toolkit | `core/` `plugin/` |\n| `plugin/` | core | `core/` `gui/` |\n"
              "| `hosts/` | adapters | `plugin/` `gui/` |\n"
              "| `platform/` | stand-ins | (nothing) |\n\n## Next\n\n| `io/` | not in the section | |\n")
    files = {
        "README.md": readme,
        "src/core/a.h": '#include "core/b.h"\n#include "win32/p.h"\n',
        "src/core/b.h": "",
        "src/dsp/c.h": '#include "core/a.h"\n#include "plugin/q.h"\n',
        "src/plugin/q.h": '#include "core/a.h"\n',
        "src/gui/w.h": '#include "plugin/q.h"\n',
        "src/hosts/h.h": '#include "gui/w.h"\n',
        "platform/win32/p.h": "",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        assert check(root) == [], check(root)
        faults = {
            "src/core/b.h": '#include "dsp/c.h"\n',
            "platform/win32/p.h": '#include "core/b.h"\n',
            "src/plugin/p.h": '#include "gui/w.h"\n',
            "src/dsp/e.h": '#include "plugin/p.h"\n',
            "src/io/d.h": '#include "core/missing.h"\n',
        }
        for name, text in faults.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        errors = check(root)
        expected = [
            'src/core/b.h:1: core/ may not include dsp/ ("dsp/c.h")',
            "src/io/d.h: its folder is not in the layout table of README.md",
            "src/plugin/p.h: plugin/ may not reach src/gui/w.h (through a direct include)",
            "src/dsp/e.h: dsp/ may not reach src/gui/w.h (through src/plugin/p.h)",
            'platform/win32/p.h:1: platform/ may not include core/ ("core/b.h")',
        ]
        assert sorted(errors) == sorted(expected), errors
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    errors = check(root)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} include(s) break the layering of README.md")
        return 1
    print("every include follows the layering of README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
