#!/usr/bin/env bash
# Conformance cases the whole engine already passes must keep passing. The list names
# cases as <folder>/<case> below the corpus; nothing runs when the corpus is absent.
set -u
yxswf="$1"; list="$2"; corpus="$3"
if [ ! -d "$corpus" ]; then echo "no corpus at $corpus: skipped"; exit 0; fi
dirs=()
while read -r name; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  dirs+=("$corpus/$name")
done < "$list"
out="$("$yxswf" check "${dirs[@]}" 2>&1)"
status=$?
grep -v '^PASS ' <<<"$out"
exit $status
