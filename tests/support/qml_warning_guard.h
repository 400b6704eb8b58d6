#pragma once
// Collects every warning the QML engine prints (binding loops, type errors,
// unresolved references) while it lives, so a test that walks real views can
// fail on any of them. Messages still reach the previous handler.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vel::test {

class QmlWarningGuard {
public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QmlWarningGuard(const QmlWarningGuard &) = delete;
    QmlWarningGuard &operator=(const QmlWarningGuard &) = delete;

    // The QML warnings seen since creation or the last clear().
    QStringList warnings() const;
    void clear();
    // The warnings joined one a line, for a failure message.
    QString report() const { return warnings().join(QLatin1Char('\n')); }

    // Whether a message is the engine's: a warning or worse from the "qml"
    // or "js" category, or one that names a .qml file and line.
    static bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message);
};

} // namespace vel::test
