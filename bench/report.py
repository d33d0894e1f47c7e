#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the hyperfine JSON exports of one `make bench`, and
refreshes the measured blocks of README.md (between <!-- NAME:start/end --> markers) from
the same figures. Every time is a median with the fastest and slowest run beside it.

Settings come from the environment as bench/lib.sh sets them; the defaults are lib.sh's,
so that the report can be rerun alone: python3 bench/report.py
"""

import datetime
import json
import os
import platform
import statistics
import subprocess
import textwrap
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
ROOT_DIR = BENCH_DIR.parent
WORK_DIR = Path(os.environ.get("WORK_DIR", ROOT_DIR / "build-release" / "bench"))
RESULTS_DIR = WORK_DIR / "results"
CORPUS_DIR = Path(os.environ.get("CORPUS_DIR", ROOT_DIR.parent / "shared" / "bf"))
RESULTS_FILE = Path(os.environ.get("RESULTS_FILE", BENCH_DIR / "RESULTS.md"))
README = Path(os.environ.get("README", ROOT_DIR / "README.md"))
WARMUP = int(os.environ.get("WARMUP", "2"))
BEEF_TIMEOUT = os.environ.get("BEEF_TIMEOUT", "400")
FLUSH_MIN_BYTES = int(os.environ.get("FLUSH_MIN_BYTES", "1000"))
# Targets against the naive compiled form.
PLIX_TARGET = 0.70
PORTABLE_TARGET = 2.0
# Nanoseconds per command compiled, and the whole of hanoi against the naive form that
# flushes every byte.
COMPILE_TARGET_NS = 20
PARTS_TARGET = 1.2


class Figure:
    """The runs of one command: its median and its spread."""

    def __init__(self, times, median=None):
        self.times = sorted(times)
        self.median = statistics.median(self.times) if median is None else median

    def __str__(self):
        factor, unit, digits = scale(self.median)
        low, high = (f"{t * factor:.{digits}f}" for t in (self.times[0], self.times[-1]))
        return f"{seconds(self.median)} ({low}–{high})"


def scale(value):
    """Factor, unit and decimals that show `value` seconds with three or four figures."""
    for limit, factor, unit, digits in ((0.01, 1e3, "ms", 2), (1, 1e3, "ms", 1), (10, 1, "s", 2), (100, 1, "s", 1)):
        if value < limit:
            return factor, unit, digits
    return 1, "s", 0


def seconds(value):
    factor, unit, digits = scale(value)
    return f"{value * factor:.{digits}f} {unit}"


def ratio(a, b):
    r = a / b
    return f"{r:.2f}x" if r < 10 else f"{r:.1f}x" if r < 100 else f"{r:.0f}x"


def runs(count):
    return f"{count} run{'' if count == 1 else 's'}"


def load(path):
    """The commands of a hyperfine JSON export: name to list of run times."""
    return {result["command"]: result["times"] for result in json.loads(path.read_text())["results"]}


def program_lines():
    for line in Path(os.environ.get("PROGRAMS_FILE", BENCH_DIR / "programs.txt")).read_text().splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            yield line.split()


def heavy_programs():
    """(name, input) of bench/programs.txt, input None for none."""
    for fields in program_lines():
        yield fields[0], None if fields[1] == "-" else fields[1]


class Target:
    """At most `factor` times a yardstick: the naive form, or with a trailing f the naive
    form that flushes every byte."""

    def __init__(self, text):
        self.flushed = text.endswith("f")
        self.factor = float(text.rstrip("f"))

    def held(self, median, figures):
        yardstick = figures.get("naive_flushed") if self.flushed else None
        return median <= self.factor * (yardstick or figures["naive"]).median

    def __str__(self):
        return f"{self.factor:g}x {'N_f' if self.flushed else 'N'}"


def program_targets():
    """Program name to its (plix, portable engine) targets; the defaults where a line gives none."""
    targets = {}
    for fields in program_lines():
        given = fields[2:4] + [f"{PLIX_TARGET:.2f}", f"{PORTABLE_TARGET:g}"][len(fields[2:4]):]
        targets[fields[0]] = (Target(given[0]), Target(given[1]))
    return targets


def program_figures(name):
    """Contender to Figure over the rounds: the median of the round medians, the spread of
    all runs. Also the runs per round and the number of rounds."""
    rounds = [load(path) for path in sorted(RESULTS_DIR.glob(f"{name}.round*.json"))]
    if not rounds:
        raise SystemExit(f"bench: no timings of {name} in {RESULTS_DIR} (bench/time_programs.sh makes them)")
    figures = {}
    for contender in rounds[0]:
        medians = [statistics.median(r[contender]) for r in rounds]
        figures[contender] = Figure([t for r in rounds for t in r[contender]], statistics.median(medians))
    return figures, len(next(iter(rounds[0].values()))), len(rounds)


def beef_results():
    path = RESULTS_DIR / "beef.tsv"
    if not path.exists() or path.stat().st_size == 0:
        return None
    return {fields[0]: fields[1:] for fields in (line.split("\t") for line in path.read_text().splitlines())}


def cpu_name():
    return next((line.split(": ", 1)[1] for line in Path("/proc/cpuinfo").read_text().splitlines()
                 if line.startswith("model name")), "unknown CPU")


def shell(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout.strip()


def machine_section(runs_per_round, rounds):
    memory = int(Path("/proc/meminfo").read_text().split()[1]) / 1048576
    commit = shell("git", "-C", str(ROOT_DIR), "rev-parse", "--short", "HEAD")
    changed = subprocess.run(["git", "-C", str(ROOT_DIR), "diff", "--quiet", "HEAD", "--", "src", "tools", "bench",
                              ":!bench/RESULTS.md"], check=False).returncode != 0
    load_before = RESULTS_DIR / "load_before"
    now = datetime.datetime.now(datetime.timezone.utc)
    return [
        "# Benchmark results", "",
        f"Written by `make bench` on {now:%Y-%m-%d %H:%M} UTC, commit {commit}{' (with local changes)' if changed else ''}.",
        "",
        f"- Machine: {cpu_name()}, {os.cpu_count()} cores, {memory:.0f} GiB memory, Linux {platform.release()}",
        f"- Compiler: {shell('gcc', '--version').splitlines()[0]}; plix built with the `release` preset",
        f"- Timing: {shell('hyperfine', '--version')}, whole process, after warm-up runs ({WARMUP} before each "
        "heavy program, flushing and drawing command, 1 before each picture, 50 before start-up). Heavy "
        f"programs: {rounds} rounds in which the contenders take turns, {runs(runs_per_round)} each; the figure "
        "is the median of the round medians. Elsewhere the median of all runs. In brackets, in the same unit: "
        "the fastest and the slowest run.",
        f"- Load average when the run began (1, 5, 15 minutes): "
        f"{load_before.read_text().strip() if load_before.exists() else 'not recorded'}",
        "",
    ]


def programs_table(programs, beef):
    """The table of heavy programs and the line that counts the programs within target."""
    targets = program_targets()
    with_portable = any("portable" in figures for _, _, figures in programs)
    with_flushed = any("naive_flushed" in figures for _, _, figures in programs)
    header = ["program", "naive C", "plix", "plix / naive"]
    if with_flushed:
        header += ["naive C flushed", "plix / flushed"]
    header += ["plix target"]
    if with_portable:
        header += ["portable engine", "portable / naive"]
        if with_flushed:
            header += ["portable / flushed"]
        header += ["portable target"]
    if beef:
        header += ["beef", "beef / naive"]
    lines = ["| " + " | ".join(header) + " |", "|---" + "|---:" * (len(header) - 1) + "|"]
    plix_within = portable_within = 0
    for name, given, figures in programs:
        naive = figures["naive"]
        plix_target, portable_target = targets[name]
        cells = [name + (f" < {given}" if given else ""), naive, figures["plix"],
                 ratio(figures["plix"].median, naive.median)]
        if with_flushed:
            cells += [figures["naive_flushed"], ratio(figures["plix"].median, figures["naive_flushed"].median)]
        held = plix_target.held(figures["plix"].median, figures)
        plix_within += held
        cells += [f"{plix_target}: {'yes' if held else 'no'}"]
        if with_portable:
            cells += [figures["portable"], ratio(figures["portable"].median, naive.median)]
            if with_flushed:
                cells += [ratio(figures["portable"].median, figures["naive_flushed"].median)]
            held = portable_target.held(figures["portable"].median, figures)
            portable_within += held
            cells += [f"{portable_target}: {'yes' if held else 'no'}"]
        if beef:
            status = beef.get(name, ["not run"])
            if status[0] == "ok":
                cells += [seconds(float(status[1])), ratio(float(status[1]), naive.median)]
            else:
                cells += [{"timeout": f"> {BEEF_TIMEOUT} s", "mismatch": "wrong output"}.get(status[0], "not run"), "-"]
        lines.append("| " + " | ".join(str(cell) for cell in cells) + " |")
    within = f"Within target: plix on {plix_within} of {len(programs)} programs"
    if with_portable:
        within += f", the portable engine on {portable_within} of {len(programs)}"
    return lines, within + "."


def programs_section(programs, beef):
    table, within = programs_table(programs, beef)
    lines = [
        "## Heavy programs", "",
        "Each program drawn with plix-draw and run as `plix picture.plix`; every output was",
        "checked against the corpus before timing. \"naive C\" is the yardstick: one C statement",
        "per command, static 30,001-byte tape, `gcc -O2`, no bounds checks, no flushing;",
        "\"naive C flushed\" (N_f) is the same with `fflush(stdout)` after every `putchar` and",
        "`getchar`, the yardstick for programs whose time is mostly writes.",
        "Each program's targets (bench/programs.txt) are a factor of N or of N_f: plix's whole",
        "process, and the portable engine alone.",
        "", *table, "", within, "",
    ]
    if not any("portable" in figures for _, _, figures in programs):
        lines += ["No portable-engine column: this tree builds no `plix_bench_runner`."]
    if beef:
        measured = datetime.datetime.fromtimestamp((RESULTS_DIR / "beef.tsv").stat().st_mtime, datetime.timezone.utc)
        lines += ["beef (Debian's packaged interpreter, run on the command characters only with",
                  "`--store=eof`): one run per program, all in parallel on separate cores, cut off",
                  f"after {BEEF_TIMEOUT} s; measured {measured:%Y-%m-%d %H:%M} UTC."]
    else:
        lines += ["beef was left out of this run (BEEF=0)."]
    return lines + [""]


def flush_rows(programs):
    """(name, output bytes, figures) of every program whose flushing was timed."""
    for name, _, _ in programs:
        path = RESULTS_DIR / f"{name}.flush.json"
        if path.exists():
            yield name, (CORPUS_DIR / f"{name}.out").stat().st_size, {c: Figure(t) for c, t in load(path).items()}


def flush_verdicts(programs):
    """One sentence for each program whose one-byte writes alone take longer than its target."""
    yardsticks = {name: figures for name, _, figures in programs}
    targets = program_targets()
    lines = []
    for name, size, figures in flush_rows(programs):
        target = targets[name][0]
        if not target.held(figures["writes"].median, yardsticks[name]):
            sentence = (f"On {name}, the {size:,} one-byte writes alone take {seconds(figures['writes'].median)}, "
                        f"more than its target of {target}: no run that flushes every byte can meet it.")
            # A figure and its unit stay on one line.
            lines += [line.replace("\0", " ") for line in textwrap.wrap(sentence.replace(" ms", "\0ms"), 90)]
    return lines


def flush_section(programs):
    rows = list(flush_rows(programs))
    lines = ["## Cost of flushing every byte", ""]
    if not rows:
        return lines + ["Not measured: there is no bench runner with the native engine here.", ""]
    lines += [
        "plix writes every output byte with a write of its own. The native engine alone",
        "(`plix_bench_runner native`), once as plix runs it and once with its output collected",
        "into one write at the end; \"the writes alone\" is a program that only makes as many",
        "one-byte writes, the floor for any run that flushes every byte. Programs with fewer",
        f"than {FLUSH_MIN_BYTES:,} output bytes are left out. {runs(len(rows[0][2]['flushed'].times))} each; "
        "output to `/dev/null`.",
        "On long runs the first two differ by less than the machine's noise; the writes alone",
        "are the cost that no flushing run avoids.", "",
        "| program | output bytes | flushed | one write | flushing costs | the writes alone |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for name, size, figures in rows:
        cost = figures["flushed"].median - figures["buffered"].median
        lines.append(f"| {name} | {size:,} | {figures['flushed']} | {figures['buffered']} | {seconds(cost)} | "
                     f"{figures['writes']} |")
    return lines + ["", *flush_verdicts(programs), ""]


def pictures():
    """Name to (bytes, lines, width, commands, {mode: (Figure, peak KiB)}), smallest first."""
    found = {}
    for path in RESULTS_DIR.glob("*.debug.json"):
        name = path.name.removesuffix(".debug.json")
        picture = WORK_DIR / "generated" / f"{name}.plix"
        with picture.open("rb") as text:
            lengths = [len(line.rstrip(b"\n")) for line in text]
        modes = {}
        for mode in ("debug", "run"):
            times = next(iter(load(RESULTS_DIR / f"{name}.{mode}.json").values()))
            modes[mode] = Figure(times), int((RESULTS_DIR / f"{name}.{mode}.peak_kib").read_text().split()[-1])
        commands = int((WORK_DIR / "generated" / f"{name}.count").read_text())
        found[name] = (picture.stat().st_size, len(lengths), max(lengths, default=0), commands, modes)
    return dict(sorted(found.items(), key=lambda item: (item[1][0], item[1][3])))


def compile_section():
    if not any(RESULTS_DIR.glob("compile.round*.json")):
        return []
    figures, runs_per_round, rounds = program_figures("compile")
    lines = ["## Compiling speed", "",
             "Generated programs of copy and multiply loops (bench/compile_speed.sh) inside one loop on",
             "a zero cell, which never runs: `plix_bench_runner ENGINE FILE.b` is start-up, reading and",
             f"compiling, native code included for the native engine. {rounds} rounds in which the commands",
             f"take turns, {runs(runs_per_round)} each; the figure is the median of the round medians. Per",
             "command: the figure less the empty program's, over the commands. Target: at most",
             f"{COMPILE_TARGET_NS} ns per command.", "",
             "| engine | commands | runs | time | less the empty program | per command |",
             "|---|---:|---:|---:|---:|---:|"]
    for engine, count, figure, compiling in compile_rows(figures):
        lines.append(f"| {engine} | {count:,} | {len(figure.times)} | {figure} | {seconds(compiling)} | "
                     f"{compiling / count * 1e9:.1f} ns |")
    return lines + [""]


def compile_rows(figures):
    """(engine, commands, figure, seconds compiling less the empty program) of each generated program."""
    for name, figure in figures.items():
        engine, count = name.split()
        if count != "0":
            yield engine, int(count), figure, figure.median - figures[f"{engine} 0"].median


def parts_section():
    if not any(RESULTS_DIR.glob("parts.round*.json")):
        return []
    figures, runs_per_round, rounds = program_figures("parts")
    name = os.environ.get("PARTS_PROGRAM", "hanoi")
    median = {part: figure.median for part, figure in figures.items()}
    parts = [("start-up (plix on a picture without commands)", median["start-up"]),
             ("load and walk (debug mode less start-up)", median["load+walk"] - median["start-up"]),
             ("compile (the commands in a loop that never runs, less the runner's start-up)",
              median["compile"] - median["runner"]),
             ("run, every byte flushed (the runner on the program less the compile run)",
              median["run"] - median["compile"]),
             ("confinement (the runner confined less unconfined)", median["confined"] - median["run"])]
    lines = [f"## {name}, whole process in parts", "",
             f"bench/hanoi_parts.sh, {rounds} rounds in which the commands take turns, {runs(runs_per_round)} each;",
             "the figure is the median of the round medians. Target: the whole process at most",
             f"{PARTS_TARGET:g}x of the naive form that flushes every byte (N_f).", "",
             "| command | time |", "|---|---:|",
             *[f"| {part} | {figure} |" for part, figure in figures.items()], "",
             "| part | median |", "|---|---:|",
             *[f"| {part} | {seconds(value)} |" for part, value in parts],
             f"| the parts together, against the whole ({seconds(median['whole'])}) | "
             f"{seconds(sum(value for _, value in parts))} |",
             f"| whole against N_f | {ratio(median['whole'], median['N_f'])} |", ""]
    return lines


def translate_section(drawn):
    lines = [
        "## Translator and limits", "",
        "Generated serpentine pictures (bench/serpentine.awk): full rows of one digit, walked",
        "right and left in turn, so the path visits every line and its command text is only",
        "`+` and `-`. Debug mode (`plix FILE x > /dev/null`) is load and walk; run mode adds",
        "compiling and running the text. Peak memory is the maximum resident set of one run",
        "(GNU time). Targets: loading and walking a full classic picture (10,000 lines of 200,",
        "path through every line) well under 0.1 s, loading, walking and compiling it under",
        "10 ms; a 100 MB source in seconds; memory and time linear.", "",
        "| picture | lines x width | bytes | commands | runs | debug mode | run mode | debug per MB | peak memory (debug / run) |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for name, (size, rows, width, commands, modes) in drawn.items():
        (debug, debug_peak), (run, run_peak) = modes["debug"], modes["run"]
        lines.append(f"| {name} | {rows:,} x {width:,} | {size:,} | {commands:,} | {len(debug.times)} | {debug} | "
                     f"{run} | {seconds(debug.median / (size / 1e6))} | "
                     f"{debug_peak / 1024:.1f} MiB / {run_peak / 1024:.1f} MiB |")
    return lines + [""]


def startup_section():
    figures = {name: Figure(times) for name, times in load(RESULTS_DIR / "startup.json").items()}
    picture = Path((RESULTS_DIR / "startup.picture").read_text().strip())
    if picture.is_relative_to(ROOT_DIR):
        picture = picture.relative_to(ROOT_DIR)
    return [
        "## Start-up", "",
        f"{runs(len(figures['true'].times))} each.", "",
        "| command | time |", "|---|---:|",
        f"| `/bin/true` | {figures['true']} |",
        f"| `plix {picture}` | {figures['hello']} |", "",
        f"plix costs {seconds(figures['hello'].median - figures['true'].median)} more than `/bin/true` "
        "(target: about 1 ms).", "",
    ]


def draw_section():
    path = RESULTS_DIR / "plix_draw.json"
    if not path.exists():
        return []
    lines = ["## Drawing", "",
             "plix-draw on mandelbrot.b and on 10 and 100 copies of it (bench/plix_draw.sh): drawing is",
             "linear in the input, so the time per thousand commands should stay flat.", "",
             "| input | commands | runs | time | per 1,000 commands |", "|---|---:|---:|---:|---:|"]
    for name, times in load(path).items():
        text = (WORK_DIR / "draw_inputs" / f"{name}.b").read_bytes()
        commands = sum(text.count(command) for command in b"+-<>[].,")
        figure = Figure(times)
        lines.append(f"| mandelbrot {name} | {commands:,} | {len(times)} | {figure} | "
                     f"{seconds(figure.median / commands * 1000)} |")
    return lines + [""]


def confine_section():
    path = RESULTS_DIR / "confine.json"
    if not path.exists():
        return []
    figures = {name: Figure(times) for name, times in load(path).items()}
    programs = [name.removesuffix(" confined") for name in figures if name.endswith(" confined")]
    lines = ["## Cost of confinement", "",
             "plix run with its confinement and without it; the difference is the confined median",
             "against the unconfined one.", "",
             "| program | runs | unconfined | confined | difference |", "|---|---:|---:|---:|---:|"]
    for name in programs:
        confined, unconfined = figures[f"{name} confined"], figures[f"{name} unconfined"]
        lines.append(f"| {name} | {len(confined.times)} | {unconfined} | {confined} | "
                     f"{(confined.median / unconfined.median - 1) * 100:+.1f}% |")
    return lines + [""]


def playground_figures():
    """The page's figures from results/playground.json (bench/playground.sh), or None."""
    path = RESULTS_DIR / "playground.json"
    return json.loads(path.read_text()) if path.exists() else None


