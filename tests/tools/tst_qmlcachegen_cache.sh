#!/usr/bin/env bash
# The qmlcachegen wrapper's cache, with the real qmlcachegen on a two-file
# module laid out as two clones in folders of different lengths: a second
# clone takes the first one's output byte for byte, any change to what
# qmlcachegen reads for types misses, and a damaged, unusable or full cache
# only ever costs a run of the tool.
# Arguments: the folder of the two clones, each holding a wrapper configured
# with that clone as its base folder, and the clones' names.
set -euo pipefail
root="$1"; one="$root/$2"; two="$root/$3"
qt_qml="$(sed -n 's/^QT_QML = "\(.*\)"$/\1/p' "$one/vel-qmlcachegen")"
export CCACHE_DIR="$root/ccache"
unset CCACHE_DISABLE CCACHE_READONLY VEL_QMLCACHEGEN_CACHE_KB
rm -rf "$CCACHE_DIR"
fail() { echo "FAIL: $*" >&2; exit 1; }
passed=0
ok() { passed=$((passed + 1)); }

# A module whose Main.qml uses a type of the module's Other.qml, so the
# compiled bindings depend on Other's properties and on the qmltypes.
make_clone() {
  local c="$1"
  rm -rf "$c/module" "$c/out" "$c/vel-qmlcachegen.log"
  mkdir -p "$c/module/Fix" "$c/out"
  cat > "$c/module/Fix/qmldir" <<'QMLDIR'
module Fix
typeinfo fix.qmltypes
prefer :/Fix/
Main 1.0 Main.qml
Other 1.0 Other.qml
QMLDIR
  printf 'import QtQuick.tooling 1.2\nModule {}\n' > "$c/module/Fix/fix.qmltypes"
  cat > "$c/module/Fix/Other.qml" <<'QML'
import QtQuick
Item {
    property int size: 2
    function twice(v: int): int { return v * 2 }
}
QML
  cat > "$c/module/Fix/Main.qml" <<'QML'
import QtQuick
Item {
    Other { id: other }
    width: other.size * 3
    height: other.twice(width) + 1
}
QML
  cat > "$c/module/fix.qrc" <<QRC
<RCC>
  <qresource prefix="/Fix/">
    <file alias="Main.qml">$c/module/Fix/Main.qml</file>
    <file alias="Other.qml">$c/module/Fix/Other.qml</file>
  </qresource>
</RCC>
QRC
}

# Compiles Main.qml into out/$2 with the clone's wrapper.
compile() {
  local c="$1" name="$2"
  ( cd "$c" && ./vel-qmlcachegen --bare --resource-path /Fix/Main.qml -I "$qt_qml" \
      -i "$c/module/Fix/qmldir" --resource "$c/module/fix.qrc" \
      -o "$c/out/$name" "$c/module/Fix/Main.qml" ) || fail "the wrapper failed on $c"
}

# What the last run of the clone's wrapper did: hit or miss.
last() { tail -n 1 "$1/vel-qmlcachegen.log" | cut -d' ' -f1; }

# What the tool itself makes of the clone's module, with no cache at all.
fresh() {
  CCACHE_DISABLE=1 compile "$1" fresh.cpp
  cat "$1/out/fresh.cpp"
}

expect() {
  local c="$1" want="$2" what="$3"
  compile "$c" Main_qml.cpp
  [ "$(last "$c")" = "$want" ] || fail "$what: a $(last "$c"), not a $want"
  # A miss is the tool's own output already.
  if [ "$want" = hit ]; then
    cmp -s "$c/out/Main_qml.cpp" <(fresh "$c") || fail "$what: the output differs from the tool's own"
  fi
  ok
}

make_clone "$one"
make_clone "$two"
expect "$one" miss "an empty cache"
expect "$two" hit "the same module in another folder"
cmp -s "$one/out/Main_qml.cpp" "$two/out/Main_qml.cpp" || fail "the two clones' outputs differ"
grep -q "$one\|$two" "$two/out/Main_qml.cpp" && fail "the output names a clone's folder"
ok

# Every file qmlcachegen reads for types is part of the key.
while IFS='|' read -r file from to; do
  cp "$two/module/$file" "$root/saved"
  sed -i "s/$from/$to/" "$two/module/$file"
  cmp -s "$two/module/$file" "$root/saved" && fail "the case for $file changed nothing"
  expect "$two" miss "a change to $file"
  cp "$root/saved" "$two/module/$file"
  expect "$two" hit "$file as it was"
done <<'CASES'
Fix/Other.qml|property int size: 2|property real size: 2
Fix/Other.qml|return v \* 2|return v * 3
Fix/fix.qmltypes|Module {}|Module { Component { name: "X"; accessSemantics: "reference"; prototype: "QObject"; exports: ["Fix\/X 1.0"] } }
Fix/qmldir|Other 1.0 Other.qml|Other 1.0 Other.qml\nExtra 1.0 Other.qml
fix.qrc|alias="Other.qml"|alias="Else.qml"
CASES

# A damaged entry is a miss, then mended.
for entry in $(find "$CCACHE_DIR/vel-qmlcachegen" -type f); do
  printf 'junk' >> "$entry"
done
expect "$two" miss "a damaged entry"
expect "$two" hit "the mended entry"

# A cache that cannot be made is no cache.
: > "$root/not-a-folder"
rm -f "$two/out/Main_qml.cpp"
CCACHE_DIR="$root/not-a-folder" compile "$two" Main_qml.cpp
cmp -s "$two/out/Main_qml.cpp" <(fresh "$two") || fail "with an unusable cache the output differs from the tool's own"
ok

# Past its size the cache drops the entries used longest ago: with room for
# between two and a half and three entries, a third one drops the one not
# used since it was made and keeps the one just used.
rm -rf "$CCACHE_DIR"
variant() { sed -i "s/property int size: [0-9]/property int size: $1/" "$two/module/Fix/Other.qml"; }
variant 5; expect "$two" miss "entry A"
entry_bytes=$(find "$CCACHE_DIR/vel-qmlcachegen" -type f -printf '%s\n' | head -n 1)
export VEL_QMLCACHEGEN_CACHE_KB=$((entry_bytes * 11 / 4 / 1024))
[ $((VEL_QMLCACHEGEN_CACHE_KB * 1024)) -gt $((entry_bytes * 5 / 2)) ] || fail "entries of $entry_bytes bytes are too small for this case"
variant 6; expect "$two" miss "entry B"
variant 5; expect "$two" hit "entry A again"
variant 7; expect "$two" miss "entry C"
[ "$(find "$CCACHE_DIR/vel-qmlcachegen" -type f | wc -l)" = 2 ] || fail "the cache holds other than two entries"
variant 5; expect "$two" hit "entry A, used last but one"
variant 6; expect "$two" miss "entry B, used longest ago"

echo "$passed passed, 0 failed"
