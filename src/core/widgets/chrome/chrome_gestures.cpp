/*
 * Turns drag movement into a progress value, and on release animates it back to 0 or on to 1.
 * Reaching 1 asks the history for a back step in one model and emits a signal in the other. A flag
 * set with each animation tells the shared finished handler whether it was a completion or a
 * return to rest. After a back step the edge swipe keeps its progress until the location changes
 * or a timer runs out, and a new drag cancels that wait.
 */
#include "core/widgets/chrome/chrome_gestures.h"

#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/widgets/chrome/chrome_rules.h"

#include <QEasingCurve>

namespace vel {

EdgeSwipeBackModel::EdgeSwipeBackModel(QObject *parent) : EdgeSwipeBackModel(appHistory(), parent) {}

// The history is kept by reference and must outlive the model.
EdgeSwipeBackModel::EdgeSwipeBackModel(HistoryService &history, QObject *parent)
    : QObject(parent), m_history(history) {
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_finishAfterAnimation) {
            m_finishAfterAnimation = false;
            finish();
        }
    });
    m_resetTimer.setSingleShot(true);
    m_resetTimer.setInterval(chrome::kEdgeResetMs);
    connect(&m_resetTimer, &QTimer::timeout, this, &EdgeSwipeBackModel::reset);
    connect(&m_history, &HistoryService::changed, this, &EdgeSwipeBackModel::onHistoryChanged);
}

bool EdgeSwipeBackModel::stripShown() const { return chrome::edgeStripShown(m_history.index(), m_playerOpen); }

// Besides progress this depends on the width, direction and reduced motion, so a change to one of
// those has to emit progressChanged as well.
qreal EdgeSwipeBackModel::offset() const {
    return chrome::edgeSwipeOffset(m_progress, m_dragWidth, m_rtl, m_reducedMotion);
}

void EdgeSwipeBackModel::setRightToLeft(bool rtl) {
    if (m_rtl == rtl) return;
    m_rtl = rtl;
    emit progressChanged();
}

void EdgeSwipeBackModel::setReducedMotion(bool reduced) {
    if (m_reducedMotion == reduced) return;
    m_reducedMotion = reduced;
    emit progressChanged();
}

void EdgeSwipeBackModel::setPlayerOpen(bool open) {
    if (m_playerOpen == open) return;
    m_playerOpen = open;
    emit stripShownChanged();
}

// Ends whatever the previous swipe left behind first; its timer or a late history change would
// otherwise reset this drag midway.
void EdgeSwipeBackModel::dragStart(qreal width) {
    m_resetTimer.stop();
    m_pending.reset();
    m_finishAfterAnimation = false;
    m_animation.stop();
    // A zero or negative width becomes 1, so the rules are given a positive one.
    m_dragWidth = width > 0 ? width : 1;
    setProgress(0);
    // Needed even when progress was already 0 and setProgress stayed silent: the width and the
    // pending state may have changed.
    emit progressChanged();
}

void EdgeSwipeBackModel::dragUpdate(qreal dx) {
    setProgress(chrome::edgeSwipeProgress(m_progress, dx, m_dragWidth, m_rtl));
}

void EdgeSwipeBackModel::dragEnd(qreal velocityX) {
    if (!chrome::edgeSwipeCommits(m_progress, velocityX, m_rtl)) {
        animateTo(0, false);
    } else if (m_reducedMotion) {
        // No slide here: progress stays where the finger left it until reset() clears it.
        finish();
    } else {
        animateTo(1, true);
    }
}

void EdgeSwipeBackModel::dragCancel() { animateTo(0, false); }

void EdgeSwipeBackModel::setProgress(qreal value) {
    // qFuzzyCompare is relative and does not work against 0, so both sides are shifted by 1: 0 and
    // 0.5 are compared as 1 and 1.5.
    if (qFuzzyCompare(m_progress + 1, value + 1)) return;
    m_progress = value;
    emit progressChanged();
}

void EdgeSwipeBackModel::animateTo(qreal target, bool finishAfter) {
    m_animation.stop();
    m_finishAfterAnimation = finishAfter;
    m_animation.setDuration(chrome::kEdgeAnimationMs);
    // Starts from the current progress, so the slide takes over from the finger without a jump.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

void EdgeSwipeBackModel::finish() {
    // Recorded before back(), so that a change signalled during that call already finds the
    // location to compare with. A missing location is stored as an empty string, which still
    // counts as pending.
    m_pending = m_history.currentLocation().value_or(QString());
    m_resetTimer.start();
    emit progressChanged();
    m_history.back();
}

void EdgeSwipeBackModel::onHistoryChanged() {
    emit stripShownChanged();
    // A change that leaves the location the same keeps the swipe waiting; the timer then ends it.
    if (m_pending && m_history.currentLocation().value_or(QString()) != *m_pending) reset();
}

void EdgeSwipeBackModel::reset() {
    m_resetTimer.stop();
    m_pending.reset();
    m_animation.stop();
    m_finishAfterAnimation = false;
    setProgress(0);
    // Tells views that pending has ended, even if progress was already 0.
    emit progressChanged();
}

SwipeToDismissModel::SwipeToDismissModel(QObject *parent) : QObject(parent) {
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_dismissAfterAnimation) completeDismiss();
    });
}

// Runs from 1 at rest down to 1 - kDismissFade at full progress.
qreal SwipeToDismissModel::opacity() const { return 1 - chrome::kDismissFade * m_progress; }

void SwipeToDismissModel::setReducedMotion(bool reduced) {
    if (m_reducedMotion == reduced) return;
    m_reducedMotion = reduced;
    emit progressChanged();
}

void SwipeToDismissModel::dragUpdate(qreal dy, qreal height) {
    // There is no start call in this model, so each movement stops a running slide and revokes its
    // dismissal; the drag goes on from the progress reached.
    m_animation.stop();
    m_dismissAfterAnimation = false;
    setProgress(chrome::dismissProgress(m_progress, dy, height));
}

void SwipeToDismissModel::dragEnd(qreal velocityY) {
    animateTo(chrome::dismissCommits(m_progress, velocityY) ? 1 : 0, chrome::dismissCommits(m_progress, velocityY));
}

void SwipeToDismissModel::setProgress(qreal value) {
    if (qFuzzyCompare(m_progress + 1, value + 1)) return;
    m_progress = value;
    emit progressChanged();
}

void SwipeToDismissModel::animateTo(qreal target, bool dismissAfter) {
    m_animation.stop();
    m_dismissAfterAnimation = dismissAfter;
    if (m_reducedMotion) {
        // No animation at all: a zero-length QVariantAnimation still waits a
        // turn of the event loop.
        setProgress(target);
        // With reduced motion, dismissed is therefore emitted before dragEnd returns.
        if (dismissAfter) completeDismiss();
        return;
    }
    m_animation.setDuration(chrome::kDismissAnimationMs);
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

void SwipeToDismissModel::completeDismiss() {
    m_dismissAfterAnimation = false;
    // Back to rest first, so a player opened again by a listener is not faded.
    setProgress(0);
    emit dismissed();
}

} // namespace vel
