#!/usr/bin/env python3
"""Runs every command the documentation shows and compares its output, so a stale line fails.

    doc_commands_test.py SOURCE_DIR BINARY_DIR DOCUMENT...

Convention, in Markdown: a fenced block tagged `console` holds commands, each on a line that
starts with "$ ", followed by exactly the standard output it prints. A "$" at the very end of a
block's last line is the next prompt: the output ends there without a line end. A fenced block
whose tag is followed by a file name (```plix worked.plix) is that file: it is written into the
scratch folder for later commands, or, when the repository has the file, must equal it. Every
fenced block needs a tag, so that a command cannot hide in an untagged block.

In a manual page the same holds for the lines between .EX and .EE when the first of them is
a command; other such blocks show a picture or a line of output.

The commands run one after the other in one scratch folder with bash, from a copy of
examples/ and the Makefile, with build/ linked to BINARY_DIR, which is also first on PATH.
Each must succeed; commands that cannot run inside the test suite are listed in EXEMPT.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Commands shown in the docs that no test run can make: the suite itself, long or
# machine-wide jobs, and tools that the ordinary build does not make.
EXEMPT = [
    "make test", "make test-sanitize", "make test-switch", "make test-package", "make test-web",
    "make fuzz", "make bench", "make package", "make playground", "make examples",
    "cmake --install", "apt-get", "sudo",
    "build-fuzz/", "build-release/", "bash bench/", "PLIX_DIFFERENTIAL_CASES=",
]

FENCE = re.compile(r"^```(.*)$")


def exempt(command):
    return any(command == prefix or command.startswith(prefix if prefix.endswith(("/", "="))
                                                       else prefix + " ")
               for prefix in EXEMPT)


def markdown_blocks(text):
    """(info string, lines) of each fenced block."""
    blocks, lines, info = [], None, None
    for line in text.split("\n"):
        match = FENCE.match(line)
        if match and lines is None:
            info, lines = match.group(1).strip(), []
        elif line.startswith("```") and lines is not None:
            blocks.append((info, lines))
            lines = None
        elif lines is not None:
            lines.append(line)
    return blocks


def roff_text(line):
    for escape, plain in ((r"\-", "-"), (r"\(aq", "'"), (r"\(dq", '"'), (r"\&", ""),
                          (r"\e", "\\"), (r"\\", "\\")):
        line = line.replace(escape, plain)
    return line


def manual_blocks(text):
    blocks, lines = [], None
    for line in text.split("\n"):
        if line.startswith(".EX"):
            lines = []
        elif line.startswith(".EE") and lines is not None:
            # Only a block that starts with a command is run; others show a picture or a line.
            starts_with_command = next((line for line in lines if line.strip()), "").startswith("$ ")
            blocks.append(("console" if starts_with_command else "text", lines))
            lines = None
        elif lines is not None:
            lines.append(roff_text(line))
    return blocks


def commands_of(lines):
    """(command, expected output) of each "$ " line of a console block."""
    steps = []
    for line in lines:
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif steps:
            steps[-1][1].append(line)
        elif line.strip():
            raise ValueError(f"output before any command: {line!r}")
    result = []
    for index, (command, output) in enumerate(steps):
        expected = "".join(line + "\n" for line in output)
        if index == len(steps) - 1 and output and output[-1].endswith("$"):
            expected = expected[:-2]
        result.append((command, expected))
    return result


def main():
    source, binaries, documents = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = 0
    ran = 0
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copytree(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        shutil.copy(os.path.join(source, "Makefile"), scratch)
        os.symlink(os.path.abspath(binaries), os.path.join(scratch, "build"))
        environment = dict(os.environ, PATH=os.path.abspath(binaries) + os.pathsep + os.environ["PATH"])
        for document in documents:
            name = os.path.relpath(document, source) if document.startswith(source) else document
            with open(document, encoding="utf-8") as handle:
                text = handle.read()
            blocks = manual_blocks(text) if re.search(r"\.\d$", document) else markdown_blocks(text)
            for info, lines in blocks:
                words = info.split()
                if not words:
                    print(f"FAIL {name}: a fenced block without a tag:\n  " + "\n  ".join(lines[:3]))
                    failures += 1
                    continue
                if len(words) > 1:
                    content = "".join(line + "\n" for line in lines)
                    path = os.path.join(scratch, words[1])
                    if os.path.exists(path):
                        with open(path, encoding="utf-8") as handle:
                            if handle.read() != content:
                                print(f"FAIL {name}: the block of {words[1]} differs from the file")
                                failures += 1
                    else:
                        with open(path, "w", encoding="utf-8") as handle:
                            handle.write(content)
                    continue
                if words[0] != "console":
                    continue
                for command, expected in commands_of(lines):
                    if exempt(command):
                        continue
                    ran += 1
                    run = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment,
                                         stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                    output = run.stdout.decode("utf-8", errors="replace")
                    if run.returncode != 0 or output != expected:
                        failures += 1
                        print(f"FAIL {name}: $ {command}\n  status {run.returncode}\n"
                              f"  expected {expected!r}\n  got      {output!r}")
                        if run.stderr:
                            print("  standard error: " + run.stderr.decode(errors="replace")[-2000:])
    print(f"{ran} commands run, {failures} failures")
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
