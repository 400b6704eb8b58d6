#pragma once
// The trigger of the page units' background warm-up: the shell's first frame.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace vel {

// Starts the process's warm-up once its window has drawn a frame: the app has
// started and its first page is shown. Once per process.
class PageUnitWarmUp : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit PageUnitWarmUp(QObject *parent = nullptr);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    void classBegin() override {}
    void componentComplete() override;
signals:
    void windowChanged();

private:
    void watch();
    void frameShown();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    bool m_complete = false;
};

} // namespace vel
