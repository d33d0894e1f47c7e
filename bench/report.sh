#!/usr/bin/env bash
# Writes RESULTS.md from the raw results of one `make bench`: the machine, the heavy
# programs against the naive compiled yardstick, the translator pictures and start-up; then
# refreshes the measured blocks of README.md (between <!-- NAME:start/end --> markers).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Seconds as a short human figure: milliseconds below one second.
format_seconds() {
  awk -v s="$1" 'BEGIN {
    if (s < 0.01) printf "%.2f ms", s * 1000
    else if (s < 1) printf "%.1f ms", s * 1000
    else if (s < 10) printf "%.2f s", s
    else if (s < 100) printf "%.1f s", s
    else printf "%.0f s", s
  }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    r = a / b
    if (r < 10) printf "%.2fx", r
    else if (r < 100) printf "%.1fx", r
    else printf "%.0fx", r
  }'
}

# Succeeds when A is at most LIMIT times B.
within() {
  awk -v a="$1" -v b="$2" -v limit="$3" 'BEGIN { exit !(a <= limit * b) }'
}

machine_section() {
  local cpu commit
  cpu="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
  commit="$(git -C "$ROOT_DIR" rev-parse --short HEAD)"
  git -C "$ROOT_DIR" diff --quiet HEAD -- src tools bench ':!bench/RESULTS.md' 2>/dev/null || commit="$commit (with local changes)"
  cat <<TEXT
# Benchmark results

Written by \`make bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit.

- Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) memory, Linux $(uname -r)
- Compiler: $(gcc --version | head -n 1); plix built with the \`release\` preset
- Timing: hyperfine $(hyperfine --version | awk '{ print $2 }'), whole process. Heavy programs: $ROUNDS rounds in which the contenders take turns, $(runs_per_round) run$([ "$(runs_per_round)" = 1 ] || echo s) each after $WARMUP warm-up run$([ "$WARMUP" = 1 ] || echo s), and the median of the round medians; the rest: median of $RUNS runs after $WARMUP warm-up run$([ "$WARMUP" = 1 ] || echo s)
- Load average when the run began (1, 5, 15 minutes): $(cat "$RESULTS_DIR/load_before" 2>/dev/null || echo "not recorded")

TEXT
}

# One cell of the beef column: its time and ratio, or why there is none.
beef_cells() {
  local name="$1" naive="$2" status seconds
  status="$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$RESULTS_DIR/beef.tsv")"
  seconds="$(awk -F'\t' -v n="$name" '$1 == n { print $3 }' "$RESULTS_DIR/beef.tsv")"
  case "$status" in
    ok) printf '%s | %s' "$(format_seconds "$seconds")" "$(ratio "$seconds" "$naive")" ;;
    timeout) printf '> %s s | -' "$BEEF_TIMEOUT" ;;
    mismatch) printf 'wrong output | -' ;;
    *) printf 'not run | -' ;;
  esac
}

programs_section() {
  local with_portable=0 name input naive plix portable
  local programs=0 plix_within=0 portable_within=0
  [ -n "$(bench_runner)" ] && with_portable=1
  echo "## Heavy programs"
  echo
  echo "Each program drawn with plix-draw and run as \`plix picture.plix\`; every output was"
  echo "checked against the corpus before timing. \"naive C\" is the yardstick: one C statement"
  echo "per command, static 30,001-byte tape, \`gcc -O2\`, no bounds checks, no flushing."
  echo "Targets: plix at most 0.70x of naive C, the portable engine alone at most 2x."
  echo "Every run of every contender, with its spread, is in the hyperfine exports in"
  echo "\`build-release/bench/results/\`; on a busy machine the medians move by several percent."
  echo
  if [ "$with_portable" = 1 ]; then
    echo "| program | naive C | plix | plix / naive | portable engine | portable / naive | beef | beef / naive |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  else
    echo "| program | naive C | plix | plix / naive | beef | beef / naive |"
    echo "|---|---:|---:|---:|---:|---:|"
  fi
  while read -r name input <&3; do
    naive="$(csv_median "$RESULTS_DIR/$name.csv" naive)"
    plix="$(csv_median "$RESULTS_DIR/$name.csv" plix)"
    printf '| %s%s | %s | %s | %s' "$name" "$([ "$input" = - ] || echo " < $input")" \
      "$(format_seconds "$naive")" "$(format_seconds "$plix")" "$(ratio "$plix" "$naive")"
    if [ "$with_portable" = 1 ]; then
      portable="$(csv_median "$RESULTS_DIR/$name.csv" portable)"
      printf ' | %s | %s' "$(format_seconds "$portable")" "$(ratio "$portable" "$naive")"
    fi
    printf ' | %s |\n' "$(beef_cells "$name" "$naive")"
    programs=$((programs + 1))
    within "$plix" "$naive" 0.70 && plix_within=$((plix_within + 1))
    [ "$with_portable" = 1 ] && within "$portable" "$naive" 2 && portable_within=$((portable_within + 1))
  done 3< <(heavy_programs)
  echo
  echo "Within target: plix on $plix_within of $programs programs$(
    [ "$with_portable" = 0 ] || echo ", the portable engine on $portable_within of $programs")."
  echo
  if [ "$with_portable" = 0 ]; then
    echo "No portable-engine column: this tree builds no \`plix_bench_runner\`."
  fi
  if [ -s "$RESULTS_DIR/beef.tsv" ]; then
    echo "beef (Debian's packaged interpreter, run on the command characters only with"
    echo "\`--store=eof\`): one run per program, all in parallel on separate cores, cut off"
    echo "after $BEEF_TIMEOUT s; measured $(date -u -r "$RESULTS_DIR/beef.tsv" '+%Y-%m-%d %H:%M UTC')."
  else
    echo "beef was left out of this run (BEEF=0)."
  fi
  echo
}

# One sentence per heavy program whose one-byte writes alone take longer than its target.
flush_verdicts() {
  local name bytes writes naive
  while IFS=$'\t' read -r name bytes _ _ writes; do
    naive="$(csv_median "$RESULTS_DIR/$name.csv" naive)"
    within "$writes" "$naive" 0.70 && continue
    echo "On $name, the $(group_digits "$bytes") one-byte writes alone take $(format_seconds "$writes"), more than"
    echo "0.70x of naive C ($(format_seconds "$(awk -v n="$naive" 'BEGIN { print n * 0.7 }')")): no run that flushes every byte can meet that target."
  done < <(tail -n +2 "$RESULTS_DIR/flush.tsv")
}

group_digits() {
  awk -v n="$1" 'BEGIN {
    text = sprintf("%d", n); result = ""
    while (length(text) > 3) { result = "," substr(text, length(text) - 2) result; text = substr(text, 1, length(text) - 3) }
    print text result
  }'
}

flush_section() {
  local name bytes flushed buffered writes
  echo "## Cost of flushing every byte"
  echo
  if [ ! -s "$RESULTS_DIR/flush.tsv" ]; then
    echo "Not measured: there is no bench runner with the native engine here."
    echo
    return
  fi
  echo "plix writes every output byte with a write of its own. The native engine alone"
  echo "(\`plix_bench_runner native\`), once as plix runs it and once with its output collected"
  echo "into one write at the end; \"the writes alone\" is a program that only makes as many"
  echo "one-byte writes, the floor for any run that flushes every byte. Programs with fewer"
  echo "than $(group_digits "$FLUSH_MIN_BYTES") output bytes are left out. Medians of $RUNS runs; output to \`/dev/null\`."
  echo "On long runs the first two differ by less than the machine's noise; the writes alone"
  echo "are the cost that no flushing run avoids."
  echo
  echo "| program | output bytes | flushed | one write | flushing costs | the writes alone |"
  echo "|---|---:|---:|---:|---:|---:|"
  while IFS=$'\t' read -r name bytes flushed buffered writes; do
    echo "| $name | $(group_digits "$bytes") | $(format_seconds "$flushed") | $(format_seconds "$buffered") |" \
      "$(format_seconds "$(awk -v a="$flushed" -v b="$buffered" 'BEGIN { print a - b }')") | $(format_seconds "$writes") |"
  done < <(tail -n +2 "$RESULTS_DIR/flush.tsv")
  echo
  flush_verdicts
  echo
}

translate_section() {
  echo "## Translator and limits"
  echo
  echo "Generated serpentine pictures (bench/serpentine.awk): full rows of one digit, walked"
  echo "right and left in turn, so the path visits every line and its command text is only"
  echo "\`+\` and \`-\`. Debug mode (\`plix FILE x > /dev/null\`) is load and walk; run mode adds"
  echo "compiling and running the text. Median time; peak memory is the maximum resident set"
  echo "of one run (GNU time). Targets: loading and walking a full classic picture (10,000 lines"
  echo "of 200, path through every line) well under 0.1 s, loading, walking and compiling it"
  echo "under 10 ms; a 100 MB source in seconds; memory and time linear."
  echo
  echo "| picture | lines x width | bytes | commands | debug mode | run mode | debug per MB | peak memory (debug / run) |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' 'NR > 1 {
      key = $1
      if (!(key in order)) { order[key] = ++count; names[count] = key }
      shape[key] = grouped($4) " x " grouped($5); bytes[key] = $3; commands[key] = $6
      median[key, $2] = $7; peak[key, $2] = $8
    }
    function seconds(s) {
      if (s < 1) return sprintf("%.1f ms", s * 1000)
      return sprintf("%.2f s", s)
    }
    function mebibytes(k) { return sprintf("%.1f MiB", k / 1024) }
    function grouped(n,    text, result) {
      text = sprintf("%d", n)
      result = ""
      while (length(text) > 3) {
        result = "," substr(text, length(text) - 2) result
        text = substr(text, 1, length(text) - 3)
      }
      return text result
    }
    END {
      for (i = 1; i <= count; ++i) {
        k = names[i]
        printf "| %s | %s | %s | %s | %s | %s | %.1f ms | %s / %s |\n", k, shape[k], grouped(bytes[k]), grouped(commands[k]),
          seconds(median[k, "debug"]), seconds(median[k, "run"]), median[k, "debug"] * 1000 / (bytes[k] / 1e6),
          mebibytes(peak[k, "debug"]), mebibytes(peak[k, "run"])
      }
    }' "$RESULTS_DIR/translate.tsv"
  echo
}

startup_section() {
  local true_median hello_median picture
  true_median="$(csv_median "$RESULTS_DIR/startup.csv" true)"
  hello_median="$(csv_median "$RESULTS_DIR/startup.csv" hello)"
  picture="$(cat "$RESULTS_DIR/startup.picture")"
  picture="${picture#"$ROOT_DIR"/}"
  echo "## Start-up"
  echo
  echo "| command | median |"
  echo "|---|---:|"
  echo "| \`/bin/true\` | $(format_seconds "$true_median") |"
  echo "| \`plix $picture\` | $(format_seconds "$hello_median") |"
  echo
  echo "plix costs $(format_seconds "$(awk -v a="$hello_median" -v b="$true_median" 'BEGIN { print a - b }')") more than \`/bin/true\` (target: about 1 ms)."
}

# The measured limits, one line each, for the README's limits section.
limits_lines() {
  awk -F'\t' '
    function mebibytes(k) { return sprintf("%.0f MiB", k / 1024) }
    function seconds(s) { return s < 1 ? sprintf("%.0f ms", s * 1000) : sprintf("%.1f s", s) }
    function milliseconds(s) { return sprintf("%.1f ms", s * 1000) }
    $1 == "source_100mb" || $1 == "steps_10m" || $1 == "classic_1" { median[$1, $2] = $7; peak[$1, $2] = $8; }
    END {
      printf "- Measured by `make bench` (bench/RESULTS.md), peak memory in brackets:\n"
      printf "  - a full classic picture (10,000 lines of 200, a path through all of them, a million\n"
      printf "    commands): load and walk %s (%s), load, walk, compile and run %s (%s);\n",
        milliseconds(median["classic_1", "debug"]), mebibytes(peak["classic_1", "debug"]),
        milliseconds(median["classic_1", "run"]), mebibytes(peak["classic_1", "run"])
      printf "  - a 100 MB source with one path through all its lines: load and walk %s (%s),\n",
        seconds(median["source_100mb", "debug"]), mebibytes(peak["source_100mb", "debug"])
      printf "    load, walk and run %s (%s);\n",
        seconds(median["source_100mb", "run"]), mebibytes(peak["source_100mb", "run"])
      printf "  - a 10-million-step path: load and walk %s (%s), load, walk and run %s (%s).\n",
        seconds(median["steps_10m", "debug"]), mebibytes(peak["steps_10m", "debug"]),
        seconds(median["steps_10m", "run"]), mebibytes(peak["steps_10m", "run"])
    }' "$RESULTS_DIR/translate.tsv"
}

# The README's benchmark block: where it ran and the table of heavy programs.
readme_benchmark_lines() {
  echo "Latest \`make bench\` ($(date -u '+%Y-%m-%d'), $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores, Linux $(uname -r)):"
  echo
  programs_section | awk '/^\|/ { print } /^Within target/ { print ""; print }'
  echo
  echo "Times are medians of whole runs; the ratios are against the naive compiled form."
  echo "All numbers, the translator pictures and start-up: [bench/RESULTS.md](bench/RESULTS.md)."
}

# The README's flushing block: the cost per program and where it rules the target out.
readme_flush_lines() {
  local name bytes flushed buffered writes
  if [ ! -s "$RESULTS_DIR/flush.tsv" ]; then
    echo "- not measured in the latest run (no bench runner with the native engine)."
    return
  fi
  while IFS=$'\t' read -r name bytes flushed buffered writes; do
    echo "- $name, $(group_digits "$bytes") bytes: the native engine takes $(format_seconds "$flushed") flushed against"
    echo "  $(format_seconds "$buffered") with one write at the end; the writes alone take $(format_seconds "$writes")."
  done < <(tail -n +2 "$RESULTS_DIR/flush.tsv")
  echo
  flush_verdicts
}

# Replaces the lines between <!-- NAME:start --> and <!-- NAME:end --> in FILE by stdin.
replace_block() {
  local name="$1" file="$2" block
  block="$(cat)"
  grep -q "^<!-- $name:start -->\$" "$file" || return 0
  BLOCK="$block" awk -v start="<!-- $name:start -->" -v end="<!-- $name:end -->" '
    $0 == start { print; print ENVIRON["BLOCK"]; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping' "$file" > "$file.new"
  mv "$file.new" "$file"
}

{
  machine_section
  programs_section
  flush_section
  translate_section
  startup_section
} > "$RESULTS_FILE.new"
# Only a complete report replaces the last one.
mv "$RESULTS_FILE.new" "$RESULTS_FILE"
note "wrote $RESULTS_FILE"

README="${README:-$ROOT_DIR/README.md}"
if [ -f "$README" ]; then
  readme_benchmark_lines | replace_block benchmarks "$README"
  limits_lines | replace_block limits "$README"
  readme_flush_lines | replace_block flushing "$README"
  note "updated the measured blocks of $README"
fi
