/*
 * Connects the pure chrome rules to QML and keeps the state they need. Rule calls pass straight
 * through to the chrome functions. Title changes go into a list of entries and then through
 * apply(), which picks the title and signals only when it differs from the one shown. The sidebar
 * model stores just a width and a flag, asks the rules afresh on each read, and navigates through
 * the router, whose location signal then reports the new selection.
 */
#include "core/widgets/chrome/page_chrome.h"

#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/router.h"
#include "core/widgets/chrome/chrome_rules.h"

#include "app_localizations.h"

#include <QQmlEngine>

#include <algorithm>
#include <utility>

namespace vel {

ChromeRules *ChromeRules::create(QQmlEngine *, QJSEngine *) {
    static ChromeRules *rules = new ChromeRules();
    // Without this the QML engine would take ownership and delete the object at its own end,
    // leaving the static pointer dangling for the next engine.
    QQmlEngine::setObjectOwnership(rules, QQmlEngine::CppOwnership);
    return rules;
}

qreal ChromeRules::edgeStripWidth() { return chrome::kEdgeStripWidth; }
qreal ChromeRules::pageColumnMaxWidth() { return chrome::kPageColumnMaxWidth; }
qreal ChromeRules::sidebarMargin() { return chrome::kSidebarMargin; }
QString ChromeRules::brandedTitle(const QString &title) { return chrome::brandedTitle(title); }
qreal ChromeRules::cappedColumnWidth(qreal availableWidth) { return chrome::cappedColumnWidth(availableWidth); }
qreal ChromeRules::sidebarOuterWidth(bool expanded, qreal leadingInset) {
    return chrome::sidebarOuterWidth(expanded, leadingInset);
}
qreal ChromeRules::sidebarPanelWidth(qreal outerWidth, qreal leadingInset) {
    return chrome::sidebarPanelWidth(outerWidth, leadingInset);
}
bool ChromeRules::sidebarShowsLabels(bool expanded, qreal panelWidth) {
    return chrome::sidebarShowsLabels(expanded, panelWidth);
}
int ChromeRules::sidebarAnimationMs(bool reducedMotion) { return reducedMotion ? 0 : chrome::kSidebarAnimationMs; }
qreal ChromeRules::dismissOpacity(qreal progress) {
    // Fades from 1 at rest to 0.6 at full progress; halfway it is 1 - 0.4 * 0.5 = 0.8.
    return 1 - chrome::kDismissFade * std::clamp<qreal>(progress, 0, 1);
}

QString ChromeRules::trimmedName(const QString &text) { return text.trimmed(); }

DocumentTitleStack::DocumentTitleStack(DefaultTitle defaultTitle, QObject *parent)
    : QObject(parent), m_defaultSource(std::move(defaultTitle)) {
    m_defaultTitle = m_defaultSource ? m_defaultSource() : QString();
    // Starting equal to the default means the first apply() signals only if a view brings a
    // different title.
    m_windowTitle = m_defaultTitle;
}

DocumentTitleStack &DocumentTitleStack::instance() {
    static DocumentTitleStack *stack = [] {
        auto *s = new DocumentTitleStack([] { return currentLocalizations().appWindowTitle(); });
        // The stack is the context object, so the connection ends with it.
        QObject::connect(&appLanguage(), &AppLanguage::codeChanged, s, [s] { s->refreshDefault(); });
        return s;
    }();
    return *stack;
}

DocumentTitleStack *DocumentTitleStack::create(QQmlEngine *, QJSEngine *) {
    DocumentTitleStack *stack = &instance();
    QQmlEngine::setObjectOwnership(stack, QQmlEngine::CppOwnership);
    return stack;
}

std::optional<QString> DocumentTitleStack::titleOf(const QVariant &value) {
    // Kept apart from an empty string, because apply() replaces only an absent title with the
    // default.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

int DocumentTitleStack::push(const QVariant &title) {
    const int handle = m_nextHandle++;
    m_entries.push_back({handle, titleOf(title)});
    emit depthChanged();
    apply();
    return handle;
}

void DocumentTitleStack::setTitle(int handle, const QVariant &title) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.handle == handle; });
    if (it == m_entries.end()) return;
    // The entry keeps its place, so a new title does not bring an older view to the front.
    it->title = titleOf(title);
    apply();
}

void DocumentTitleStack::remove(int handle) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.handle == handle; });
    if (it == m_entries.end()) return;
    m_entries.erase(it);
    emit depthChanged();
    // Removing the last entry hands the window to the one before it; removing an earlier one
    // changes nothing visible.
    apply();
}

void DocumentTitleStack::refreshDefault() {
    m_defaultTitle = m_defaultSource ? m_defaultSource() : QString();
    apply();
    // The default itself is a property too, even when the window title stays.
    emit windowTitleChanged();
}

void DocumentTitleStack::apply() {
    // Only the most recent view speaks; an earlier one changing its title
    // leaves the window alone.
    QString title = m_defaultTitle;
    // A last entry without a title falls back to the default, not to the title of the entry
    // beneath it.
    if (!m_entries.empty() && m_entries.back().title) title = *m_entries.back().title;
    if (title == m_windowTitle) return;
    m_windowTitle = title;
    emit windowTitleChanged();
}

NavSidebarModel::NavSidebarModel(QObject *parent) : NavSidebarModel(appRouter(), parent) {}

NavSidebarModel::NavSidebarModel(Router &router, QObject *parent) : QObject(parent), m_router(router) {
    // Forwarded for every location change, even one that stays within the same section.
    connect(&m_router, &Router::locationChanged, this, &NavSidebarModel::selectedIndexChanged);
}

void NavSidebarModel::setWindowWidth(qreal width) {
    // qFuzzyCompare compares relatively and is of no use against 0, which is the starting width;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(m_windowWidth + 1, width + 1)) return;
    m_windowWidth = width;
    emit changed();
}

bool NavSidebarModel::shown() const { return chrome::sidebarShown(m_windowWidth); }
bool NavSidebarModel::expanded() const { return chrome::sidebarExpanded(m_windowWidth, m_userCollapsed); }
bool NavSidebarModel::canToggle() const { return chrome::sidebarCanToggle(m_windowWidth); }
int NavSidebarModel::selectedIndex() const { return chrome::sidebarIndexForLocation(m_router.location()); }

void NavSidebarModel::toggle() {
    // The flag is left alone in a narrow window, so a rail the user collapsed is still collapsed
    // when the window widens again.
    if (!canToggle()) return;
    m_userCollapsed = !m_userCollapsed;
    emit changed();
}

void NavSidebarModel::select(int index) {
    // No target means a bad index or a location already at that root; the router is then not
    // called.
    if (const auto target = chrome::sidebarNavigationTarget(index, m_router.location())) m_router.go(*target);
}

} // namespace vel