def page_figure(summary):
    """A Figure of one of the page's timings, given in milliseconds as median, min and max."""
    return Figure([summary["min"] / 1e3, summary["max"] / 1e3], summary["median"] / 1e3)


def playground_section(page):
    if page is None:
        return []
    targets = page["targets"]
    rows = [
        ("ready_ms", "the page ready to use (module compiled, first picture shown)"),
        ("edit_mandelbrot_ms", f"an edit of mandelbrot's picture ({page['mandelbrot_rows']:,} lines) walked and drawn"),
        ("edit_classic_ms", f"an edit of a full classic picture ({page['classic_rows']:,} lines of 200) walked and drawn"),
        ("run_mandelbrot_page_ms", "a whole run of mandelbrot's picture in the page"),
        ("run_mandelbrot_portable_ms", "mandelbrot.b on the portable engine, command line"),
    ]
    lines = ["## Playground", "",
             "The playground page in headless Chromium (bench/playground.sh, playground/bench/page-bench.mjs).",
             "An edit is one cell changed and the picture walked, indexed and drawn, layout included; the",
             "whole run is in the page's worker, against `plix_bench_runner portable` on the command line.", "",
             "| what | runs | time | target | within |", "|---|---:|---:|---:|---|"]
    for key, what in rows:
        if key in targets:
            limit = targets[key]
            target = f"{limit / 1e3:g} s" if limit >= 1000 else f"{limit:g} ms"
            within = "yes" if page[key]["median"] <= limit else "no"
        else:
            target = within = "-"
        lines.append(f"| {what} | {page[key]['runs']} | {page_figure(page[key])} | {target} | {within} |")
    return lines + [
        "",
        f"The page's run takes {page['run_ratio']:.2f}x the portable engine's time (target: at most "
        f"{targets['run_ratio']:g}x).",
        f"The module: {page['module_bytes']:,} bytes uncompressed (target: under {targets['module_bytes']:,}).", ""]


