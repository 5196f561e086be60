#!/usr/bin/env bash
# Runs the fuzz targets in BIN_DIR (all, or the named ones: format avm1 player render codecs abc) for
# SECONDS each, seeded from the conformance corpus. Working corpora, logs and crash files go
# to fuzz-out/ at the repository's root; a reproducer worth keeping is copied by hand to
# tests/fuzz/regressions/<target>/, where the fuzz_regressions test replays it.
set -euo pipefail
bin="$1"; secs="${2:-60}"; shift 2 || shift $#
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
corpus="$root/../shared/corpus"
out="$root/fuzz-out"
targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("$bin/fuzz_$t"); done
else
  targets=("$bin"/fuzz_*)
fi
# Leaks inside system libraries the program does not own are not findings.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in "${targets[@]}"; do
  [ -x "$target" ] || { echo "no fuzz target $target" >&2; status=1; continue; }
  name="$(basename "$target")"
  work="$out/$name"; seeds="$out/$name-seeds"
  mkdir -p "$work" "$seeds" "$out/$name-crashes"
  # Whole movies seed the targets that take whole movies.
  case "$name" in
    fuzz_format|fuzz_player|fuzz_render)
      if [ -d "$corpus" ]; then
        python3 "$root/tests/fuzz/seeds.py" movies "$corpus" "$seeds" || echo "no seeds from $corpus" >&2
      fi
      ;;
    fuzz_avm1)
      if [ -d "$corpus/avm1" ]; then
        python3 "$root/tests/fuzz/seeds.py" actions "$corpus/avm1" "$seeds" || echo "no seeds from $corpus" >&2
      fi
      ;;
    fuzz_abc)
      if [ -d "$corpus/avm2" ]; then
        python3 "$root/tests/fuzz/seeds.py" abc "$corpus/avm2" "$seeds" || echo "no seeds from $corpus" >&2
      fi
      ;;
  esac
  # Earlier findings start every campaign, so a fix is checked first.
  short="${name#fuzz_}"
  regressions="$root/tests/fuzz/regressions/$short"
  [ -d "$regressions" ] && find "$regressions" -type f ! -name '.*' -exec cp -n {} "$seeds/" \;
  # A target's own seeds, when the repository keeps some (codecs-seeds/ for fuzz_codecs).
  own="$root/tests/fuzz/${name#fuzz_}-seeds"
  if [ -d "$own" ]; then cp -n "$own"/* "$seeds/" || true; fi
  echo "== $name: ${secs}s"
  if ! "$target" "$work" "$seeds" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/$name-crashes/" \
       2>"$out/$name.log"; then
    status=1
    echo "$name found a problem; see $out/$name.log and $out/$name-crashes/" >&2
  fi
  grep -aE "^#[0-9]+" "$out/$name.log" | tail -1
  grep -E "^stat::" "$out/$name.log" || tail -5 "$out/$name.log"
done
exit $status
