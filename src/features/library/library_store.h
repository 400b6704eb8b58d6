#pragma once
// What the library lists share: the preferences they are kept in, the
// per-profile id lists there, and how the service's list answers are read.

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vel {

class PreferencesStore;

// The preferences the library lists live in: the application's, unless a test
// set others. Null stands for a platform without preferences.
PreferencesStore *libraryPreferences();
void setLibraryPreferences(PreferencesStore *preferences);
void resetLibraryPreferences();

// A per-profile list of ids under prefix + profile id, oldest first. The
// object keeps nothing itself: every call reads the preferences again.
class ProfileIdList {
public:
    ProfileIdList(PreferencesStore *preferences, QString prefix);
    QStringList ids(const QString &profileId) const;
    bool contains(const QString &profileId, const QString &id) const;
    // Appends unless present; nothing is written when present.
    void add(const QString &profileId, const QString &id) const;
    // Drops the first occurrence and writes the list, also when it was absent.
    void remove(const QString &profileId, const QString &id) const;
    PreferencesStore *preferences() const { return m_preferences; }

private:
    void write(const QString &key, const QStringList &ids) const;
    PreferencesStore *m_preferences;
    QString m_prefix;
};

// Keeps a stored value that cannot be read as the list or state its key
// should hold under key + ".set_aside", so a later write never loses it.
void setAsideUnreadable(PreferencesStore &preferences, const QString &key);

// A list member of a service answer that is present but not a list.
class LibraryAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The rows of a list answer: the member `key` of "data" when the answer has a
// "data" object, else of the answer itself; absent or null is no rows.
const Json *libraryRowsIn(const Json &answer, std::string_view key);

} // namespace vel
