#pragma once
// The last focused item of every section and the last focused section of every
// page, kept for the whole process, so coming back to a page or a row puts the
// focus where the user left it.

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

// QML: `SectionFocusRegistry.remember(sectionId, itemKey)`, ...; the readers
// answer "" for never recorded.
class SectionFocusRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SectionFocusRegistry &instance();
    static SectionFocusRegistry *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void remember(const QString &sectionId, const QString &itemKey) { m_items.insert(sectionId, itemKey); }
    Q_INVOKABLE void rememberSection(const QString &routeKey, const QString &sectionId) {
        m_sections.insert(routeKey, sectionId);
    }
    std::optional<QString> lastItemOf(const QString &sectionId) const { return find(m_items, sectionId); }
    std::optional<QString> lastSectionOf(const QString &routeKey) const { return find(m_sections, routeKey); }
    Q_INVOKABLE QString lastItem(const QString &sectionId) const { return lastItemOf(sectionId).value_or(QString()); }
    Q_INVOKABLE QString lastSection(const QString &routeKey) const { return lastSectionOf(routeKey).value_or(QString()); }
    // Where the last person left the focus is theirs: a change of account
    // starts every page afresh.
    void forget() {
        m_items.clear();
        m_sections.clear();
    }

private:
    SectionFocusRegistry() = default;
    static std::optional<QString> find(const QHash<QString, QString> &map, const QString &key) {
        const auto it = map.constFind(key);
        if (it == map.constEnd()) return std::nullopt;
        return *it;
    }

    QHash<QString, QString> m_items;
    QHash<QString, QString> m_sections;
};

} // namespace vel
