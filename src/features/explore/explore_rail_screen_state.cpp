/*
 * Looks up one rail by key in the list an ExploreController holds and works out status, title and
 * items from it on every read, so the key is the only rail data kept here. The controller's
 * changed signal is passed on as this object's own, which makes QML read the properties again.
 */
#include "features/explore/explore_rail_screen_state.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"

#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "features/explore/explore_controller.h"
#include "features/explore/explore_repository.h"
#include "features/home/viewing_scope.h"

namespace vel {

ExploreRailScreenState::ExploreRailScreenState(QObject *parent) : ExploreRailScreenState(Dependencies{}, parent) {}

ExploreRailScreenState::ExploreRailScreenState(Dependencies d, QObject *parent) : QObject(parent), m_d(std::move(d)) {
    // Gaps are filled before the controller is built, because it takes both the source and the
    // sign-in check from m_d.
    if (!m_d.explore) m_d.explore = &exploreRepository();
    if (!m_d.authenticated) m_d.authenticated = &isSignedIn;
    if (!m_d.openItem) m_d.openItem = [](const MediaItem &item) { openMediaItem(appRouter(), item, appHistory()); };
    if (!m_d.back) m_d.back = [] { appBack(appRouter(), QStringLiteral("/explore"), appHistory()); };
    ExploreController::Dependencies cd;
    cd.authenticated = m_d.authenticated;
    m_controller = std::make_unique<ExploreController>(*m_d.explore, std::move(cd));
    connect(m_controller.get(), &ExploreController::changed, this, &ExploreRailScreenState::changed);
}

// The controller is disposed while this object is still whole; the unique_ptr frees it only after
// this body has run.
ExploreRailScreenState::~ExploreRailScreenState() {
    m_controller->dispose();
}

void ExploreRailScreenState::setRailKey(const QString &key) {
    if (key == m_key) return;
    m_key = key;
    emit changed();
}

const Rail *ExploreRailScreenState::rail() const {
    for (const Rail &r : m_controller->rails())
        if (r.key == m_key) return &r;
    return nullptr;
}

// An error outranks loading, and both outrank a rail that is already there. A key that matches no
// rail gives Empty, just like a rail without items and chips.
ExploreRailScreenState::Status ExploreRailScreenState::status() const {
    if (m_controller->error()) return Status::Error;
    if (m_controller->loading()) return Status::Loading;
    const Rail *r = rail();
    // A chips rail is listed with its title and no rows: its chips are not
    // items, but the rail is not empty.
    return r && (!r->items.isEmpty() || !r->chips.isEmpty()) ? Status::Content : Status::Empty;
}

QString ExploreRailScreenState::title() const {
    const Rail *r = rail();
    // As on the landing: the one rail the client names itself.
    if (r && r->key == QLatin1String("following_new")) return currentLocalizations().homeSectionFollowingNew();
    return r ? r->title : QString();
}

QVariantList ExploreRailScreenState::items() const {
    QVariantList out;
    if (const Rail *r = rail())
        for (const MediaItem &item : r->items) out.push_back(QVariant::fromValue(item));
    return out;
}

void ExploreRailScreenState::reload() {
    m_controller->refresh();
}

// The index counts the rail's items: with three of them, -1 and 3 are ignored. A chips rail has no
// items, so every index is.
void ExploreRailScreenState::openItem(int index) {
    const Rail *r = rail();
    if (!r || index < 0 || index >= r->items.size()) return;
    m_d.openItem(r->items.at(index));
}

void ExploreRailScreenState::back() {
    m_d.back();
}

} // namespace vel
