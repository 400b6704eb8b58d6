/*
 * Runs one modal from opening to removal around a single value between 0 and 1, which either the
 * animation or a sheet drag moves. Popping fixes the result and reports it at once, then animates
 * back to 0, and only the end of that animation emits removed. QML callbacks wait for a later turn
 * of the event loop. The sheet route adds the drag; the dialog and menu routes only carry data.
 */
#include "core/widgets/modals/app_modal_route.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/widgets/kit/kit_rules.h"

#include <QJSEngine>
#include <QMetaObject>

#include <cmath>

namespace vel {

AppModalRoute::AppModalRoute(const Options &options, QObject *parent) : QObject(parent), m_options(options) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setValue(v.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, &AppModalRoute::onAnimationFinished);
}

AppModalRoute::~AppModalRoute() {
    // The animation is a member: stop it before the route's signals go away.
    m_animation.disconnect(this);
    m_animation.stop();
}

QString AppModalRoute::barrierLabel() const { return currentLocalizations().kitModalDismissLabel(); }

qreal AppModalRoute::easedValue() const { return kit::easedModalValue(m_value, m_reversing, m_dragging); }

void AppModalRoute::setValue(qreal value) {
    if (value == m_value) return;
    m_value = value;
    emit valueChanged();
}

void AppModalRoute::setDragging(bool dragging) {
    if (dragging == m_dragging) return;
    m_dragging = dragging;
    emit draggingChanged();
    // easedValue also depends on the drag flag, so it can change while the value stands still.
    emit valueChanged();
}

void AppModalRoute::setIsTop(bool top) {
    if (top == m_isTop) return;
    m_isTop = top;
    emit isTopChanged();
}

void AppModalRoute::stopAnimation() { m_animation.stop(); }

void AppModalRoute::open() { animateTo(1.0); }

void AppModalRoute::animateTo(qreal target) {
    m_animation.stop();
    const bool back = target < m_value;
    if (back != m_reversing) {
        m_reversing = back;
        // reversing and easedValue both notify through valueChanged.
        emit valueChanged();
    }
    const int full = back ? m_options.exitMs : m_options.enterMs;
    // Like a controller that runs at a fixed speed: the part of the way left
    // takes that part of the full duration.
    const int duration = static_cast<int>(std::lround(full * std::abs(target - m_value)));
    if (duration <= 0) {
        // With nothing left to animate the end is handled here, so removed can be emitted before
        // pop returns.
        setValue(target);
        onAnimationFinished();
        return;
    }
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(duration);
    m_animation.start();
}

void AppModalRoute::onAnimationFinished() {
    // Whether closed or back open, a drag that led here is over.
    setDragging(false);
    // Opening ends here too, hence the test of m_done; m_removed keeps the signal to a single
    // emission.
    if (m_done && m_value <= 0 && !m_removed) {
        m_removed = true;
        emit removed();
    }
}

void AppModalRoute::pop(const QVariant &result) {
    if (m_done) return;
    // Set before anything is reported, so a handler that calls pop again changes nothing; the
    // result is stored before finished because that signal also notifies its property.
    m_done = true;
    m_result = result;
    m_future.setValue(result);
    emit finished(result);
    runCallbacks();
    animateTo(0.0);
}

void AppModalRoute::dismiss() {
    if (m_isTop) pop();
}

void AppModalRoute::barrierTapped() {
    if (m_options.barrierDismissible && m_isTop) pop();
}

void AppModalRoute::then(const QJSValue &callback) {
    if (!callback.isCallable()) return;
    m_callbacks.append(callback);
    if (m_done) runCallbacks();
}

void AppModalRoute::runCallbacks() {
    if (m_callbacks.isEmpty()) return;
    // Queued with the route as context, so the call is dropped if the route is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The list is emptied before the calls: a callback that calls then() queues a new
            // round, and a second queued round cannot repeat these.
            const auto callbacks = std::exchange(m_callbacks, {});
            QJSEngine *engine = qjsEngine(this);
            for (QJSValue cb : callbacks) {
                const QJSValue arg = engine ? engine->toScriptValue(m_result) : QJSValue();
                const QJSValue out = cb.call({arg});
                if (out.isError()) {
                    qWarning("vel.kit: a modal's result callback failed: %s", qPrintable(out.toString()));
                }
            }
        },
        Qt::QueuedConnection);
}

AppSheetRoute::AppSheetRoute(const Options &options, SheetOptions sheet, QObject *parent)
    : AppModalRoute(options, parent), m_sheet(std::move(sheet)) {}

void AppSheetRoute::dragUpdate(qreal dy, qreal height) {
    // Written as a negation so that a NaN height is refused as well.
    if (!(height > 0) || !isTop() || done()) return;
    // A running animation would overwrite the value the finger sets.
    stopAnimation();
    setDragging(true);
    setValue(kit::sheetValueAfterDrag(value(), dy, height));
}

void AppSheetRoute::dragEnd(qreal velocity) {
    if (!isTop() || done() || !dragging()) return;
    switch (kit::sheetDragOutcome(value(), std::isfinite(velocity) ? velocity : 0.0)) {
    case SheetDragOutcome::stayOpen: setDragging(false); break;
    // For close and snapOpen dragging stays true until the animation ends, so the easing remains
    // linear on the way.
    case SheetDragOutcome::close: pop(); break;
    case SheetDragOutcome::snapOpen: animateTo(1.0); break;
    }
}

AppDialogRoute::AppDialogRoute(const Options &options, QString message, QJSValue actions, QObject *parent)
    : AppModalRoute(options, parent), m_message(std::move(message)), m_actions(std::move(actions)) {}

AppPopupMenuRoute::AppPopupMenuRoute(const Options &options, MenuOptions menu, QObject *parent)
    : AppModalRoute(options, parent), m_menu(std::move(menu)) {}

} // namespace vel
