#!/usr/bin/env python3
"""Generates the text classes from the tables in l10n/*.jsonl.

Writes app_localizations.h/.cpp (AppLocalizations, AppLocalizationsEn,
AppLocalizationsFa, lookupAppLocalizations) and l10n_object.h/.cpp (the L10n
QML singleton). See l10n/README.md for the row format.
"""
import json
import re
import sys
import unicodedata
from pathlib import Path

TYPES = {"string": ("const QString &", "QString"), "int": ("qint64", "qint64"), "double": ("double", "double")}
PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
LANGS = ("en", "fa")


def fail(msg):
    sys.stderr.write("gen_texts: " + msg + "\n")
    sys.exit(1)


def load(files):
    rows, seen = [], {}
    for f in files:
        for n, line in enumerate(Path(f).read_text(encoding="utf-8").splitlines(), 1):
            if not line.strip():
                continue
            where = f"{f}:{n}"
            try:
                row = json.loads(line)
            except json.JSONDecodeError as e:
                fail(f"{where}: {e}")
            m = row.get("member", "")
            if not re.fullmatch(r"[a-z][A-Za-z0-9]*", m):
                fail(f"{where}: bad member name {m!r}")
            if m in seen:
                fail(f"{where}: {m} already defined at {seen[m]}")
            seen[m] = where
            args = row.get("args", [])
            for a in args:
                if len(a) != 2 or a[1] not in TYPES or not re.fullmatch(r"[a-z][A-Za-z0-9]*", a[0]):
                    fail(f"{where}: bad argument {a!r}")
            names = [a[0] for a in args]
            plural = row.get("plural")
            if plural is not None and (plural not in names or dict(args)[plural] != "int"):
                fail(f"{where}: plural argument must be an int argument")
            if not isinstance(row.get("plain", False), bool):
                fail(f"{where}: plain must be true or false")
            if not row.get("custom"):
                for lang in LANGS:
                    text = row.get(lang)
                    if text is None:
                        fail(f"{where}: no {lang} wording")
                    forms = text if isinstance(text, dict) else {"other": text}
                    if isinstance(text, dict):
                        if plural is None:
                            fail(f"{where}: plural forms without a plural argument")
                        if "other" not in forms or any(k not in PLURAL_FORMS for k in forms):
                            fail(f"{where}: {lang} plural forms need 'other' and only {PLURAL_FORMS}")
                    for form in forms.values():
                        for ref in re.findall(r"\{([^}]*)\}", form):
                            if ref not in names:
                                fail(f"{where}: {lang} wording refers to unknown {{{ref}}}")
            row["_args"] = args
            rows.append(row)
    return rows


