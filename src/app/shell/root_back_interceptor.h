#pragma once
// A back that reaches the shell's root never closes a page by itself: it
// steps back through the history, else up to the parent location, and only
// at "/" asks for a second back within the exit window before quitting.
// Nothing happens while the full player is open (it handles its own back).

#include "core/utils/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class HistoryService;
class Router;

class RootBackInterceptor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)
public:
    static constexpr Millis kExitWindow{2000};

    struct Dependencies {
        Router *router = nullptr;          // null: appRouter()
        HistoryService *history = nullptr; // null: appHistory()
        const Clock *clock = nullptr;      // null: the system clock
        std::function<bool()> playerOpen;  // empty: the app's player overlay
        // Empty: QCoreApplication::quit(), so playback and stores flush on
        // the way out.
        std::function<void()> quit;
    };

    explicit RootBackInterceptor(QObject *parent = nullptr);
    RootBackInterceptor(Dependencies deps, QObject *parent = nullptr);

    bool armed() const { return m_armedAt.has_value(); }
    // A system back (Escape, the Back key, the mouse's back button) that no
    // page took.
    Q_INVOKABLE void handleBack();

signals:
    void armedChanged();
    // "Press back again to exit", up for `ms`.
    void exitMessageRequested(int ms);
    void exitMessageDismissed();

private:
    void disarm();

    Dependencies m_deps;
    Router &m_router;
    HistoryService &m_history;
    std::optional<Micros> m_armedAt;
};

} // namespace vel
