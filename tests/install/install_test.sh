#!/usr/bin/env bash
# The program as a user installs it: `cmake --install` into a temporary prefix, then the
# layout (nothing missing, nothing extra), the desktop entry, the AppStream data, the MIME
# package, the manual pages, the installed yxswf on a movie, and the installed player run
# from a read-only tree against a local update server.
set -u
cmake="$1"; build="$2"; src="$3"; corpus="$4"; library1="$5"; library2="$6"; version="$7"
prog="$8"; id="$9" # the program folder below the prefix; the application's id

tmp="$(mktemp -d)"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  chmod -R u+w "$tmp"; rm -rf "$tmp"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

root="$tmp/prefix"; p="$root/usr"
if ! "$cmake" --install "$build" --prefix "$p" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1
fi

# --- Layout: every installed path with its kind; anything else installed is a fault. ---
icon_sizes=(16 22 24 32 48 64 128 256)
layout=(
  "exe  bin/yxswf"
  "link bin/yingxia ../$prog/yingxia"
  "exe  $prog/yingxia"
  "lib  $prog/VOze.dll"
  "data $prog/system-install"
  "link $prog/yingxia.png $(realpath -m -s --relative-to="/$prog" /share/icons/hicolor/256x256/apps/yingxia.png)"
  "data share/yingxia/demo.swf"
  "data share/applications/$id.desktop"
  "data share/metainfo/$id.metainfo.xml"
  "data share/mime/packages/yingxia-swf.xml"
  "data share/icons/hicolor/scalable/apps/yingxia.svg"
  "data share/man/man1/yingxia.1.gz"
  "data share/man/man1/yxswf.1.gz"
  "data share/doc/yingxia/copyright"
  "data share/doc/yingxia/changelog.gz"
)
for s in "${icon_sizes[@]}"; do layout+=("data share/icons/hicolor/${s}x${s}/apps/yingxia.png"); done

expected=()
for row in "${layout[@]}"; do
  read -r kind path target <<<"$row"
  expected+=("$path")
  f="$p/$path"
  case "$kind" in
    exe)  [ -f "$f" ] && [ ! -L "$f" ] && [ -x "$f" ] || bad "$path: not an executable file" ;;
    lib)  [ -f "$f" ] && [ ! -x "$f" ] || bad "$path: not a library file without execute bit" ;;
    data) [ -f "$f" ] && [ ! -L "$f" ] && [ ! -x "$f" ] || bad "$path: not a plain data file" ;;
    link) [ -L "$f" ] && [ "$(readlink "$f")" = "$target" ] && [ -e "$f" ] ||
            bad "$path: not a working link to $target" ;;
  esac
done
extra="$(comm -13 <(printf '%s\n' "${expected[@]}" | sort) \
                  <(cd "$p" && find . -type f -o -type l | sed 's|^\./||' | sort))"
[ -z "$extra" ] || bad "installed but not expected: $extra"
[ -z "$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || bad "files outside the prefix"

# Installed binaries must not look into the build tree for libraries.
for f in bin/yxswf "$prog/yingxia"; do
  if readelf -d "$p/$f" | grep -qE 'R(UN)?PATH'; then bad "$f carries a library search path"; fi
done
cmp -s "$p/$prog/VOze.dll" "$library1" || bad "VOze.dll is not the bundled library"

# Theme icons: each PNG is square at the size its folder names.
for s in "${icon_sizes[@]}"; do
  got="$(python3 - "$p/share/icons/hicolor/${s}x${s}/apps/yingxia.png" <<'PY'
import struct, sys
head = open(sys.argv[1], 'rb').read(24)
ok = head[:8] == b'\x89PNG\r\n\x1a\n' and head[12:16] == b'IHDR'
print('%dx%d' % struct.unpack('>II', head[16:24]) if ok else 'not a PNG')
PY
)"
  [ "$got" = "${s}x${s}" ] || bad "icon ${s}x${s} is $got"
done
python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' \
  "$p/share/icons/hicolor/scalable/apps/yingxia.svg" || bad "yingxia.svg is not XML"

# --- Desktop entry ---
desktop="$p/share/applications/$id.desktop"
out="$(desktop-file-validate "$desktop" 2>&1)" || bad "desktop-file-validate: $out"
for line in "Type=Application" "Exec=yingxia %f" "Icon=yingxia" "Name=Yingxia" "Name[zh_CN]=影匣" \
            "MimeType=application/x-shockwave-flash;application/vnd.adobe.flash.movie;" \
            "Categories=AudioVideo;Player;"; do
  grep -qxF -- "$line" "$desktop" || bad "desktop entry lacks: $line"
done

