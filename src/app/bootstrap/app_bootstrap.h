#pragma once
// The root of the start: the gate shows while the configuration resolves;
// once it is ready the service wiring runs beside a minimum splash time, and
// only when both are done does the app view take over (booted).

#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vel {

class BootstrapController;

class AppBootstrap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the process entry")
    // Set once the gate has drawn and the resolution began: the app view's
    // types may load behind the gate from then on.
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(bool booting READ booting NOTIFY changed)
    Q_PROPERTY(bool booted READ booted NOTIFY changed)
public:
    static constexpr Millis kMinimumSplash{1700};

    struct Dependencies {
        // Empty: createAppBootstrapController().
        std::function<std::unique_ptr<BootstrapController>()> controllerFactory;
        // Empty: guardedBootstrap().
        std::function<QCoro::Task<>()> wiring;
        Scheduler *scheduler = nullptr; // null: the system scheduler
        // Empty: the app-ready tracker's "splash_end" mark.
        std::function<void()> markSplashEnd;
    };

    explicit AppBootstrap(Dependencies deps, QObject *parent = nullptr);
    ~AppBootstrap() override;

    // Creates the controller, starts it without waiting and looks at its
    // state once.
    void start();
    BootstrapController *controller() const { return m_controller.get(); }

    bool started() const { return m_controller != nullptr; }
    bool booting() const { return m_booting; }
    bool booted() const { return m_booted; }

    // A publication of the controller: the first ready one starts the boot;
    // everything else is the gate's to show.
    void onBootstrapChanged(bool ready);

signals:
    void changed();

private:
    static QCoro::Task<> boot(QPointer<AppBootstrap> self, std::function<QCoro::Task<>()> wiring, Scheduler *scheduler);

    Dependencies m_deps;
    std::unique_ptr<BootstrapController> m_controller;
    bool m_booting = false;
    bool m_booted = false;
};

} // namespace vel
