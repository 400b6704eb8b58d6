#include "core/widgets/kit/glyph_set.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <map>
#include <set>

using namespace vel::kit;

namespace {

QString sourceRoot() { return QDir(QString::fromUtf8(vel::test::qmlTestDir())).absoluteFilePath(QStringLiteral("../../src")); }

// The text from `open` (just past an opening brace) to its closing brace.
QString braceBlock(const QString &text, qsizetype open) {
    int depth = 1;
    qsizetype at = open;
    while (at < text.size() && depth > 0) {
        if (text[at] == QLatin1Char('{')) ++depth;
        else if (text[at] == QLatin1Char('}')) --depth;
        ++at;
    }
    return text.mid(open, at - open);
}

QStringList captures(const QRegularExpression &re, const QString &text, int group = 1) {
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(group);
    return out;
}

// Every glyph name the views and models hand to the icon component, with the
// file it came from. QML: string literals of `icon`, `glyph` and `…Icon`
// properties (and object keys of those names) and of `name` inside a KitIcon,
// less the operands of comparisons. C++: the values under an "icon" or
// "glyph" key, whatever functions named for icons or glyphs return, the
// icon arrays and the icon arguments of settings rows and choice options.
std::map<QString, std::set<QString>> namesInSources() {
    static const QRegularExpression literal(QStringLiteral("\"([A-Za-z][A-Za-z0-9]*)\""));
    static const QRegularExpression cppLiteral(QStringLiteral("QStringLiteral\\(\"([A-Za-z][A-Za-z0-9]*)\"\\)"));
    static const QRegularExpression comparison(QStringLiteral("[!=]==?\\s*\"[^\"]*\"|\"[^\"]*\"\\s*[!=]==?"));
    static const QRegularExpression kitIcon(QStringLiteral("\\bKitIcon\\s*\\{"));
    static const QRegularExpression nameProperty(QStringLiteral("(?<![\\w.])name\\s*:\\s*([^;\\n]*)"));
    static const QRegularExpression iconProperty(QStringLiteral("(?<![\\w.])(?:\\w*[iI]con|glyph)\\s*:\\s*([^;\\n]*)"));
    static const QRegularExpression keyed(QStringLiteral("\"(?:icon|glyph)\"\\)?\\s*,\\s*([^}\\n;]*)"));
    static const QRegularExpression iconFunction(QStringLiteral("\\w*(?:Icon|Glyph)\\w*\\([^;{]*\\)\\s*(?:const\\s*)?\\{"));
    static const QRegularExpression pairKey(QStringLiteral("\\{\\s*QStringLiteral\\(\"\\w+\"\\)\\s*,"));
    static const QRegularExpression iconArray(QStringLiteral("icons\\[\\]\\s*=\\s*\\{([^}]*)\\}"));
    static const QRegularExpression settingsRow(
        QStringLiteral("\\b(?:enum|number|toggle)Row\\(\\s*\\d+\\s*,\\s*\"[^\"]*\"\\s*,[^,]*,\\s*\"(\\w+)\""));
    static const QRegularExpression iconMember(QStringLiteral("\\.icon\\s*=\\s*QStringLiteral\\(\"(\\w+)\"\\)"));
    static const QRegularExpression thirdArgument(QStringLiteral(
        "\\b(?:menuEntry|option)\\((?:[^;()]|\\([^;()]*\\))*?,(?:[^;()]|\\([^;()]*\\))*?,\\s*QStringLiteral\\(\"(\\w+)\"\\)\\)"));

    std::map<QString, std::set<QString>> found;
    const QDir root(sourceRoot());
    QDirIterator files(root.path(), {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString where = root.relativeFilePath(path);
        if (where.startsWith(QLatin1String("core/widgets/kit/glyph_set"))) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto add = [&](const QStringList &names) {
            for (const QString &n : names) found[n].insert(where);
        };
        if (path.endsWith(QLatin1String(".qml"))) {
            QStringList expressions;
            for (auto it = kitIcon.globalMatch(text); it.hasNext();)
                expressions << captures(nameProperty, braceBlock(text, it.next().capturedEnd()));
            expressions << captures(iconProperty, text);
            for (QString e : expressions) add(captures(literal, e.remove(comparison)));
        } else {
            for (const QString &e : captures(keyed, text)) add(captures(cppLiteral, e));
            for (auto it = iconFunction.globalMatch(text); it.hasNext();) {
                QString body = braceBlock(text, it.next().capturedEnd());
                add(captures(cppLiteral, body.replace(pairKey, QStringLiteral("{"))));
            }
            for (const QString &e : captures(iconArray, text)) add(captures(literal, e));
            add(captures(settingsRow, text));
            add(captures(iconMember, text));
            add(captures(thirdArgument, text));
        }
    }
    return found;
}

} // namespace

// Every icon of the app is drawn from one set: a name the set lacks would
// draw nothing, silently, so it fails here instead.
class TestGlyphSet : public QObject {
    Q_OBJECT
private slots:
    void everyNameTheSourcesUseIsInTheSet() {
        const auto found = namesInSources();
        // The scan itself must see the app's icons, or it proves nothing.
        QVERIFY2(found.size() > 80, qPrintable(QString::number(found.size())));
        for (const QString &known : {QStringLiteral("brightness"), QStringLiteral("forwardToEnd"),
                                     QStringLiteral("bookmarkRemove"), QStringLiteral("android")})
            QVERIFY2(found.count(known), qPrintable(known));
        QStringList missing;
        for (const auto &[name, files] : found)
            if (!hasGlyph(name)) missing << name + QStringLiteral(" (") + QStringList(files.begin(), files.end()).join(QStringLiteral(", ")) + QLatin1Char(')');
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    void everyGlyphDrawsInsideItsGrid() {
        const QRectF grid(0, 0, kGlyphGrid, kGlyphGrid);
        for (const QString &name : glyphNames()) {
            const QRectF box = glyphOutline(name).boundingRect();
            QVERIFY2(!box.isEmpty(), qPrintable(name));
            QVERIFY2(grid.contains(box), qPrintable(name + QStringLiteral(": ") + QString::number(box.left()) + QLatin1Char(',')
                                                    + QString::number(box.top()) + QLatin1Char(',') + QString::number(box.right())
                                                    + QLatin1Char(',') + QString::number(box.bottom())));
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            paintGlyph(painter, name, 48, Qt::white, Qt::transparent);
            painter.end();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(inked > 20, qPrintable(name));
        }
    }

    // The marks of a solid glyph are cut through it: a filled disc with a
    // check shows what lies beneath along the check.
    void marksCutThroughSolidGlyphs() {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintGlyph(painter, QStringLiteral("checkCircleFilled"), 48, Qt::white, Qt::transparent);
        painter.end();
        QCOMPARE(qAlpha(image.pixel(8, 24)), 255);   // the disc
        QCOMPARE(qAlpha(image.pixel(22, 31)), 0);    // the check, at (11, 15.5) on the grid
    }

    // "More" is an ellipsis on its side, the same wherever a row, a bar or a
    // tab shows it.
    void moreIsTheEllipsis() {
        const QRectF box = glyphOutline(QStringLiteral("more")).boundingRect();
        QVERIFY2(box.width() > 3 * box.height(), qPrintable(QString::number(box.width()) + QLatin1Char('x')
                                                            + QString::number(box.height())));
    }

    void unknownNamesDrawNothing() {
        QVERIFY(!hasGlyph(QStringLiteral("noSuchGlyph")));
        QVERIFY(glyphOutline(QStringLiteral("noSuchGlyph")).isEmpty());
    }
};

VEL_TEST_MAIN_GUI(TestGlyphSet)
#include "tst_glyph_set.moc"
