#pragma once
// The palette and motion every modal shares, in one place for the modal
// views: always the dark modal colours (also under the light theme) and the
// enter and exit durations, which drop to zero when the desktop asks for
// reduced motion.
//
// QML singleton `AppModalTokens`: surface text secondaryText outline accent
// error divider barrier hairline topHighlight sheenTop sheenBottom shadow
// grabber (colours); hairlineWidth shadowOffsetY shadowBlur grabberWidth
// grabberHeight (sizes); reducedMotion enterMs exitMs;
// easedModalValue(value, reversing, linear).

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class Theme;

class AppModalTokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor barrier READ barrier CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor topHighlight READ topHighlight CONSTANT)
    Q_PROPERTY(QColor sheenTop READ sheenTop CONSTANT)
    Q_PROPERTY(QColor sheenBottom READ sheenBottom CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(QColor grabber READ grabber CONSTANT)
    Q_PROPERTY(qreal hairlineWidth READ hairlineWidth CONSTANT)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY CONSTANT)
    Q_PROPERTY(qreal shadowBlur READ shadowBlur CONSTANT)
    Q_PROPERTY(qreal grabberWidth READ grabberWidth CONSTANT)
    Q_PROPERTY(qreal grabberHeight READ grabberHeight CONSTANT)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY motionChanged)
    Q_PROPERTY(int enterMs READ enterMs NOTIFY motionChanged)
    Q_PROPERTY(int exitMs READ exitMs NOTIFY motionChanged)
public:
    explicit AppModalTokens(Theme &theme, QObject *parent = nullptr);
    static AppModalTokens &instance();
    static AppModalTokens *create(QQmlEngine *, QJSEngine *);

    static QColor surface();
    static QColor text();
    static QColor secondaryText();
    static QColor outline();
    static QColor accent();
    static QColor error();
    static QColor divider();
    static QColor barrier();
    static QColor hairline();
    static QColor topHighlight();
    static QColor sheenTop();
    static QColor sheenBottom();
    static QColor shadow();
    static QColor grabber();
    static qreal hairlineWidth();
    static qreal shadowOffsetY();
    static qreal shadowBlur();
    static qreal grabberWidth();
    static qreal grabberHeight();

    bool reducedMotion() const;
    // 220 ms, 0 with reduced motion.
    int enterMs() const;
    // 180 ms, 0 with reduced motion.
    int exitMs() const;

    Q_INVOKABLE static qreal easedModalValue(qreal value, bool reversing, bool linear = false);

signals:
    void motionChanged();

private:
    Theme &m_theme;
};

} // namespace vel
