#pragma once
// Media keys inside the application window. The bindings are in place but off
// (`active` is false): on the desktop the media session answers those keys,
// and answering them twice would toggle playback twice.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vel {

class MediaKeyAction;

class MediaKeyScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
public:
    explicit MediaKeyScope(QQuickItem *parent = nullptr);
    ~MediaKeyScope() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    bool textInputHasFocus() const;

    bool m_active = false;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<MediaKeyAction> m_action;
};

} // namespace vel
