#include "core/widgets/modals/modal_focus_trap.h"

#include "core/widgets/focus/section_focus.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <unordered_set>
#include <utility>

namespace vel {

ModalFocusTrap::ModalFocusTrap(QQuickItem *parent) : QQuickItem(parent) {}

ModalFocusTrap::~ModalFocusTrap() {
    if (m_window) m_window->removeEventFilter(this);
}

void ModalFocusTrap::itemChange(ItemChange change, const ItemChangeData &value) {
    if (change == ItemSceneChange) watchWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void ModalFocusTrap::watchWindow(QQuickWindow *window) {
    if (window == m_window) return;
    if (m_window) m_window->removeEventFilter(this);
    disconnect(m_focusWatch);
    m_window = window;
    if (!m_window) return;
    m_window->installEventFilter(this);
    m_focusWatch = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, [this] {
        QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
        if (focused && !inModals(focused)) m_lastOutside = focused;
    });
}

bool ModalFocusTrap::inModals(QQuickItem *item) const {
    QQuickItem *host = parentItem();
    return item && host && (item == host || host->isAncestorOf(item));
}

void ModalFocusTrap::setScope(QQuickItem *scope) {
    if (scope == m_scope) return;
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // Remember the page's focus when the first modal opens, not a modal's.
    if (!m_scope && scope) {
        QQuickItem *origin = inModals(focused) ? m_lastOutside.data() : focused;
        m_restore = origin;
        const SectionFocusArea *section = origin ? SectionFocusArea::sectionOf(origin) : nullptr;
        m_restoreSection = section ? section->sectionId() : QString();
        m_restoreScopes.clear();
        for (QQuickItem *p = origin ? origin->parentItem() : nullptr; p; p = p->parentItem())
            if (p->flags() & QQuickItem::ItemIsFocusScope) m_restoreScopes.append(p);
    }
    m_scope = scope;
    emit scopeChanged();
    if (m_scope) {
        if (!inScope(focused)) m_scope->forceActiveFocus(Qt::PopupFocusReason);
    } else {
        restoreFocus();
    }
}

void ModalFocusTrap::restoreFocus() {
    const QPointer<QQuickItem> restore = std::exchange(m_restore, nullptr);
    const QList<QPointer<QQuickItem>> scopes = std::exchange(m_restoreScopes, {});
    const auto usable = [](QQuickItem *item) { return item && item->isVisible() && item->isEnabled(); };
    if (usable(restore)) {
        restore->forceActiveFocus(Qt::PopupFocusReason);
        return;
    }
    // Built again meanwhile (a list's header when its first row came): the
    // section of the same name enters at the item it last had.
    const QString section = std::exchange(m_restoreSection, QString());
    if (!restore && !section.isEmpty() && SectionFocusArea::restore(section, nullptr)) return;
    // A scope hands the focus on to its own focus child (a list to its
    // current row), or keeps it where the next key still reaches the page.
    for (const QPointer<QQuickItem> &scope : scopes) {
        if (!usable(scope)) continue;
        scope->forceActiveFocus(Qt::PopupFocusReason);
        return;
    }
}

bool ModalFocusTrap::inScope(QQuickItem *item) const {
    return item && m_scope && (item == m_scope || m_scope->isAncestorOf(item));
}

QQuickItem *ModalFocusTrap::nextInScope(QQuickItem *from, bool forward) const {
    if (!m_scope) return nullptr;
    QQuickItem *item = inScope(from) ? from : m_scope.data();
    // The window's chain passes every focusable item of every page; walk it
    // until it comes back into the scope, and stop once it starts repeating.
    std::unordered_set<QQuickItem *> seen;
    while (item) {
        item = item->nextItemInFocusChain(forward);
        if (!item || !seen.insert(item).second) return nullptr;
        if (item != m_scope && inScope(item) && item->activeFocusOnTab()) return item;
    }
    return nullptr;
}

QQuickItem *ModalFocusTrap::stepInScope(QQuickItem *from, bool forward) const {
    if (!m_scope) return nullptr;
    // The scope's stops in Tab order: the chain enters the scope right after
    // it and leaves it once; stop once it starts repeating.
    QList<QQuickItem *> stops;
    std::unordered_set<QQuickItem *> seen;
    for (QQuickItem *item = m_scope->nextItemInFocusChain(true); item && seen.insert(item).second;
         item = item->nextItemInFocusChain(true)) {
        if (item != m_scope && inScope(item) && item->activeFocusOnTab()) stops.append(item);
    }
    if (stops.isEmpty()) return nullptr;
    const qsizetype at = inScope(from) ? stops.indexOf(from) : -1;
    if (at < 0) return forward ? stops.constFirst() : stops.constLast();
    const qsizetype next = at + (forward ? 1 : -1);
    return next >= 0 && next < stops.size() ? stops.at(next) : nullptr;
}

bool ModalFocusTrap::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window || !m_scope) return QQuickItem::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Window-wide shortcuts on Escape (going back) must not fire while a
        // modal is open: the modal handles Escape itself.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        if (inScope(m_window->activeFocusItem())) return false;
        emit escapeOutside();
        return true;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool backward =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backward && key->key() != Qt::Key_Tab) return false;
    if (QQuickItem *next = nextInScope(m_window->activeFocusItem(), !backward)) {
        next->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }
    // Swallowed also when the modal has nothing to focus: Tab never leaves it.
    return true;
}

} // namespace vel
