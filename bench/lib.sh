# Shared settings and helpers of the benchmark scripts; sourced, never run.
# Every setting can be overridden from the environment (e.g. RUNS=3 make bench).

BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT_DIR="$(cd "$BENCH_DIR/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-release}"
# Generated programs, pictures and raw timings; the build tree keeps them out of git.
WORK_DIR="${WORK_DIR:-$BUILD_DIR/bench}"
RESULTS_DIR="$WORK_DIR/results"
CORPUS_DIR="${CORPUS_DIR:-$ROOT_DIR/../shared/bf}"
RESULTS_FILE="${RESULTS_FILE:-$BENCH_DIR/RESULTS.md}"

PLIX="$BUILD_DIR/plix"
PLIX_DRAW="${PLIX_DRAW:-$BUILD_DIR/plix-draw}"

RUNS="${RUNS:-10}"
WARMUP="${WARMUP:-2}"
# The heavy programs' runs are split into rounds that take turns (see time_programs.sh).
ROUNDS="${ROUNDS:-5}"
# beef is a hundred times and more slower than the yardstick: one run each, cut off here.
BEEF_TIMEOUT="${BEEF_TIMEOUT:-400}"
# BEEF=0 leaves the beef column out (quick reruns while working on the engine); BEEF=keep
# reuses the beef figures of the last run that measured them.
BEEF="${BEEF:-1}"
# Programs with fewer output bytes than this lose nothing measurable to flushing, and their
# flushing costs are not timed.
FLUSH_MIN_BYTES="${FLUSH_MIN_BYTES:-1000}"

# The report states these settings; report.py reads them from the environment.
export WARMUP BEEF_TIMEOUT FLUSH_MIN_BYTES CORPUS_DIR WORK_DIR RESULTS_FILE

fail() {
  echo "bench: $*" >&2
  exit 1
}

[ -f "$CORPUS_DIR/mandelbrot.b" ] || fail "no brainfuck corpus in $CORPUS_DIR (set CORPUS_DIR)"

note() {
  echo "== $*" >&2
}

# Prints "NAME INPUT" for every program of bench/programs.txt; INPUT is a corpus file or -.
# The targets after them are the report's business.
heavy_programs() {
  awk '!/^[[:space:]]*(#|$)/ { print $1, $2 }' "${PROGRAMS_FILE:-$BENCH_DIR/programs.txt}"
}

# Prints the standard input file for a program's INPUT column.
input_file() {
  if [ "$1" = "-" ]; then echo /dev/null; else echo "$CORPUS_DIR/$1"; fi
}

# The bench-only runner that runs a .b file on one engine, if this tree builds one.
bench_runner() {
  find "$BUILD_DIR" -maxdepth 3 -type f -name plix_bench_runner -perm -u+x 2>/dev/null | head -n 1
}

runs_per_round() {
  local runs=$((RUNS / ROUNDS))
  echo $((runs < 1 ? 1 : runs))
}

# Fails unless the file holds exactly the expected bytes.
expect_same() {
  local what="$1" actual="$2" expected="$3"
  cmp -s "$actual" "$expected" ||
    fail "$what: output differs from $(basename "$expected") (kept in $actual)"
}

# Prints the contenders timed for every program: naive (N), naive_flushed (N_f), plix and,
# when built, portable.
contenders() {
  echo naive
  echo naive_flushed
  echo plix
  if [ -n "$(bench_runner)" ]; then echo portable; fi
}

# Prints the shell command that runs program NAME under CONTENDER (without its input).
contender_command() {
  local contender="$1" name="$2"
  case "$contender" in
    naive) printf '%q' "$WORK_DIR/naive/$name" ;;
    naive_flushed) printf '%q' "$WORK_DIR/naive/$name.flushed" ;;
    plix) printf '%q %q' "$PLIX" "$WORK_DIR/pictures/$name.plix" ;;
    portable) printf '%q portable %q' "$(bench_runner)" "$CORPUS_DIR/$name.b" ;;
    *) fail "unknown contender $contender" ;;
  esac
}
