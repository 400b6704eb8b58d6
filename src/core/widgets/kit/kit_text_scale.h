#pragma once
// The television text scale for any text item (Text, TextInput, TextEdit,
// TextField): what the item's own bindings give its font is its size on a
// desktop, and on a television the item shows that size times the scale.
// KitText carries it, so every kit text follows the scale without a
// multiplier of its own; other text items attach it with
// `KitTextScale.enabled: true`.
//
// The font of a text item is one value: a binding of `font.pixelSize` or
// `font.bold` reads it, changes its part and writes it back. A change of the
// font that keeps the size this scale set is one of those other parts; any
// other size is the item's new own size, scaled at once. While the scale is
// 1 (every desktop) nothing is watched or written.
//
// A view that sizes itself by a text scale of its own (a button given one,
// the mini player's capped scale) hands it over as `factor`.

#include <QFont>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vel {

class KitTextScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KitTextScale is an attached property")
    QML_ATTACHED(KitTextScale)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The scale to follow; below 0 (the default) the form factor's.
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY factorChanged)
public:
    explicit KitTextScale(QObject *target);
    static KitTextScale *qmlAttachedProperties(QObject *target) { return new KitTextScale(target); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

signals:
    void enabledChanged();
    void factorChanged();

private slots:
    void fontChanged();
    void scaleChanged();

private:
    struct Size {
        bool pixels = true;
        qreal value = 0;
        friend bool operator==(const Size &, const Size &) = default;
    };
    static Size sizeOf(const QFont &font);
    static void setSize(QFont &font, const Size &size);
    qreal scale() const;
    QFont font() const;
    // Starts or stops watching the item's font as the scale leaves or
    // returns to 1, and writes the scaled size.
    void follow();
    void apply();

    QPointer<QObject> m_target;
    QMetaProperty m_font;
    QMetaObject::Connection m_watch;
    bool m_enabled = false;
    qreal m_factor = -1;
    bool m_writing = false;
    std::optional<Size> m_own;     // the item's own size while watched
    std::optional<Size> m_applied; // what this scale last set
};

} // namespace vel
