#!/usr/bin/env bash
# yxswf info as a user runs it: good, broken and missing files, options, and (when the
# conformance corpus sits beside the repository) every movie in it.
set -u
yxswf="$1"; demo="$2"; corpus="$3"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
fail=0
expect() { # expect STATUS PATTERN -- ARGS...
  local want="$1" pattern="$2"; shift 3
  local out; out="$("$yxswf" "$@" 2>&1)"; local got=$?
  if [ "$got" != "$want" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: yxswf $* -> status $got (want $want), output lacks /$pattern/:"; echo "$out"; fail=1
  fi
}
head -c 900 "$demo" > "$tmp/cut.swf"
printf 'GWS\x08\x10\x00\x00\x00' > "$tmp/notswf.swf"

expect 0 "frames: 96" -- info "$demo"
expect 0 "compression: CWS" -- info "$demo"
expect 0 "DefineMorphShape +1" -- info "$demo"
expect 1 "warning: file ends early" -- info "$tmp/cut.swf"
expect 1 "error: not an SWF file" -- info "$tmp/notswf.swf"
expect 1 "error: cannot open" -- info "$tmp/missing.swf"
expect 1 "3 file\(s\), 2 malformed" -- info "$demo" "$tmp/notswf.swf" "$tmp/missing.swf"
expect 0 "usage: yxswf info" -- info --help
expect 2 "no file given" -- info
expect 0 "^yxswf [0-9]" -- --version
expect 2 "unknown command" -- frobnicate

if [ -d "$corpus" ]; then
  mapfile -t movies < <(find "$corpus" -name test.swf | sort)
  expect 0 "${#movies[@]} file\(s\), 0 malformed" -- info "${movies[@]}"
else
  echo "corpus not found at $corpus: skipped the corpus pass"
fi
exit $fail