def cstr(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return 'u"' + "".join(out) + '"'


RLM = "\u200f"


def reads_right_to_left(form):
    """Whether a wording, its arguments set aside, starts with a right-to-left letter.

    The arguments are isolated, and the bidirectional algorithm skips isolates
    when it looks for the first strong letter, so the wording alone decides
    the direction of the filled text.
    """
    for ch in re.sub(r"\{[^}]*\}", "", form):
        kind = unicodedata.bidirectional(ch)
        if kind in ("R", "AL"):
            return True
        if kind == "L":
            return False
    return False


def wording(row, lang, form):
    # A Persian sentence reads right to left whatever it starts with (a Latin
    # title, a number, a parenthesis): Qt takes a paragraph's direction from
    # its first strong letter, so a wording that does not start with a Persian
    # letter gets a right-to-left mark in front.
    if lang == "fa" and row["_args"] and not row.get("plain") and not reads_right_to_left(form):
        return RLM + form
    return form


def params(row, types=True):
    if types:
        return ", ".join(f"{TYPES[t][0]}{n}" if TYPES[t][0].endswith("&") else f"{TYPES[t][0]} {n}" for n, t in row["_args"])
    return ", ".join(n for n, _ in row["_args"])


def body(row, lang):
    text = row[lang]
    args = row["_args"]
    plural = row.get("plural")
    subs = []
    for n, t in args:
        if n == plural:
            subs.append(f'{{u"{n}", l10n::pluralCount({n}, u"{lang}")}}')
        elif t == "string" and row.get("plain"):
            subs.append(f'{{u"{n}", {n}}}')
        elif t == "string":
            subs.append(f'{{u"{n}", isolateEmbedded({n})}}')
        elif t == "int":
            subs.append(f'{{u"{n}", QString::number({n})}}')
        else:
            subs.append(f'{{u"{n}", QString::number({n})}}')
    sub = ", ".join(subs)
    if isinstance(text, dict):
        lines = [f'    const QString form = l10n::pluralCategory({plural}, u"{lang}");']
        for form in PLURAL_FORMS:
            if form in text and form != "other":
                lines.append(f'    if (form == u"{form}") return l10n::fill({cstr(wording(row, lang, text[form]))}, {{{sub}}});')
        lines.append(f'    return l10n::fill({cstr(wording(row, lang, text["other"]))}, {{{sub}}});')
        return "\n".join(lines)
    if args:
        return f"    return l10n::fill({cstr(wording(row, lang, text))}, {{{sub}}});"
    return f"    return QString::fromUtf16({cstr(text)});"


def main():
    if len(sys.argv) < 3:
        fail("usage: gen_texts.py OUTDIR table.jsonl...")
    out = Path(sys.argv[1])
    rows = load(sorted(sys.argv[2:]))
    out.mkdir(parents=True, exist_ok=True)
    getters = [r for r in rows if not r["_args"]]
    methods = [r for r in rows if r["_args"]]

    h = ["// Generated by tools/l10n/gen_texts.py from l10n/*.jsonl. Do not edit.", "#pragma once", "",
         "#include <QString>", "#include <memory>", "#include <stdexcept>", "", "namespace vel {", "",
         "// Every visible text of the interface; one implementation per language.",
         "class AppLocalizations {", "public:", "    virtual ~AppLocalizations() = default;",
         "    // \"en\" or \"fa\".", "    virtual QString localeName() const = 0;"]
    for r in rows:
        h.append(f"    virtual QString {r['member']}({params(r)}) const = 0;")
    h += ["};", ""]
    for lang, cls in (("en", "AppLocalizationsEn"), ("fa", "AppLocalizationsFa")):
        h += [f"class {cls} final : public AppLocalizations {{", "public:",
              f'    QString localeName() const override {{ return QStringLiteral("{lang}"); }}']
        for r in rows:
            h.append(f"    QString {r['member']}({params(r)}) const override;")
        h += ["};", ""]
    h += ["// Thrown by lookupAppLocalizations for a language without texts.",
          "class UnsupportedLocaleError : public std::logic_error {", "public:",
          "    using std::logic_error::logic_error;", "};", "",
          "// A new instance for \"en\" or \"fa\"; any other code throws UnsupportedLocaleError.",
          "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode);", "",
          "} // namespace vel", ""]
    (out / "app_localizations.h").write_text("\n".join(h), encoding="utf-8")

    c = ["// Generated by tools/l10n/gen_texts.py from l10n/*.jsonl. Do not edit.",
         '#include "app_localizations.h"', '#include "core/format/bidi.h"', '#include "core/l10n/l10n_support.h"', "", "namespace vel {", ""]
    for lang, cls in (("en", "AppLocalizationsEn"), ("fa", "AppLocalizationsFa")):
        for r in rows:
            if r.get("custom"):
                continue
            c.append(f"QString {cls}::{r['member']}({params(r)}) const {{")
            c.append(body(r, lang))
            c.append("}")
            c.append("")
    c += ["std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode) {",
          '    if (languageCode == u"en") return std::make_unique<AppLocalizationsEn>();',
          '    if (languageCode == u"fa") return std::make_unique<AppLocalizationsFa>();',
          '    throw UnsupportedLocaleError("AppLocalizations.delegate failed to load unsupported locale \\"" + languageCode.toStdString() + "\\". This is likely an issue with the localizations generation tool. Please file an issue on GitHub with a reproducible sample app and the gen-l10n configuration that was used.");',
          "}", "", "} // namespace vel", ""]
    (out / "app_localizations.cpp").write_text("\n".join(c), encoding="utf-8")

    q = ["// Generated by tools/l10n/gen_texts.py from l10n/*.jsonl. Do not edit.", "#pragma once", "",
         '#include "app_localizations.h"', "", "#include <QObject>", "#include <QQmlEngine>",
         "#include <QtQml/qqmlregistration.h>", "", "namespace vel {", "",
         "// The texts of one language for QML. Texts with arguments are methods; a",
         "// binding reaches them through L10n.texts, so it is re-evaluated when the",
         "// language (and with it that property) changes.",
         "class L10nTexts : public QObject {", "    Q_OBJECT", "    QML_ANONYMOUS"]
    for r in getters:
        q.append(f"    Q_PROPERTY(QString {r['member']} READ {r['member']} CONSTANT)")
    q += ["public:", "    explicit L10nTexts(std::unique_ptr<AppLocalizations> texts, QObject *parent = nullptr)",
          "        : QObject(parent), m_texts(std::move(texts)) {}",
          "    const AppLocalizations &texts() const { return *m_texts; }"]
    for r in getters:
        q.append(f"    QString {r['member']}() const {{ return m_texts->{r['member']}(); }}")
    for r in methods:
        q.append(f"    Q_INVOKABLE QString {r['member']}({params(r)}) const {{ return m_texts->{r['member']}({params(r, False)}); }}")
    q += ["", "private:", "    std::unique_ptr<AppLocalizations> m_texts;", "};", "",
          "// The texts in the language in force, for QML: fixed texts as properties",
          "// (L10n.playbackErrorStalled), texts with arguments through",
          "// L10n.texts (L10n.texts.detailTrackCount(n)).",
          "class L10n : public QObject {", "    Q_OBJECT", "    QML_ELEMENT", "    QML_SINGLETON",
          "    Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)",
          "    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)",
          "    Q_PROPERTY(vel::L10nTexts *texts READ current NOTIFY languageChanged)"]
    for r in getters:
        q.append(f"    Q_PROPERTY(QString {r['member']} READ {r['member']} NOTIFY languageChanged)")
    q += ["public:", "    static L10n *create(QQmlEngine *engine, QJSEngine *);", "    static L10n &instance();",
          "    L10nTexts *current() const { return m_current; }",
          "    const AppLocalizations &texts() const { return m_current->texts(); }",
          "    QString localeName() const { return texts().localeName(); }",
          '    bool rightToLeft() const { return localeName() == u"fa"; }']
    for r in getters:
        q.append(f"    QString {r['member']}() const {{ return texts().{r['member']}(); }}")
    q += ["", "signals:", "    void languageChanged();", "", "private:", "    L10n();", "    void reload();",
          "    L10nTexts *m_english;", "    L10nTexts *m_persian;", "    L10nTexts *m_current;", "};", "",
          "} // namespace vel", ""]
    (out / "l10n_object.h").write_text("\n".join(q), encoding="utf-8")


main()