def playground_block(page):
    def median(key):
        return seconds(page[key]["median"] / 1e3)
    return [
        f"- Measured by `make bench` (bench/RESULTS.md): the page is ready in {median('ready_ms')}; an edit",
        f"  of mandelbrot's picture is walked and drawn in {median('edit_mandelbrot_ms')}, of a full classic picture",
        f"  in {median('edit_classic_ms')}; a whole run of mandelbrot in the page takes {page['run_ratio']:.2f}x the",
        f"  portable engine's time; the module is {page['module_bytes'] / 1024:.0f} KiB.",
    ]


def limits_block(drawn):
    def mode(name, which):
        figure, peak = drawn[name][4][which]
        return f"{seconds(figure.median)} ({peak / 1024:.0f} MiB)"
    return [
        "- Measured by `make bench` (bench/RESULTS.md), peak memory in brackets:",
        "  - a full classic picture (10,000 lines of 200, a path through all of them, a million",
        f"    commands): load and walk {mode('classic_1', 'debug')}, load, walk, compile and run "
        f"{mode('classic_1', 'run')};",
        f"  - a 100 MB source with one path through all its lines: load and walk {mode('source_100mb', 'debug')},",
        f"    load, walk and run {mode('source_100mb', 'run')};",
        f"  - a 10-million-step path: load and walk {mode('steps_10m', 'debug')}, load, walk and run "
        f"{mode('steps_10m', 'run')}.",
    ]


