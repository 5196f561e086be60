#!/usr/bin/env bash
# Runs every fuzz target in BIN_DIR for SECONDS each, seeded from the conformance corpus.
# Working corpora and crash files go to fuzz-out/ at the repository's root.
set -euo pipefail
bin="$1"; secs="${2:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
corpus="$root/../shared/corpus"
out="$root/fuzz-out"
status=0
for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  work="$out/$name"; seeds="$out/$name-seeds"
  mkdir -p "$work" "$seeds" "$out/$name-crashes"
  if [ "$name" = fuzz_format ] && [ -d "$corpus" ]; then
    find "$corpus" -name '*.swf' -size -512k | while read -r f; do
      cp -n "$f" "$seeds/$(echo "$f" | md5sum | cut -c1-16).swf"
    done
  fi
  # A target's own seeds, when the repository keeps some (codecs-seeds/ for fuzz_codecs).
  own="$root/tests/fuzz/${name#fuzz_}-seeds"
  if [ -d "$own" ]; then cp -n "$own"/* "$seeds/" || true; fi
  echo "== $name: ${secs}s"
  if ! "$target" "$work" "$seeds" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
       -max_len=524288 -print_final_stats=1 -artifact_prefix="$out/$name-crashes/" \
       2>"$out/$name.log"; then
    status=1
    echo "$name found a problem; see $out/$name.log and $out/$name-crashes/" >&2
  fi
  grep -aE "^#[0-9]+" "$out/$name.log" | tail -1
  grep -E "^stat::" "$out/$name.log" || tail -5 "$out/$name.log"
done
exit $status
