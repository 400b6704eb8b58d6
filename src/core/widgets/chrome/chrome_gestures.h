#pragma once
// The state of the two drag gestures; the views feed them pointer movement
// and draw `offset` / `progress`.
//
// EdgeSwipeBackModel (QML element): stripShown, progress, offset;
//   rightToLeft, reducedMotion, playerOpen (in); dragStart(width),
//   dragUpdate(dx), dragEnd(velocityX), dragCancel()
// SwipeToDismissModel (QML element): progress, opacity, reducedMotion (in);
//   dragUpdate(dy, height), dragEnd(velocityY); `dismissed` once the slide-out
//   has ended (progress is back at 0 by the time listeners run)

#include <QObject>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vel {

class HistoryService;

class EdgeSwipeBackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY stripShownChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qreal offset READ offset NOTIFY progressChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY progressChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY progressChanged)
    Q_PROPERTY(bool playerOpen READ playerOpen WRITE setPlayerOpen NOTIFY stripShownChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY progressChanged)
public:
    // Over the application's history.
    explicit EdgeSwipeBackModel(QObject *parent = nullptr);
    explicit EdgeSwipeBackModel(HistoryService &history, QObject *parent = nullptr);

    bool stripShown() const;
    qreal progress() const { return m_progress; }
    qreal offset() const;
    bool rightToLeft() const { return m_rtl; }
    void setRightToLeft(bool rtl);
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);
    bool playerOpen() const { return m_playerOpen; }
    void setPlayerOpen(bool open);
    // A back step was asked for and the location has not changed yet.
    bool pending() const { return m_pending.has_value(); }

    // `width` is the gesture area's width (the screen's when it has none).
    Q_INVOKABLE void dragStart(qreal width);
    Q_INVOKABLE void dragUpdate(qreal dx);
    Q_INVOKABLE void dragEnd(qreal velocityX);
    Q_INVOKABLE void dragCancel();

signals:
    void stripShownChanged();
    void progressChanged();

private:
    void setProgress(qreal value);
    void animateTo(qreal target, bool finishAfter);
    void finish();
    void reset();
    void onHistoryChanged();

    HistoryService &m_history;
    QVariantAnimation m_animation;
    QTimer m_resetTimer;
    qreal m_progress = 0;
    qreal m_dragWidth = 1;
    bool m_rtl = false;
    bool m_reducedMotion = false;
    bool m_playerOpen = false;
    bool m_finishAfterAnimation = false;
    std::optional<QString> m_pending;
};

class SwipeToDismissModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY progressChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY progressChanged)
public:
    explicit SwipeToDismissModel(QObject *parent = nullptr);

    qreal progress() const { return m_progress; }
    qreal opacity() const;
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);

    Q_INVOKABLE void dragUpdate(qreal dy, qreal height);
    Q_INVOKABLE void dragEnd(qreal velocityY);

signals:
    void progressChanged();
    void dismissed();

private:
    void setProgress(qreal value);
    void animateTo(qreal target, bool dismissAfter);
    void completeDismiss();

    QVariantAnimation m_animation;
    qreal m_progress = 0;
    bool m_reducedMotion = false;
    bool m_dismissAfterAnimation = false;
};

} // namespace vel
