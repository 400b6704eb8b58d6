#include "app/shell/deferred_route.h"

#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QHash>
#include <QPair>
#include <QQmlComponent>
#include <QQmlEngine>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

namespace vel {

namespace {
const QString kLogPrefix = QStringLiteral("[deferred route] ");

// The components made for each engine; parented to their engine, so they go
// with it.
QHash<QPair<QQmlEngine *, QString>, QPointer<QQmlComponent>> &unitComponents() {
    static QHash<QPair<QQmlEngine *, QString>, QPointer<QQmlComponent>> components;
    return components;
}

QQmlComponent *keptComponent(QQmlEngine *engine, const QString &unit) {
    return unitComponents().value({engine, unit}).data();
}

class PageUnitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a load of a unit ended, and whether it was the background warm-up's.
struct LoadOutcome {
    std::exception_ptr failure;
    bool background = false;
};

// A load of a unit under way: whoever wants the unit meanwhile waits for
// this one rather than starting a second.
struct UnitLoad {
    LoadOutcome outcome;
    bool done = false;
};

// Tells the waiting that a load ended; lives for the process, as the loads
// it reports may outlive any page.
class UnitLoads : public QObject {
    Q_OBJECT
public:
    QHash<QString, std::shared_ptr<UnitLoad>> underWay;
signals:
    void ended();
};

UnitLoads &unitLoads() {
    static auto *loads = new UnitLoads;
    return *loads;
}

// The unit loaded through the current loader, or the load of it already
// under way awaited. Never throws: the outcome carries the failure.
QCoro::Task<LoadOutcome> loadOrJoin(QQmlEngine *engine, QString unit, bool background) {
    if (loadedPageUnits().contains(unit)) co_return LoadOutcome{};
    UnitLoads &loads = unitLoads();
    if (const std::shared_ptr<UnitLoad> underWay = loads.underWay.value(unit)) {
        while (!underWay->done) co_await qCoro(&loads, &UnitLoads::ended);
        // Copied first: the load's own outcome stays for its other waiters.
        const LoadOutcome outcome = underWay->outcome;
        co_return outcome;
    }
    const auto load = std::make_shared<UnitLoad>();
    load->outcome.background = background;
    loads.underWay.insert(unit, load);
    // A copy: a loader put in place meanwhile does not end this one.
    const PageUnitLoader loader = pageUnitLoader();
    try {
        co_await loader(engine, unit);
    } catch (...) {
        load->outcome.failure = std::current_exception();
    }
    if (!load->outcome.failure) loadedPageUnits().insert(unit);
    if (loads.underWay.value(unit) == load) loads.underWay.remove(unit);
    load->done = true;
    const LoadOutcome outcome = load->outcome;
    emit loads.ended();
    co_return outcome;
}

bool g_warmUpStarted = false;
} // namespace

QSet<QString> &loadedPageUnits() {
    static QSet<QString> units;
    return units;
}

PageUnitLoader &pageUnitLoader() {
    static PageUnitLoader loader = loadPageUnitComponent;
    return loader;
}

const QStringList &pageUnitNames() {
    // The pages most often reached first.
    static const QStringList names{
        QStringLiteral("settings"),         QStringLiteral("downloads"),       QStringLiteral("library_section"),
        QStringLiteral("playlist_detail"),  QStringLiteral("explore_rail"),    QStringLiteral("devices"),
        QStringLiteral("releases"),         QStringLiteral("profile_management"), QStringLiteral("profile_editor"),
        QStringLiteral("playback_profile"), QStringLiteral("account_edit"),    QStringLiteral("register"),
        QStringLiteral("forgot_password"),  QStringLiteral("reset_password"),
    };
    return names;
}

QUrl pageUnitSource(const QString &unit) {
    static const QHash<QString, QString> files{
        {QStringLiteral("explore_rail"), QStringLiteral("features/explore/ExploreRailScreen.qml")},
        {QStringLiteral("playlist_detail"), QStringLiteral("features/library/PlaylistDetailScreen.qml")},
        {QStringLiteral("library_section"), QStringLiteral("features/library/LibrarySectionScreen.qml")},
        {QStringLiteral("playback_profile"), QStringLiteral("features/profiles/PlaybackProfileScreen.qml")},
        {QStringLiteral("account_edit"), QStringLiteral("features/auth/AccountEditScreen.qml")},
        {QStringLiteral("profile_management"), QStringLiteral("features/profiles/ProfileManagementScreen.qml")},
        {QStringLiteral("profile_editor"), QStringLiteral("features/profiles/ProfileEditorScreen.qml")},
        {QStringLiteral("settings"), QStringLiteral("features/settings/SettingsScreen.qml")},
        {QStringLiteral("downloads"), QStringLiteral("app/shell/DownloadsRoutePage.qml")},
        {QStringLiteral("devices"), QStringLiteral("features/devices/DevicesScreen.qml")},
        {QStringLiteral("releases"), QStringLiteral("features/releases/ReleasesScreen.qml")},
        {QStringLiteral("register"), QStringLiteral("features/auth/RegisterScreen.qml")},
        {QStringLiteral("forgot_password"), QStringLiteral("features/auth/ForgotPasswordScreen.qml")},
        {QStringLiteral("reset_password"), QStringLiteral("features/auth/ResetPasswordScreen.qml")},
    };
    const QString file = files.value(unit);
    return file.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:/Velnoria/") + file);
}

QCoro::Task<> loadPageUnitComponent(QQmlEngine *engine, QString unit) {
    const QUrl source = pageUnitSource(unit);
    if (!engine) throw PageUnitError("no QML engine to load the page unit in");
    if (source.isEmpty()) throw PageUnitError("no page unit named " + unit.toStdString());
    if (keptComponent(engine, unit)) co_return;
    // Made on the loader's thread; ready (or failed) on a later turn of this
    // one. A file the engine already has is ready at once.
    QPointer<QQmlComponent> component = new QQmlComponent(engine, source, QQmlComponent::Asynchronous, engine);
    while (component && component->isLoading())
        co_await qCoro(component.data(), &QQmlComponent::statusChanged);
    if (!component) throw PageUnitError("the QML engine went away while the page unit loaded");
    if (!component->isReady()) {
        const std::string error = component->errorString().trimmed().toStdString();
        component->deleteLater();
        throw PageUnitError(error);
    }
    unitComponents().insert({engine, unit}, component);
}

QQmlComponent *pageUnitComponent(QQmlEngine *engine, const QString &unit) {
    if (!engine) return nullptr;
    if (QQmlComponent *kept = keptComponent(engine, unit)) return kept;
    const QUrl source = pageUnitSource(unit);
    if (source.isEmpty()) return nullptr;
    auto *component = new QQmlComponent(engine, source, QQmlComponent::PreferSynchronous, engine);
    if (component->isError()) {
        printWithPrefix(kLogPrefix, unit + QStringLiteral(": ") + component->errorString().trimmed());
        delete component;
        return nullptr;
    }
    unitComponents().insert({engine, unit}, component);
    return component;
}

DeferredRouteState::DeferredRouteState(QObject *parent) : QObject(parent) {}

DeferredRouteState::~DeferredRouteState() = default;

void DeferredRouteState::setUnit(const QString &unit) {
    if (m_started || unit == m_unit) return;
    m_unit = unit;
    emit unitChanged();
}

DeferredRouteEnums::View DeferredRouteState::view() const {
    using View = DeferredRouteEnums::View;
    if (!m_loading && loadedPageUnits().contains(m_unit)) return View::Page;
    if (m_loading || m_error.isEmpty()) return View::Loading;
    return m_failures >= kFailuresBeforeReload ? View::Reload : View::Retry;
}

QQmlComponent *DeferredRouteState::page() const {
    if (view() != DeferredRouteEnums::View::Page) return nullptr;
    return pageUnitComponent(m_engine, m_unit);
}

void DeferredRouteState::componentComplete() { start(qmlEngine(this)); }

void DeferredRouteState::start(QQmlEngine *engine) {
    if (m_started) return;
    m_started = true;
    m_engine = engine;
    if (loadedPageUnits().contains(m_unit)) {
        emit changed();
        return;
    }
    load();
}

void DeferredRouteState::retry() {
    if (!m_started || m_loading || m_error.isEmpty()) return;
    m_error.clear();
    load();
}

void DeferredRouteState::load() {
    m_loading = true;
    emit changed();
    auto run = [](QPointer<DeferredRouteState> self, QQmlEngine *engine, QString unit) -> QCoro::Task<> {
        LoadOutcome outcome = co_await loadOrJoin(engine, unit, false);
        // The warm-up's failure is not this page's: the page tries on its own.
        if (outcome.failure && outcome.background) outcome = co_await loadOrJoin(engine, unit, false);
        // The page left while its unit loaded: the unit stays loaded.
        if (self) self->finished(outcome.failure);
    };
    fireAndForget(run(QPointer<DeferredRouteState>(this), m_engine.data(), m_unit), kLogPrefix);
}

void DeferredRouteState::finished(const std::exception_ptr &failure) {
    m_loading = false;
    if (failure) {
        ++m_failures;
        m_error = describeException(failure);
        if (m_error.isEmpty()) m_error = QStringLiteral("unknown failure");
        printWithPrefix(kLogPrefix, m_unit + QStringLiteral(": ") + m_error);
    }
    emit changed();
}

QCoro::Task<> warmUpPageUnits(QPointer<QQmlEngine> engine) {
    for (const QString &unit : pageUnitNames()) {
        if (!engine) co_return;
        if (loadedPageUnits().contains(unit)) continue;
        const LoadOutcome outcome = co_await loadOrJoin(engine.data(), unit, true);
        if (outcome.failure && outcome.background)
            printWithPrefix(kLogPrefix, unit + QStringLiteral(" (ahead of its route): ") +
                                            describeException(outcome.failure));
        // The event loop has its turn between two units: input and frames
        // wait for one unit at most.
        co_await NextTurn{};
    }
}

void startPageUnitWarmUp(QQmlEngine *engine) {
    if (!engine || g_warmUpStarted) return;
    g_warmUpStarted = true;
    fireAndForget(warmUpPageUnits(QPointer<QQmlEngine>(engine)), kLogPrefix);
}

} // namespace vel

#include "deferred_route.moc"