def benchmarks_block(programs, beef):
    table, within = programs_table(programs, beef)
    today = datetime.datetime.now(datetime.timezone.utc)
    return [f"Latest `make bench` ({today:%Y-%m-%d}, {cpu_name()}, {os.cpu_count()} cores, Linux {platform.release()}):", "",
            *table, "", within, *([] if beef else ["beef was left out of this run (BEEF=0)."]), "",
            *other_targets_lines(),
            "Times are medians of whole runs, in brackets the fastest and slowest run; the ratios",
            "are of the medians, against the naive compiled form N, or N_f, the naive form that",
            "flushes every byte. All numbers, the translator pictures and start-up:",
            "[bench/RESULTS.md](bench/RESULTS.md)."]


def other_targets_lines():
    """Compiling speed and the whole of the parts program against N_f, where measured."""
    lines = []
    if any(RESULTS_DIR.glob("compile.round*.json")):
        for engine, count, figure, compiling in compile_rows(program_figures("compile")[0]):
            lines.append(f"- compiling {count:,} commands, {engine} engine: {figure}, "
                         f"{compiling / count * 1e9:.1f} ns per command (target {COMPILE_TARGET_NS} ns)")
    if any(RESULTS_DIR.glob("parts.round*.json")):
        figures = program_figures("parts")[0]
        name = os.environ.get("PARTS_PROGRAM", "hanoi")
        lines.append(f"- {name}, whole process: {figures['whole']} against N_f {figures['N_f']}, "
                     f"{ratio(figures['whole'].median, figures['N_f'].median)} (target {PARTS_TARGET:g}x)")
    return lines + [""] if lines else []


