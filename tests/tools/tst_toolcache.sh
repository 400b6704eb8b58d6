#!/usr/bin/env bash
# The cache of generated files, with the real qmlcachegen and moc on a small
# module laid out as two clones in folders of different lengths: a second
# clone takes the first one's files byte for byte, any change to what the
# generator reads misses, and a damaged, unusable or full cache only ever
# costs a run of the tool.
# Arguments: the folder of the two clones, each holding the wrappers
# configured with that clone as their base folder, and the clones' names.
set -euo pipefail
root="$1"; one="$root/$2"; two="$root/$3"
qt_qml="$(sed -n 's/^QT_QML = "\(.*\)"$/\1/p' "$one/vel-qmlcachegen")"
export CCACHE_DIR="$root/ccache"
unset CCACHE_DISABLE CCACHE_READONLY VEL_TOOLCACHE_KB
rm -rf "$CCACHE_DIR"
fail() { echo "FAIL: $*" >&2; exit 1; }
passed=0
ok() { passed=$((passed + 1)); }

# A QML module whose Main.qml uses a type of the module's Other.qml, so the
# compiled bindings depend on Other's properties and on the qmltypes; and a
# header whose class takes a property from a macro of a header it includes.
make_clone() {
  local c="$1"
  rm -rf "$c/module" "$c/out" "$c"/*.log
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
  cat > "$c/module/sizes.h" <<'H'
#define FIX_SIZE_PROPERTY Q_PROPERTY(int size READ size CONSTANT)
H
  cat > "$c/module/thing.h" <<'H'
#include "sizes.h"
class Thing : public QObject {
    Q_OBJECT
    FIX_SIZE_PROPERTY
public:
    int size() const;
};
H
}

# Runs the clone's wrapper of a kind on the clone's module.
generate() {
  local kind="$1" c="$2"
  case "$kind" in
    qmlcachegen)
      ( cd "$c" && ./vel-qmlcachegen --bare --resource-path /Fix/Main.qml -I "$qt_qml" \
          -i "$c/module/Fix/qmldir" --resource "$c/module/fix.qrc" \
          -o "$c/out/Main_qml.cpp" "$c/module/Fix/Main.qml" ) ;;
    moc)
      ( cd "$c" && ./vel-moc "-I$c/module" --output-json --output-dep-file \
          -o "$c/out/moc_thing.cpp" "$c/module/thing.h" ) ;;
  esac || fail "the $kind wrapper failed in $c"
}
outputs() {
  case "$1" in
    qmlcachegen) echo "$2/out/Main_qml.cpp" ;;
    moc) echo "$2/out/moc_thing.cpp $2/out/moc_thing.cpp.json $2/out/moc_thing.cpp.d" ;;
  esac
}

# What the last run of the clone's wrapper of a kind did: hit or miss.
last() { tail -n 1 "$2/vel-$1.log" | cut -d' ' -f1; }

# Runs the wrapper, expects a hit or a miss, and checks that a hit wrote
# what the tool itself writes with no cache at all.
expect() {
  local kind="$1" c="$2" want="$3" what="$4"
  generate "$kind" "$c"
  [ "$(last "$kind" "$c")" = "$want" ] || fail "$kind, $what: a $(last "$kind" "$c"), not a $want"
  if [ "$want" = hit ]; then
    mkdir -p "$root/taken"
    for f in $(outputs "$kind" "$c"); do cp "$f" "$root/taken/"; done
    CCACHE_DISABLE=1 generate "$kind" "$c"
    for f in $(outputs "$kind" "$c"); do
      cmp -s "$f" "$root/taken/${f##*/}" || fail "$kind, $what: ${f##*/} differs from the tool's own"
    done
  fi
  ok
}

# Edits a file of the clone's module by a sed expression.
edit() {
  cp "$two/module/$1" "$root/saved"
  sed -i "$2" "$two/module/$1"
  cmp -s "$two/module/$1" "$root/saved" && fail "the edit of $1 changed nothing"
  return 0
}
restore() { cp "$root/saved" "$two/module/$1"; }

make_clone "$one"
make_clone "$two"
for kind in qmlcachegen moc; do
  expect $kind "$one" miss "an empty cache"
  expect $kind "$two" hit "the same module in another folder"
  for f in $(outputs $kind "$one"); do
    cmp -s "$f" "$two/out/${f##*/}" || [ "${f##*.}" = d ] || fail "$kind: the clones' ${f##*/} differ"
  done
  grep -q "$one" $(outputs $kind "$two") && fail "$kind: a second clone's output names the first one's folder"
  ok
