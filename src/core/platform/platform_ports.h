/*
 * Gives C++ and QML one object through which to reach the platform. C++ uses the inline functions
 * at the end, QML uses the singleton, and both end at instance(). Fullscreen and inset getters ask
 * the installed port at each read and keep no copy, so a swapped port is seen at once. Bindings
 * learn of changes through three signals, while the capability values are fixed for the whole run
 * and need none.
 */
#pragma once
// The platform ports of the process, chosen once for this platform, and their
// QML face. The app's start-up may install other implementations (the window
// fullscreen port of the views); tests install fakes.

#include "core/platform/external_link_port.h"
#include "core/platform/fullscreen_port.h"
#include "core/platform/platform_capabilities.h"
#include "core/platform/safe_area.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vel {

class AppLanguage;

// QML: `Platform.openExternal(url)`, `Platform.fullscreen`,
// `Platform.toggleFullscreen()`, `Platform.safeAreaTop`, `Platform.hasPush`,
// `Platform.unavailableReason(PlatformEnums.NotificationsPush)`, ...
class PlatformPorts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_PROPERTY(bool hasPush READ hasPush CONSTANT)
    Q_PROPERTY(bool hasAnalytics READ hasAnalytics CONSTANT)
    Q_PROPERTY(bool hasShareAnalyticsSetting READ hasShareAnalyticsSetting CONSTANT)
    Q_PROPERTY(bool shareAnalyticsCoversErrorReportsOnly READ shareAnalyticsCoversErrorReportsOnly CONSTANT)
    Q_PROPERTY(bool canGoogleSignIn READ canGoogleSignIn CONSTANT)
    Q_PROPERTY(bool pendingTabSupported READ pendingTabSupported CONSTANT)
    Q_PROPERTY(QString shareAnalyticsDescription READ shareAnalyticsDescription NOTIFY languageChanged)
    Q_PROPERTY(QString termsUrl READ termsUrl NOTIFY languageChanged)
    Q_PROPERTY(QString privacyUrl READ privacyUrl NOTIFY languageChanged)
    Q_PROPERTY(bool fullscreenSupported READ fullscreenSupported NOTIFY fullscreenChanged)
    Q_PROPERTY(bool fullscreen READ isFullscreen WRITE setFullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(qreal safeAreaTop READ safeAreaTop NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeAreaBottom READ safeAreaBottom NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeAreaLeft READ safeAreaLeft NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeAreaRight READ safeAreaRight NOTIFY safeAreaChanged)
public:
    // This platform's ports over the given language.
    explicit PlatformPorts(AppLanguage &language, QObject *parent = nullptr);
    ~PlatformPorts() override;
    // Uses the application's own language object; the constructor is public so that a separate
    // object can be built over another one.
    static PlatformPorts &instance();
    // Called by the QML engine for the singleton; hands out the same object as instance() and
    // ignores both arguments.
    static PlatformPorts *create(QQmlEngine *, QJSEngine *);

    // The reference is good only until setExternalLinkPort() installs another port, which destroys
    // the old one immediately. Fetch it afresh instead of storing it.
    ExternalLinkPort &externalLinks() { return *m_links; }
    // A replaced port lives on until the event loop deletes it, so a stored reference outlasts a
    // swap only briefly. The same holds for safeArea().
    FullscreenPort &fullscreenPort() { return *m_fullscreen; }
    SafeAreaInsetSource &safeArea() { return *m_safeArea; }
    PendingTabPort &pendingTab() { return m_pendingTab; }
    // The same constant for every instance, which is why the properties built on it are CONSTANT.
    const PlatformCapabilities &capabilities() const { return kPlatformCapabilities; }

    // Null is ignored and the current port stays. No signal follows, because no property depends
    // on this port.
    void setExternalLinkPort(std::unique_ptr<ExternalLinkPort> port);
    // Takes ownership.
    void setFullscreenPort(FullscreenPort *port);
    // Takes ownership.
    void setSafeAreaInsetSource(SafeAreaInsetSource *source);

    bool hasPush() const { return capabilities().hasPush; }
    bool hasAnalytics() const { return capabilities().hasAnalytics; }
    bool hasShareAnalyticsSetting() const { return capabilities().hasShareAnalyticsSetting; }
    bool shareAnalyticsCoversErrorReportsOnly() const { return capabilities().shareAnalyticsCoversErrorReportsOnly; }
    bool canGoogleSignIn() const { return capabilities().canGoogleSignIn; }
    bool pendingTabSupported() const { return m_pendingTab.isSupported(); }
    // Like the two addresses below, looked up again at each call in the language's resolved code;
    // QML rereads them on languageChanged.
    QString shareAnalyticsDescription() const;
    QString termsUrl() const;
    QString privacyUrl() const;

    // Only http and https links with a host are opened; false for anything
    // else and when the desktop could not open it.
    Q_INVOKABLE bool openExternal(const QString &url) { return m_links->openExternal(url); }
    // Why a settings row is unavailable here; "" when it is available.
    Q_INVOKABLE QString unavailableReason(vel::PlatformEnums::SettingsRowId row) const;

    bool fullscreenSupported() const { return m_fullscreen->isSupported(); }
    bool isFullscreen() const { return m_fullscreen->isFullscreen(); }
    // Passes the request on and stores nothing. The `fullscreen` property follows what the port
    // reports, so a request the port ignores, as the unavailable one does, leaves it unchanged.
    void setFullscreen(bool fullscreen) { m_fullscreen->setFullscreen(fullscreen); }
    // Inverts the port's present state, not the last one asked for.
    Q_INVOKABLE void toggleFullscreen() { m_fullscreen->toggle(); }

    // Each edge fetches the whole set of insets and picks its own side, so one signal has to cover
    // all four.
    qreal safeAreaTop() const { return m_safeArea->insets().top(); }
    qreal safeAreaBottom() const { return m_safeArea->insets().bottom(); }
    qreal safeAreaLeft() const { return m_safeArea->insets().left(); }
    qreal safeAreaRight() const { return m_safeArea->insets().right(); }

signals:
    // Relayed from the language's codeChanged, for the texts and links.
    void languageChanged();
    // Covers both the state and the support, since installing a port can change either.
    void fullscreenChanged();
    void safeAreaChanged();

private:
    // Held by reference and not owned: it must outlive this object.
    AppLanguage &m_language;
    std::unique_ptr<ExternalLinkPort> m_links;
    // This object owns the port as its QObject parent; the pointer itself does not delete it. It
    // is null only until the constructor installs the default. The inset source below is held the
    // same way.
    QPointer<FullscreenPort> m_fullscreen;
    QPointer<SafeAreaInsetSource> m_safeArea;
    PendingTabPort m_pendingTab;
};

// The process-wide ports.
inline ExternalLinkPort &externalLinkPort() { return PlatformPorts::instance().externalLinks(); }
// The first call to any of these three functions creates the process-wide object if nothing has
// done so before.
inline FullscreenPort &fullscreenPort() { return PlatformPorts::instance().fullscreenPort(); }
inline SafeAreaInsetSource &safeAreaInsetSource() { return PlatformPorts::instance().safeArea(); }

} // namespace vel
