#pragma once
// Whether the client runs on a television. The answer sizes tap targets, text
// and the overscan padding, and lets the focus system place focus on its own.
// Desktop hosts are never televisions; the detector seam is kept so a host
// that can answer only has to supply a detector.

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vel {

// Asks the host once whether the device is a television.
class TvPlatformDetector {
public:
    virtual ~TvPlatformDetector() = default;
    // Calls `answer` exactly once, possibly before returning.
    virtual void isTelevision(std::function<void(bool)> answer) = 0;
};

// This platform: never a television, answered at once without asking anyone.
class DesktopTvPlatformDetector final : public TvPlatformDetector {
public:
    void isTelevision(std::function<void(bool)> answer) override { answer(false); }
};

// The form factor of the whole application, false until a detector says
// otherwise. QML: `FormFactorScope.isTv`, `FormFactorScope.minTapTarget`, ...
class FormFactorScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isTv READ isTv NOTIFY isTvChanged)
    Q_PROPERTY(qreal minTapTarget READ minTapTarget NOTIFY isTvChanged)
    Q_PROPERTY(qreal textScale READ textScale NOTIFY isTvChanged)
    Q_PROPERTY(qreal overscanHorizontal READ overscanHorizontal NOTIFY isTvChanged)
    Q_PROPERTY(qreal overscanVertical READ overscanVertical NOTIFY isTvChanged)
    Q_PROPERTY(bool overscanBleedEnabled READ overscanBleedEnabled WRITE setOverscanBleedEnabled NOTIFY overscanBleedEnabledChanged)
public:
    static constexpr qreal kTvOverscanHorizontal = 48;
    static constexpr qreal kTvOverscanVertical = 27;
    static constexpr qreal kTvTextScale = 1.3;

    // Asks the detector at once (none: not a television until setIsTv()).
    // Deliberately not default-constructible: Qt 6.4 builds a QML singleton
    // with the default constructor when there is one, ignoring create().
    explicit FormFactorScope(std::shared_ptr<TvPlatformDetector> detector, QObject *parent = nullptr);
    static FormFactorScope *create(QQmlEngine *, QJSEngine *);

    bool isTv() const { return m_isTv; }
    // 48 on a television, 44 elsewhere.
    qreal minTapTarget() const;
    qreal textScale() const { return m_isTv ? kTvTextScale : 1.0; }
    // Padding on each side of the whole interface: 48 left and right and 27
    // top and bottom on a television, none elsewhere.
    qreal overscanHorizontal() const { return m_isTv ? kTvOverscanHorizontal : 0; }
    qreal overscanVertical() const { return m_isTv ? kTvOverscanVertical : 0; }
    // What pages see of a screen: on a television the screen less the padding
    // of both sides, never negative; elsewhere the screen itself.
    Q_INVOKABLE QSizeF pageSizeFor(QSizeF screen) const;

    // Whether the full player's video may bleed into the overscan padding;
    // the shell decides. True unless set.
    bool overscanBleedEnabled() const { return m_overscanBleed; }
    void setOverscanBleedEnabled(bool enabled);

    // Asks the detector once; its answer is taken when it differs from the
    // current value. A later call asks the new detector.
    void attachDetector(std::shared_ptr<TvPlatformDetector> detector);
    // Direct setting, for tests and for a host that knows without asking.
    void setIsTv(bool isTv);

signals:
    void isTvChanged();
    void overscanBleedEnabledChanged();

private:
    std::shared_ptr<TvPlatformDetector> m_detector;
    // Answers of a replaced detector are dropped.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    bool m_isTv = false;
    bool m_overscanBleed = true;
};

// The process-wide instance, attached to this platform's detector.
FormFactorScope &formFactor();

// 48 on a television, 44 elsewhere.
constexpr qreal minTapTargetOf(bool isTv) { return isTv ? 48.0 : 44.0; }
// Of the process-wide form factor.
qreal minTapTargetOf();

} // namespace vel
