#!/usr/bin/env python3
"""Builds the playground into one folder: the page's files, the module, the examples menu
(every picture in examples/ and a few corpus programs drawn by plix-draw), and one
self-contained HTML file with all of it inlined, which works opened from disk."""
import argparse
import base64
import json
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE / "src"
# Corpus programs drawn for the examples menu, with the width each is drawn at.
DRAWN_PROGRAMS = [("squares", 80), ("sierpinski", 80), ("rot13", 80), ("factor", 120), ("mandelbrot", 200)]
IMPORT = re.compile(r"^import \{[^}]*\} from '\./([\w-]+\.js)';\n", re.M)
EXPORT = re.compile(r"^export (?=(async )?(function|class|const|let) )", re.M)
EXPORT_LIST = re.compile(r"^export \{[^}]*\};\n", re.M)
TOP_LEVEL_NAME = re.compile(r"^(?:export )?(?:async )?(?:function|class|const|let) (\w+)", re.M)


def examples(examples_dir, corpus_dir, draw):
    found = []
    for picture in sorted(examples_dir.glob("*.plix")):
        found.append({"name": picture.name, "picture": base64.b64encode(picture.read_bytes()).decode()})
    for name, width in DRAWN_PROGRAMS:
        program = corpus_dir / f"{name}.b"
        if not program.exists():
            continue
        drawn = subprocess.run([str(draw), "--width", str(width), str(program)], check=True, capture_output=True).stdout
        entry = {"name": f"{name}.plix (drawn from {name}.b)", "picture": base64.b64encode(drawn).decode()}
        found.append(entry)
    return found


def module_order(entry, sources):
    """The modules `entry` needs, each after the modules it imports."""
    order, seen = [], set()
    stack = [(entry, False)]
    while stack:
        name, expanded = stack.pop()
        if expanded:
            order.append(name)
            continue
        if name in seen:
            continue
        seen.add(name)
        stack.append((name, True))
        for imported in reversed(IMPORT.findall(sources[name])):
            if imported not in seen:
                stack.append((imported, False))
    return order


def inline_modules(entry, sources):
    """One script of the modules `entry` needs: imports dropped, exports made plain. The
    modules keep their top-level names distinct, which this checks."""
    names = {}
    parts = []
    for module in module_order(entry, sources):
        text = sources[module]
        for name in TOP_LEVEL_NAME.findall(text):
            if name in names:
                sys.exit(f"build.py: {name} is declared in both {names[name]} and {module}")
            names[name] = module
        text = EXPORT_LIST.sub("", EXPORT.sub("", IMPORT.sub("", text)))
        parts.append(f"// ---- {module}\n{text}")
    return "\n".join(parts)


def script_safe(text):
    return text.replace("</script", "<\\/script")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wasm", required=True, type=pathlib.Path)
    parser.add_argument("--draw", required=True, type=pathlib.Path, help="the plix-draw executable")
    parser.add_argument("--examples", required=True, type=pathlib.Path)
    parser.add_argument("--corpus", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    arguments = parser.parse_args()

    out = arguments.out
    out.mkdir(parents=True, exist_ok=True)
    for path in SOURCE.iterdir():
        shutil.copy(path, out / path.name)
    shutil.copy(arguments.wasm, out / "plix.wasm")
    example_list = examples(arguments.examples, arguments.corpus, arguments.draw)
    (out / "examples-data.js").write_text(
        "// Made by build.py: the examples menu.\nexport const EXAMPLES = " + json.dumps(example_list, indent=0) + ";\n")

    sources = {path.name: path.read_text() for path in out.glob("*.js")}
    page = (out / "index.html").read_text()
    style = (out / "style.css").read_text()
    wasm = base64.b64encode(arguments.wasm.read_bytes()).decode()
    worker = inline_modules("worker.js", sources)
    inline = (
        f"<script>globalThis.PLIX_WASM_BASE64 = \"{wasm}\";\n"
        f"globalThis.PLIX_WORKER_SOURCE = {script_safe(json.dumps(worker))};</script>\n"
        f"<script type=\"module\">\n{script_safe(inline_modules('main.js', sources))}</script>"
    )
    page = page.replace('<link rel="stylesheet" href="style.css">', f"<style>\n{style}</style>")
    page = page.replace('<script type="module" src="main.js"></script>', inline)
    (out / "plix-playground.html").write_text(page)
    print(f"playground built in {out}: index.html, plix-playground.html (single file), "
          f"plix.wasm {arguments.wasm.stat().st_size} bytes, {len(example_list)} examples")


if __name__ == "__main__":
    main()
