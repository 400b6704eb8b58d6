#pragma once
// Window-level helpers of the video surface: a key filter that sees every
// key before focus dispatch without taking any, and the platform's
// accessible-navigation state.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vel {

class WindowKeyFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit WindowKeyFilter(QObject *parent = nullptr) : QObject(parent) {}
    ~WindowKeyFilter() override;
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

signals:
    void windowChanged();
    // Every key press and repeat the window receives.
    void keyPressed(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
};

class AccessibleNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit AccessibleNavigation(QObject *parent = nullptr);
    ~AccessibleNavigation() override;
    bool active() const;
    // Tests decide what the platform reports; none: the platform again.
    static void setOverrideForTests(std::optional<bool> active);

signals:
    void activeChanged();
};

} // namespace vel