done

# Every file the generator reads is part of the key or checked.
while IFS='|' read -r kind file expression; do
  edit "$file" "$expression"
  expect "$kind" "$two" miss "a change to $file"
  restore "$file"
  expect "$kind" "$two" hit "$file as it was"
done <<'CASES'
qmlcachegen|Fix/Other.qml|s/property int size: 2/property real size: 2/
qmlcachegen|Fix/Other.qml|s/return v \* 2/return v * 3/
qmlcachegen|Fix/fix.qmltypes|s/Module {}/Module { Component { name: "X"; accessSemantics: "reference"; prototype: "QObject"; exports: ["Fix\/X 1.0"] } }/
qmlcachegen|Fix/qmldir|s/Other 1.0 Other.qml/Other 1.0 Other.qml\nExtra 1.0 Other.qml/
qmlcachegen|fix.qrc|s/alias="Other.qml"/alias="Else.qml"/
moc|thing.h|s/int size() const;/int size() const;\n    Q_INVOKABLE void grow();/
moc|sizes.h|s/CONSTANT/FINAL CONSTANT/
CASES

# The loader qmlcachegen writes for the module takes its files from a
# response file, which is part of the key too.
loader() {
  ( cd "$two" && ./vel-qmlcachegen --resource-name qmlcache_fix --resource "$two/module/fix.qrc" \
      -o "$two/out/loader.cpp" "@$two/module/files.rsp" ) || fail "the loader failed"
}
printf '%s\n' "$two/module/Fix/Main.qml" > "$two/module/files.rsp"
loader; [ "$(last qmlcachegen "$two")" = miss ] || fail "the first loader was a hit"
printf '%s\n' "$two/module/Fix/Other.qml" > "$two/module/files.rsp"
loader; [ "$(last qmlcachegen "$two")" = miss ] || fail "a loader for other files was a hit"
grep -q Other "$two/out/loader.cpp" || fail "the loader lacks the file its list names now"
ok

# A damaged entry is a miss, then mended.
for entry in $(find "$CCACHE_DIR/vel-qmlcachegen" "$CCACHE_DIR/vel-moc" -type f); do
  printf 'junk' >> "$entry"
done
for kind in qmlcachegen moc; do
  expect $kind "$two" miss "a damaged entry"
  expect $kind "$two" hit "the mended entry"
done

# A cache that cannot be made is no cache.
: > "$root/not-a-folder"
for kind in qmlcachegen moc; do
  for f in $(outputs $kind "$two"); do cp "$f" "$root/taken/"; rm -f "$f"; done
  CCACHE_DIR="$root/not-a-folder" generate $kind "$two"
  for f in $(outputs $kind "$two"); do
    cmp -s "$f" "$root/taken/${f##*/}" || fail "$kind: with an unusable cache ${f##*/} differs from the tool's own"
  done
  ok
done

# Past its size the cache drops the entries used longest ago: with room for
# between two and a half and three entries, a third one drops the one not
# used since it was made and keeps the one just used.
rm -rf "$CCACHE_DIR"
variant() { sed -i "s/property int size: [0-9]/property int size: $1/" "$two/module/Fix/Other.qml"; }
variant 5; expect qmlcachegen "$two" miss "entry A"
entry_bytes=$(find "$CCACHE_DIR/vel-qmlcachegen" -type f -printf '%s\n' | head -n 1)
export VEL_TOOLCACHE_KB=$((entry_bytes * 11 / 4 / 1024))
[ $((VEL_TOOLCACHE_KB * 1024)) -gt $((entry_bytes * 5 / 2)) ] || fail "entries of $entry_bytes bytes are too small for this case"
variant 6; expect qmlcachegen "$two" miss "entry B"
variant 5; expect qmlcachegen "$two" hit "entry A again"
variant 7; expect qmlcachegen "$two" miss "entry C"
[ "$(find "$CCACHE_DIR/vel-qmlcachegen" -type f | wc -l)" = 2 ] || fail "the cache holds other than two entries"
variant 5; expect qmlcachegen "$two" hit "entry A, used last but one"
variant 6; expect qmlcachegen "$two" miss "entry B, used longest ago"

echo "$passed passed, 0 failed"
