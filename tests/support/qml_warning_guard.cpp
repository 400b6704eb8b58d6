/*
 * Puts a process-wide Qt message handler in place for the guard's lifetime. The handler is a plain
 * function without an object, so the list and the previous handler live in file-level variables,
 * which is why guards cannot overlap.
 */
#include "support/qml_warning_guard.h"

#include <QRegularExpression>

namespace vel::test {

namespace {
QtMessageHandler g_previous = nullptr;
QStringList *g_seen = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (g_seen && QmlWarningGuard::isQmlWarning(type, context, message)) g_seen->append(message);
    if (g_previous) g_previous(type, context, message);
}
} // namespace

QmlWarningGuard::QmlWarningGuard() {
    Q_ASSERT_X(!g_seen, "QmlWarningGuard", "one guard at a time");
    g_seen = new QStringList;
    g_previous = qInstallMessageHandler(collect);
}

QmlWarningGuard::~QmlWarningGuard() {
    // The handler goes first, so that collect is no longer installed when the list it appends to
    // is deleted.
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    delete g_seen;
    g_seen = nullptr;
}

QStringList QmlWarningGuard::warnings() const { return g_seen ? *g_seen : QStringList(); }

void QmlWarningGuard::clear() {
    if (g_seen) g_seen->clear();
}

bool QmlWarningGuard::isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Tested by name because QtInfoMsg has the highest value in the enum, so an ordered comparison
    // would rank it above warnings.
    if (type == QtDebugMsg || type == QtInfoMsg) return false;
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("qml") || category == QLatin1String("js")) return true;
    if (category.startsWith(QLatin1String("qt.qml"))) return true;
    // The engine's own complaints ("QQmlVMEMetaObject: Internal error …",
    // "QQmlComponent: …") carry no file.
    if (message.startsWith(QLatin1String("QQml")) || message.contains(QLatin1String("Binding loop detected"))) return true;
    // Catches messages from other categories: "Main.qml:12: TypeError" matches, while a bare
    // "Main.qml" without a line number does not.
    static const QRegularExpression qmlLine(QStringLiteral("\\.qml:\\d+"));
    return qmlLine.match(message).hasMatch();
}

} // namespace vel::test