def flushing_block(programs):
    rows = list(flush_rows(programs))
    if not rows:
        return ["- not measured in the latest run (no bench runner with the native engine)."]
    lines = []
    for name, size, figures in rows:
        lines += [f"- {name}, {size:,} bytes: the native engine takes {figures['flushed']} flushed against",
                  f"  {figures['buffered']} with one write at the end; the writes alone take {figures['writes']}."]
    return lines + ["", *flush_verdicts(programs)]


def replace_block(text, name, lines):
    """`text` with the lines between <!-- NAME:start --> and <!-- NAME:end --> replaced."""
    start, end = f"<!-- {name}:start -->\n", f"<!-- {name}:end -->"
    if start not in text:
        return text
    head, rest = text.split(start, 1)
    return head + start + "\n".join(lines) + "\n" + rest[rest.index(end):]


def main():
    programs = []
    for name, given in heavy_programs():
        figures, runs_per_round, rounds = program_figures(name)
        programs.append((name, given, figures))
    beef = beef_results()
    drawn = pictures()
    page = playground_figures()
    report = (machine_section(runs_per_round, rounds) + programs_section(programs, beef) + flush_section(programs)
              + compile_section() + parts_section() + confine_section() + translate_section(drawn)
              + startup_section() + draw_section() + playground_section(page))
    # Only a complete report replaces the last one.
    RESULTS_FILE.write_text("\n".join(report).rstrip("\n") + "\n")
    print(f"== wrote {RESULTS_FILE}")
    if README.exists():
        text = README.read_text()
        text = replace_block(text, "benchmarks", benchmarks_block(programs, beef))
        text = replace_block(text, "limits", limits_block(drawn))
        text = replace_block(text, "flushing", flushing_block(programs))
        if page is not None:
            text = replace_block(text, "playground", playground_block(page))
        README.write_text(text)
        print(f"== updated the measured blocks of {README}")


if __name__ == "__main__":
    main()
