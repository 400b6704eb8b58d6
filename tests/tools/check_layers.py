#!/usr/bin/env python3
"""Layers point one way: src/app -> src/features -> src/core/widgets -> the rest
of src/core. A file of a lower layer that includes a higher layer's header,
uses a higher layer's QML type, names a higher layer's QML file, or lists a
higher layer's files or folders in its CMake lists is reported as
file:line: message, and the check fails.

A lower layer can also reach up without an include, by declaring a function
that a higher layer defines; --objects reads the built objects of the
libraries and reports a lower layer's object that needs a symbol only a
higher layer's objects define.

    check_layers.py SRC_DIR                check the tree under SRC_DIR
    check_layers.py --self-test            check planted violations are all found
    check_layers.py --objects LIST_FILE    check the objects listed, one a line
"""

import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

LAYERS = ("core", "core/widgets", "features", "app")

CPP_EXTS = (".h", ".cpp")
CMAKE_NAMES = ("CMakeLists.txt",)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QML_MARK_RE = re.compile(r"\b(QML_ELEMENT|QML_SINGLETON|QML_NAMED_ELEMENT\s*\(\s*(\w+)\s*\))")
DECL_RE = re.compile(r"^\s*(?:class|struct|namespace)\s+(\w+)\b(?!\s*;)", re.M)
QRC_RE = re.compile(r"qrc:/Velnoria/([\w/.-]+\.qml)")
IDENT_RE = re.compile(r"\b[A-Z][A-Za-z0-9_]*\b")
QML_STRING_RE = re.compile(r"""(["'])((?:[\w.-]+/)*[\w.-]+\.qml)\1""")
CMAKE_PATH_RE = re.compile(r"(?<![\w/.-])(?:\$\{CMAKE_CURRENT_SOURCE_DIR\}/)?((?:app|features|core/widgets)/[\w/.-]*)")


def layer_of(rel):
    """The rank of a path relative to src/, or None for files outside the layers."""
    if rel == "main.cpp" or rel.startswith("app/"):
        return 3
    if rel.startswith("features/"):
        return 2
    if rel.startswith("core/widgets/"):
        return 1
    if rel.startswith("core/"):
        return 0
    return None


def name_of(rank):
    return {0: "core", 1: "core/widgets", 2: "features", 3: "app"}[rank]


