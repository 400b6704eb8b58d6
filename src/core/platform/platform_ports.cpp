/*
 * Builds the ports object with harmless defaults and lets callers swap each port later. A swap
 * takes the new port over, relays its change signal, and signals at once if the visible values
 * differ from those of the old port. Localized texts and links are worked out at each read from
 * the current language, so a language change only has to be announced.
 */
#include "core/platform/platform_ports.h"

#include "app_localizations.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"

#include <QQmlEngine>

namespace vel {

PlatformPorts::PlatformPorts(AppLanguage &language, QObject *parent)
    : QObject(parent), m_language(language), m_links(createExternalLinkPort()) {
    // Going through the setters gives the defaults the same parent and signal connection as any
    // later port, and leaves neither pointer null after construction.
    setFullscreenPort(new UnavailableFullscreenPort());
    setSafeAreaInsetSource(new ZeroSafeAreaInsetSource());
    connect(&m_language, &AppLanguage::codeChanged, this, &PlatformPorts::languageChanged);
}

PlatformPorts::~PlatformPorts() = default;

PlatformPorts &PlatformPorts::instance() {
    // Created on first use and never deleted, so references to it stay good until the process
    // ends.
    static PlatformPorts *object = new PlatformPorts(appLanguage());
    return *object;
}

PlatformPorts *PlatformPorts::create(QQmlEngine *, QJSEngine *) {
    PlatformPorts *object = &instance();
    // Without this the QML engine would own the returned singleton and delete it along with
    // itself, though C++ code still uses it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

void PlatformPorts::setExternalLinkPort(std::unique_ptr<ExternalLinkPort> port) {
    if (port) m_links = std::move(port);
}

void PlatformPorts::setFullscreenPort(FullscreenPort *port) {
    if (!port) return;
    // Read before the swap; on the constructor's call there is no port yet and both values count
    // as false.
    const bool before = m_fullscreen && m_fullscreen->isFullscreen();
    const bool supportedBefore = m_fullscreen && m_fullscreen->isSupported();
    // Deletion waits for the event loop, so a port may be replaced even while it is emitting a
    // signal.
    if (m_fullscreen) m_fullscreen->deleteLater();
    port->setParent(this);
    m_fullscreen = port;
    connect(port, &FullscreenPort::fullscreenChanged, this, &PlatformPorts::fullscreenChanged);
    // One signal serves both properties. Going from the unavailable port to a supported one in
    // windowed mode emits it, since only the support changed.
    if (before != port->isFullscreen() || supportedBefore != port->isSupported()) emit fullscreenChanged();
}

void PlatformPorts::setSafeAreaInsetSource(SafeAreaInsetSource *source) {
    if (!source) return;
    const QMarginsF before = m_safeArea ? m_safeArea->insets() : QMarginsF();
    if (m_safeArea) m_safeArea->deleteLater();
    source->setParent(this);
    m_safeArea = source;
    connect(source, &SafeAreaInsetSource::insetsChanged, this, &PlatformPorts::safeAreaChanged);
    if (before != source->insets()) emit safeAreaChanged();
}

QString PlatformPorts::shareAnalyticsDescription() const {
    return SettingsAvailability::shareAnalyticsDescription(*lookupAppLocalizations(m_language.resolvedCode()));
}

QString PlatformPorts::termsUrl() const { return LegalLinks::termsUrl(m_language.resolvedCode()); }
QString PlatformPorts::privacyUrl() const { return LegalLinks::privacyUrl(m_language.resolvedCode()); }

QString PlatformPorts::unavailableReason(vel::PlatformEnums::SettingsRowId row) const {
    // QML gets a plain string, so "no reason" becomes an empty one.
    return SettingsAvailability::reasonFor(row, *lookupAppLocalizations(m_language.resolvedCode())).value_or(QString());
}

} // namespace vel
