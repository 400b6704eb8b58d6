/*
 * Gives the library lists their storage and reads list answers of the service. Callers take the
 * store from libraryPreferences() and hand it to a ProfileIdList, which reads, changes and
 * rewrites a whole list per call. Before a write, a stored value of another type is copied to a
 * second key.
 */
#include "features/library/library_store.h"

#include "core/bootstrap/app_preferences.h"
#include "core/storage/preferences_store.h"

namespace vel {

namespace {
struct PreferencesChoice {
    // Kept apart from store because null is a valid override: it means no preferences, not a
    // return to the application's.
    bool overridden = false;
    PreferencesStore *store = nullptr;
};
PreferencesChoice &choice() {
    static PreferencesChoice c;
    return c;
}
} // namespace

PreferencesStore *libraryPreferences() {
    if (choice().overridden) return choice().store;
    return &appPreferences();
}

void setLibraryPreferences(PreferencesStore *preferences) { choice() = {true, preferences}; }
void resetLibraryPreferences() { choice() = {}; }

ProfileIdList::ProfileIdList(PreferencesStore *preferences, QString prefix)
    : m_preferences(preferences), m_prefix(std::move(prefix)) {}

QStringList ProfileIdList::ids(const QString &profileId) const {
    // No preferences, no stored value and an unreadable value all give an empty list.
    if (!m_preferences) return {};
    return m_preferences->getStringList(m_prefix + profileId).value_or(QStringList());
}

bool ProfileIdList::contains(const QString &profileId, const QString &id) const { return ids(profileId).contains(id); }

void ProfileIdList::add(const QString &profileId, const QString &id) const {
    QStringList list = ids(profileId);
    if (list.contains(id)) return;
    list.append(id);
    write(m_prefix + profileId, list);
}

void ProfileIdList::remove(const QString &profileId, const QString &id) const {
    QStringList list = ids(profileId);
    list.removeOne(id);
    write(m_prefix + profileId, list);
}

void ProfileIdList::write(const QString &key, const QStringList &ids) const {
    if (!m_preferences) return;
    // Has to come before setStringList, which replaces the value under this key.
    setAsideUnreadable(*m_preferences, key);
    m_preferences->setStringList(key, ids);
}

void setAsideUnreadable(PreferencesStore &preferences, const QString &key) {
    if (!preferences.contains(key) || preferences.getStringList(key)) return;
    const auto value = preferences.value(key);
    if (value) preferences.setValue(key + QStringLiteral(".set_aside"), *value);
}

const Json *libraryRowsIn(const Json &answer, std::string_view key) {
    const Json *holder = &answer;
    if (answer.is_object()) {
        // {"data": {"rows": []}} is searched inside "data"; when "data" is a list, the key is
        // looked up in the answer itself.
        const auto data = answer.find("data");
        if (data != answer.end() && data->is_object()) holder = &*data;
    }
    if (!holder->is_object()) return nullptr;
    const auto it = holder->find(key);
    if (it == holder->end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw LibraryAnswerError("library answer: \"" + std::string(key) + "\" is not a list");
    // Points into the answer, so the answer must outlive the returned pointer.
    return &*it;
}

} // namespace vel