def strip_cpp_comments(text):
    """Comments blanked (string literals kept), line breaks kept."""
    def blank(m):
        if m.group(0).startswith('"'):
            return m.group(0)
        return re.sub(r"[^\n]", " ", m.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', blank, text, flags=re.S)


def strip_qml(text):
    """Comments and string literals blanked, line breaks kept."""
    def blank(m):
        return re.sub(r"[^\n]", " ", m.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|`(?:\\.|[^`\\])*`', blank, text, flags=re.S)


def walk(src):
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for f in sorted(filenames):
            path = os.path.join(dirpath, f)
            yield path, os.path.relpath(path, src).replace(os.sep, "/")


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def qml_types(src, files):
    """QML type name -> the lowest layer that defines it (QML files and C++ QML types)."""
    types = {}

    def define(name, rank):
        if name not in types or rank < types[name]:
            types[name] = rank

    for path, rel in files:
        rank = layer_of(rel)
        if rank is None:
            continue
        if rel.endswith(".qml"):
            define(os.path.basename(rel)[:-4], rank)
        elif rel.endswith(".h"):
            text = strip_cpp_comments(read(path))
            decls = [(m.start(), m.group(1)) for m in DECL_RE.finditer(text)]
            for m in QML_MARK_RE.finditer(text):
                if m.group(2):
                    define(m.group(2), rank)
                    continue
                owner = [n for at, n in decls if at < m.start()]
                if owner:
                    define(owner[-1], rank)
    return types


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check(src):
    src = os.path.abspath(src)
    files = list(walk(src))
    by_name = {}
    for _, rel in files:
        by_name.setdefault(os.path.basename(rel), []).append(rel)
    existing = {rel for _, rel in files}
    types = qml_types(src, files)
    problems = []

    def report(rel, line, message):
        problems.append(f"src/{rel}:{line}: {message}")

    for path, rel in files:
        rank = layer_of(rel)
        if rank is None:
            continue
        here = os.path.dirname(rel)
        base = os.path.basename(rel)
        if rel.endswith(CPP_EXTS):
            text = read(path)
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target.startswith("."):
                    candidates = [os.path.normpath(os.path.join(here, target)).replace(os.sep, "/")]
                elif "/" in target:
                    candidates = [target]
                elif os.path.join(here, target).replace(os.sep, "/") in existing:
                    candidates = [os.path.join(here, target).replace(os.sep, "/")]
                else:
                    # A bare name reaches another folder through the include
                    # path: a violation only when every file of that name is
                    # above this layer.
                    candidates = by_name.get(target, [])
                ranks = [layer_of(c) for c in candidates if c in existing and layer_of(c) is not None]
                if ranks and min(ranks) > rank:
                    report(rel, number, f'includes "{target}" of {name_of(min(ranks))} from {name_of(rank)}')
            for m in QRC_RE.finditer(text):
                target_rank = layer_of(m.group(1))
                if m.group(1) in existing and target_rank is not None and target_rank > rank:
                    report(rel, line_of(text, m.start()),
                           f"names qrc:/Velnoria/{m.group(1)} of {name_of(target_rank)} from {name_of(rank)}")
        elif rel.endswith(".qml"):
            raw = read(path)
            code = strip_qml(raw)
            own = base[:-4]
            for m in IDENT_RE.finditer(code):
                name = m.group(0)
                if name != own and name in types and types[name] > rank:
                    report(rel, line_of(code, m.start()), f"uses {name} of {name_of(types[name])} from {name_of(rank)}")
            for m in QML_STRING_RE.finditer(raw):
                target = os.path.normpath(os.path.join(here, m.group(2))).replace(os.sep, "/")
                target_rank = layer_of(target)
                if target in existing and target_rank is not None and target_rank > rank:
                    report(rel, line_of(raw, m.start()), f'loads "{m.group(2)}" of {name_of(target_rank)} from {name_of(rank)}')
        elif rel.endswith(".cmake") or base in CMAKE_NAMES:
            if rel == "CMakeLists.txt":
                continue  # the top list gathers every layer
            text = re.sub(r"#[^\n]*", "", read(path))
            for m in CMAKE_PATH_RE.finditer(text):
                target_rank = layer_of(m.group(1).rstrip("/") + "/")
                if target_rank is not None and target_rank > rank:
                    report(rel, line_of(text, m.start()), f"lists {m.group(1)} of {name_of(target_rank)} from {name_of(rank)}")
    return problems


PLANTS = {
    # Each planted file holds exactly one violation; the clean ones none.
    "core/data/bad_include.cpp": '#include "features/home/page.h"\n',
    "core/data/bad_widget_include.cpp": '#include "core/widgets/kit/kit_rules.h"\n',
    "core/data/bad_bare_include.cpp": '#include "page.h"\n',
    "features/home/bad_app_include.cpp": '#include "app/shell/shell.h"\n',
    "core/widgets/kit/bad_qrc.cpp": 'auto url = "qrc:/Velnoria/features/home/HomePage.qml";\n',
    "core/widgets/kit/BadType.qml": "import QtQuick\nItem {\n    HomePage {}\n}\n",
    "core/widgets/kit/BadSingleton.qml": "import QtQuick\nItem {\n    width: HomeState.width\n}\n",
    "core/widgets/kit/BadLoader.qml": 'import QtQuick\nLoader {\n    source: "../../../features/home/HomePage.qml"\n}\n',
    "core/data/sources.cmake": "target_sources(velcore PRIVATE\n  features/home/page.cpp)\n",
    "core/widgets/kit/CleanKit.qml": "import QtQuick\n// HomePage is named only in a comment\nText { text: \"HomePage\"; KitRules {} }\n",
    "core/widgets/kit/kit_rules.h": "class KitRules : public QObject {\n    Q_OBJECT\n    QML_ELEMENT\n};\n",
    "core/widgets/kit/clean.cpp": '#include "core/data/model.h"\n#include "kit_rules.h"\n',
    "core/data/model.h": "",
    "features/home/page.h": "",
    "features/home/page.cpp": '#include "core/widgets/kit/kit_rules.h"\n#include "app_localizations.h"\n',
    "features/home/HomePage.qml": "import QtQuick\nItem { KitRules {} }\n",
    "features/home/home_state.h": "class HomeState : public QObject {\n    Q_OBJECT\n    QML_ELEMENT\n    QML_SINGLETON\n};\n",
    "app/shell/shell.h": '#include "features/home/page.h"\n',
}
EXPECTED = {
    "src/core/data/bad_include.cpp:1",
    "src/core/data/bad_widget_include.cpp:1",
    "src/core/data/bad_bare_include.cpp:1",
    "src/features/home/bad_app_include.cpp:1",
    "src/core/widgets/kit/bad_qrc.cpp:1",
    "src/core/widgets/kit/BadType.qml:3",
    "src/core/widgets/kit/BadSingleton.qml:3",
    "src/core/widgets/kit/BadLoader.qml:3",
    "src/core/data/sources.cmake:2",
}


def self_test():
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for rel, text in PLANTS.items():
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        problems = check(src)
    found = {re.match(r"^(.*?:\d+):", p).group(1) for p in problems}
    missed = EXPECTED - found
    extra = found - EXPECTED
    for p in problems:
        print(p)
    for m in sorted(missed):
        print(f"missed: {m}")
    for e in sorted(extra):
        print(f"reported a clean line: {e}")
    return 1 if missed or extra or len(problems) != len(EXPECTED) else 0


# Batched objects are named after their area (cmake/VelToolchain.cmake):
# unity_core_playback_0_cxx.cxx.o holds core/playback.
UNITY_RE = re.compile(r"^unity_(core_widgets|core|features|app)_")


def object_layer(path):
    m = UNITY_RE.match(os.path.basename(path))
    if m:
        return layer_of(m.group(1).replace("_", "/") + "/")
    # An object of its own: CMakeFiles/<target>.dir/<source path>.o; the
    # generated ones (moc, type registrations, resources) belong to no layer.
    rel = os.path.normpath(path).replace(os.sep, "/").split(".dir/", 1)[-1]
    return layer_of(rel) if rel.endswith(".cpp.o") else None


def symbols(path):
    """(defined, needed) symbol names of one object, mangled: one nm pass, no
    demangling, so a busy machine's disk is read once per object."""
    out = subprocess.run(["nm", path], capture_output=True, text=True, check=True).stdout
    defined, needed = set(), []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            needed.append(parts[1])
        elif len(parts) == 3 and parts[1].isupper() and parts[1] != "U":
            defined.add(parts[2])
    return defined, needed


def demangled(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def check_objects(list_file):
    defined = collections.defaultdict(set)
    with open(list_file, encoding="utf-8") as f:
        paths = [line.strip() for line in f if line.strip()]
    ranked = [(path, rank) for path in paths if (rank := object_layer(path)) is not None]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        tables = list(pool.map(lambda entry: symbols(entry[0]), ranked))
    for (path, rank), (names, _) in zip(ranked, tables):
        for name in names:
            defined[name].add(rank)
    found = []
    for (path, rank), (_, names) in zip(ranked, tables):
        for name in names:
            ranks = defined.get(name)
            if ranks and min(ranks) > rank:
                found.append((path, rank, name, min(ranks)))
    readable = demangled([f[2] for f in found]) if found else []
    return [f"{path}: {name_of(rank)} needs {name}, defined in {name_of(lowest)}"
            for (path, rank, _, lowest), name in zip(found, readable)]


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) == 3 and argv[1] == "--objects":
        problems = check_objects(argv[2])
        for p in problems:
            print(p)
        if problems:
            print(f"{len(problems)} symbol(s) a lower layer takes from a higher one")
            return 1
        print("no layer links to a higher one")
        return 0
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} reference(s) from a lower layer to a higher one")
        return 1
    print("layers point one way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
