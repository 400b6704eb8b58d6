#pragma once
// Shared pieces of the sign-in pages that are not views: the text of every
// authentication message key, the corner and hint rules of the form, and the
// path data of the brand mark on the Google button.

#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <array>

class QQmlEngine;
class QJSEngine;

namespace vel {

class AppLocalizations;

// The text of an "auth.error." or "auth.validation." key in the language in
// force; any other key (also "" and "auth.error.generic") gives the fallback
// "Something went wrong. Try again.", so no key is ever shown raw.
QString authErrorText(const QString &key);
QString authErrorText(const QString &key, const AppLocalizations &texts);

// The four-colour G of the Google button as Google publishes it for sign-in
// buttons, on a 48-unit grid, in painting order: red upper arc, yellow left
// arc, green lower arc, blue right arc with the crossbar. Kept as path data
// (read by kit::painterPathFromSvg at each paint) so it stays the published
// mark, not a redrawing of it.
struct GoogleGMarkLayer {
    QStringView path;
    QRgb color;
};
inline constexpr double kGoogleGMarkGrid = 48;
const std::array<GoogleGMarkLayer, 4> &googleGMarkLayers();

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