# --- AppStream metadata ---
metainfo="$p/share/metainfo/$id.metainfo.xml"
out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || bad "appstreamcli validate: $out"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  bad "metainfo does not launch $id.desktop"
newest="$(grep -oE '<release version="[^"]+"' "$metainfo" | head -1 | cut -d'"' -f2)"
[ "$newest" = "$version" ] || bad "metainfo's newest release is '$newest', the build's is $version"

# --- MIME package, compiled on its own so only its rules are in the database ---
mime="$tmp/mime"; mkdir -p "$mime/packages"
cp "$p/share/mime/packages/yingxia-swf.xml" "$mime/packages/"
if ! out="$(update-mime-database "$mime" 2>&1)"; then bad "update-mime-database: $out"; fi
grep -qE '^[0-9]+:application/vnd\.adobe\.flash\.movie:\*\.swf$' "$mime/globs2" ||
  bad "MIME database has no *.swf glob"
grep -qxF 'application/x-shockwave-flash application/vnd.adobe.flash.movie' "$mime/aliases" ||
  bad "MIME database lacks the x-shockwave-flash alias"
python3 - "$mime/magic" <<'PY' || bad "MIME magic lacks FWS/CWS/ZWS at offset 0"
import sys
data = open(sys.argv[1], 'rb').read()
section = data.split(b'[50:application/vnd.adobe.flash.movie]\n', 1)
rules = section[1].split(b'\n[', 1)[0] if len(section) == 2 else b''
sys.exit(0 if all(b'>0=\x00\x03' + m in rules for m in (b'FWS', b'CWS', b'ZWS')) else 1)
PY

# --- Manual pages and documents ---
for page in yingxia yxswf; do
  gz="$p/share/man/man1/$page.1.gz"
  gzip -t "$gz" || bad "$page.1.gz is not gzip"
  warnings="$(man --warnings -l "$gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || bad "man $page: $warnings"
  zgrep -q '^\.SH EXIT STATUS' "$gz" || bad "$page.1 documents no exit status"
done
for code in 0 1 2; do
  zgrep -A1 '^\.TP' "$p/share/man/man1/yxswf.1.gz" | grep -qx "\.B $code" ||
    bad "yxswf.1 does not document exit status $code"
done
zcat "$p/share/doc/yingxia/changelog.gz" | head -1 | grep -qF "yingxia ($version)" ||
  bad "changelog's first entry is not version $version"

# --- The installed yxswf, away from the build tree ---
yxswf="$p/bin/yxswf"
[ "$("$yxswf" --version)" = "yxswf $version" ] || bad "yxswf --version is not 'yxswf $version'"
out="$(cd "$tmp" && "$yxswf" info "$p/share/yingxia/demo.swf" 2>&1)" ||
  bad "installed yxswf info on the demo movie: $out"
grep -q "frames: 96" <<<"$out" || bad "demo movie facts: $out"
if [ -d "$corpus" ]; then
  # Cases the engine passes, run by the installed program.
  mapfile -t cases < <(grep -vE '^(#|$)' "$src/tests/tools/check_passing.txt" | head -3)
  out="$(cd "$tmp" && "$yxswf" check "${cases[@]/#/$corpus/}" 2>&1)" ||
    bad "installed yxswf check on corpus cases: $out"
  grep -qx "3 passed, 0 failed" <<<"$out" || bad "corpus cases: $out"
else
  echo "corpus not found at $corpus: skipped the corpus cases"
fi

# --- The installed player from a read-only tree ---
# The library's update is due (an old date in the user's settings file) and the server offers
# a newer library: the player must keep every file it writes in the user's data folder.
server="$tmp/server"; mkdir -p "$server/uploads/soft/201002"
cp "$library2" "$server/uploads/soft/201002/VOze.dll"
cp "$src/tools/update-server/uploads/soft/201002/DllVersionInfo.html" "$server/uploads/soft/201002/"
mkfifo "$tmp/port"
python3 -u - "$server" >"$tmp/port" 2>"$tmp/server.log" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
with http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler) as httpd:
    print(httpd.server_address[1])
    httpd.serve_forever()
PY
pids+=($!)
read -r port <"$tmp/port" || { bad "the update server did not start"; exit 1; }

home="$tmp/home"; data="$home/.local/share"; config="$home/.config"
mkdir -p "$data/yingxia" "$config" "$tmp/run" && chmod 700 "$tmp/run"
printf '[DLL]\nUPDATEDATETIME=2000-01-01\n' >"$data/yingxia/FLINFO.INI"
chmod -R a-w "$root"
HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$tmp/run" \
  YINGXIA_UPDATE_HOST="127.0.0.1:$port" QT_QPA_PLATFORM=offscreen \
  "$p/bin/yingxia" >"$tmp/player.log" 2>&1 &
player=$!; pids+=($player)

# Waits for the download to land (the player keeps running; it is ended below).
for _ in $(seq 1200); do # up to two minutes on a busy machine
  if cmp -s "$data/yingxia/VOze.dll" "$library2" &&
     ! grep -q 2000-01-01 "$data/yingxia/FLINFO.INI"; then break; fi
  kill -0 "$player" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$player" 2>/dev/null || bad "the installed player ended early: $(cat "$tmp/player.log")"
kill "$player" 2>/dev/null; wait "$player" 2>/dev/null

cmp -s "$data/yingxia/VOze.dll" "$library2" || bad "the newer library did not reach the user's data folder"
grep -qE '^UPDATEDATETIME=[0-9]{4}-[0-9]{2}-[0-9]{2}$' "$data/yingxia/FLINFO.INI" &&
  ! grep -q 2000-01-01 "$data/yingxia/FLINFO.INI" || bad "FLINFO.INI was not updated in the data folder"
cmp -s "$p/$prog/VOze.dll" "$library1" || bad "the installed library was changed"
leftover="$(comm -13 <(printf '%s\n' "${expected[@]}" | sort) \
                     <(cd "$p" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort))"
[ -z "$leftover" ] || bad "the player wrote into the installed tree: $leftover"
grep -q 'GET /uploads/soft/201002/VOze.dll' "$tmp/server.log" || bad "the library was not fetched"

# The per-user association names the installed program and its icon.
entry="$data/applications/swf_auto_file.desktop"
grep -qxF "Exec=$p/$prog/yingxia %f" "$entry" || bad "association Exec: $(grep Exec "$entry")"
grep -qxF "Icon=$p/$prog/yingxia.png" "$entry" || bad "association Icon: $(grep Icon "$entry")"

[ $fail -eq 0 ] && echo "installed tree at $p: all checks passed"
exit $fail
