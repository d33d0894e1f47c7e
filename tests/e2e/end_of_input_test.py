#!/usr/bin/env python3
"""Once standard input has reported its end, every later `,` reads 255 without asking again.

    end_of_input_test.py terminal PLIX PLIX_DRAW     through a pseudo-terminal
    end_of_input_test.py read_count PLIX PLIX_DRAW   counts read() calls with strace

The programs are drawn from brainfuck with the built plix-draw. Exit status 77 means skipped.
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def draw(plix_draw, brainfuck, folder, name):
    path = os.path.join(folder, name)
    with open(path, "wb") as picture:
        subprocess.run([plix_draw], input=brainfuck.encode(), stdout=picture, check=True)
    return path


def terminal(plix, plix_draw, folder):
    # Four reads given "a", a line end and one Ctrl-D: the third read meets the end, the
    # fourth must not wait for a second Ctrl-D, and the line typed after it is never read.
    program = draw(plix_draw, ",.,.,.,.", folder, "read4.plix")
    controller, terminal_side = pty.openpty()
    try:
        os.write(controller, b"a\n\x04b\n")
        run = subprocess.Popen([plix, program], stdin=terminal_side, stdout=subprocess.PIPE)
        try:
            output, _ = run.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            run.kill()
            run.communicate()
            print("FAIL: plix still waits for input after one Ctrl-D")
            return 1
    finally:
        os.close(terminal_side)
        os.close(controller)
    expected = b"a\n\xff\xff"
    if output != expected:
        print(f"FAIL: output {output!r}, expected {expected!r}")
        return 1
    return 0


def read_count(plix, plix_draw, folder):
    if shutil.which("strace") is None:
        print("skipped: strace is not installed")
        return SKIPPED
    failed = 0
    # LeakSanitizer cannot run under ptrace; the sanitizer build is traced without it.
    options = os.environ.get("ASAN_OPTIONS")
    environment = dict(os.environ, ASAN_OPTIONS=(options + ":" if options else "") + "detect_leaks=0")
    # The same program reading 10 and 2,000 times past the end must ask the system once.
    for reads in (10, 2000):
        tens, ones = divmod(reads, 10)
        brainfuck = "+" * tens + "[>" + "," * 10 + "<-]" + "," * ones + "."
        program = draw(plix_draw, brainfuck, folder, f"read{reads}.plix")
        log = os.path.join(folder, f"strace{reads}.log")
        with open(os.devnull, "rb") as empty, open(os.path.join(folder, "out"), "wb") as out:
            subprocess.run(["strace", "-f", "-e", "trace=read", "-o", log, plix, program],
                           stdin=empty, stdout=out, env=environment, check=True)
        with open(log) as trace:
            standard_input_reads = sum(1 for line in trace if "read(0," in line)
        if standard_input_reads != 1:
            print(f"FAIL: {reads} reads past the end made {standard_input_reads} read() calls "
                  "on standard input, expected 1")
            failed = 1
    return failed


def main():
    check, plix, plix_draw = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        return {"terminal": terminal, "read_count": read_count}[check](plix, plix_draw, folder)


if __name__ == "__main__":
    sys.exit(main())
