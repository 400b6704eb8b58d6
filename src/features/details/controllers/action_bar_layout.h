#pragma once
// Where the detail page's action bar puts Play and its round buttons: one
// row while Play keeps a usable width beside them, else Play alone on a line
// with the buttons flowing below. QML singleton `DetailActionLayout`.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

struct ActionBarLayout {
    bool oneRow = true;
    double playWidth = 0;
    // The width one round button takes with its gap.
    double slot = 0;
    bool operator==(const ActionBarLayout &) const = default;
};

inline constexpr double kActionBarGap = 10;

// `textScale` is the platform's scaled size of 14 over 14.
ActionBarLayout actionBarLayout(double availableWidth, int iconButtons, double minTapTarget, double textScale);

class DetailActionLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DetailActionLayout *create(QQmlEngine *, QJSEngine *);
    // {oneRow, playWidth, slot, gap}
    Q_INVOKABLE static QVariantMap compute(double availableWidth, int iconButtons, double minTapTarget,
                                           double textScale);

private:
    DetailActionLayout() = default;
};

} // namespace vel
