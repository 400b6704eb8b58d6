/*
 * Gives QML the colours, sizes and timings of modals from the theme. Colours and sizes come from
 * static functions of Theme, while the motion values are read from the theme object at each call
 * and announced again whenever it changes. One shared object serves C++ and QML alike.
 */
#include "core/widgets/modals/app_modal_tokens.h"

#include "core/theme/theme.h"
#include "core/widgets/kit/kit_rules.h"

#include <QQmlEngine>

namespace vel {

// The theme is kept by reference and has to outlive this object.
AppModalTokens::AppModalTokens(Theme &theme, QObject *parent) : QObject(parent), m_theme(theme) {
    connect(&m_theme, &Theme::changed, this, &AppModalTokens::motionChanged);
}

AppModalTokens &AppModalTokens::instance() {
    // Created on the first call and not deleted, so the reference stays valid until the process
    // ends.
    static AppModalTokens *object = new AppModalTokens(appTheme());
    return *object;
}

AppModalTokens *AppModalTokens::create(QQmlEngine *, QJSEngine *) {
    AppModalTokens *object = &instance();
    // Otherwise a QML engine could take ownership and delete the object that instance() goes on
    // returning.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

QColor AppModalTokens::surface() { return Theme::modalSurface(); }
QColor AppModalTokens::text() { return Theme::modalText(); }
QColor AppModalTokens::secondaryText() { return Theme::modalSecondaryText(); }
QColor AppModalTokens::outline() { return Theme::modalOutline(); }
QColor AppModalTokens::accent() { return Theme::modalAccent(); }
QColor AppModalTokens::error() { return Theme::modalError(); }
QColor AppModalTokens::divider() { return Theme::modalDivider(); }
QColor AppModalTokens::barrier() { return Theme::modalBarrier(); }
QColor AppModalTokens::hairline() { return Theme::modalHairline(); }
QColor AppModalTokens::topHighlight() { return Theme::modalTopHighlight(); }
QColor AppModalTokens::sheenTop() { return Theme::modalSheenTop(); }
QColor AppModalTokens::sheenBottom() { return Theme::modalSheenBottom(); }
QColor AppModalTokens::shadow() { return Theme::modalShadow(); }
QColor AppModalTokens::grabber() { return Theme::modalGrabber(); }
qreal AppModalTokens::hairlineWidth() { return Theme::modalHairlineWidth(); }
qreal AppModalTokens::shadowOffsetY() { return Theme::modalShadowOffsetY(); }
qreal AppModalTokens::shadowBlur() { return Theme::modalShadowBlur(); }
qreal AppModalTokens::grabberWidth() { return Theme::grabberWidth(); }
qreal AppModalTokens::grabberHeight() { return Theme::grabberHeight(); }

bool AppModalTokens::reducedMotion() const { return m_theme.reducedMotion(); }
int AppModalTokens::enterMs() const { return m_theme.modalEnterMs(); }
int AppModalTokens::exitMs() const { return m_theme.modalExitMs(); }

// The same function AppModalRoute::easedValue uses, so both follow one curve; `linear` takes the
// place of its dragging flag.
qreal AppModalTokens::easedModalValue(qreal value, bool reversing, bool linear) {
    return kit::easedModalValue(value, reversing, linear);
}

} // namespace vel
