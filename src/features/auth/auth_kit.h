#pragma once
// Shared pieces of the sign-in pages that are not views: the text of every
// authentication message key, and the reader of SVG path data that draws the
// brand mark of the Google button.

#include <QObject>
#include <QPainterPath>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class AppLocalizations;

// The text of an "auth.error." or "auth.validation." key in the language in
// force; any other key (also "" and "auth.error.generic") gives the fallback
// "Something went wrong. Try again.", so no key is ever shown raw.
QString authErrorText(const QString &key);
QString authErrorText(const QString &key, const AppLocalizations &texts);

// Reads SVG path data made of the commands M m L l H h V v C c S s Z z.
// Numbers before the first command are skipped; a command with fewer numbers
// left than it needs ends the walk, so the reader always moves forward and
// never loops. The path is not closed implicitly.
QPainterPath parseSvgPath(QStringView data);

// The outline of field `index` of a group of `count`: 16 at the group's
// outer corners, 4 where fields meet.
struct AuthFieldCorners {
    double top = 16;
    double bottom = 16;
    bool operator==(const AuthFieldCorners &) const = default;
};
AuthFieldCorners authFieldCorners(int index, int count);
// The password hint is met from 8 characters as typed (spaces count).
bool authPasswordHintMet(const QString &password);

// QML: AuthTexts.errorText(key).
class AuthTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AuthTexts *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE static QString errorText(const QString &key) { return authErrorText(key); }
    Q_INVOKABLE static double fieldTopRadius(int index, int count) { return authFieldCorners(index, count).top; }
    Q_INVOKABLE static double fieldBottomRadius(int index, int count) { return authFieldCorners(index, count).bottom; }

private:
    AuthTexts() = default;
};

} // namespace vel
