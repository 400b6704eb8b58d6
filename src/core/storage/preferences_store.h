#pragma once
// Typed key-value preferences. Reads come from an in-memory copy and are
// synchronous; writes update the copy at once and reach the SQLite file in one
// transaction per event-loop turn, so a large value (a mirrored cache entry)
// never rewrites the others and a crash leaves every committed value intact.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace vel {

class PreferencesBackend;

class PreferencesStore : public QObject {
    Q_OBJECT
public:
    // Stored as the type it was written with; reading it as another type gives nothing.
    using Value = std::variant<QString, qint64, bool, double, QStringList>;
    enum class Type { Text = 1, Integer = 2, Boolean = 3, Real = 4, TextList = 5 };

    // A store over the SQLite file at `path`, made readable by the user alone. A
    // file that is damaged, holds a table of another layout or is another
    // program's database (tables, but none of ours) is renamed aside as it
    // was found and the store starts empty. A file that cannot be written
    // (its folder is read-only, it is not ours, another connection holds its
    // write lock) is only read, and nothing is left beside it: its values are
    // there, and the run's changes stay in memory.
    static std::unique_ptr<PreferencesStore> open(const QString &path, QObject *parent = nullptr);
    // A store that keeps nothing beyond the process (tests, and the fallback
    // when no file can be written or read at all).
    static std::unique_ptr<PreferencesStore> inMemory(QObject *parent = nullptr);
    // "<app data>/preferences.sqlite".
    static QString defaultPath();

    ~PreferencesStore() override;

    std::optional<Value> value(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    // True also for a stored value that does not fit the type it was stored
    // with: such a key is present, but no read gives it.
    bool contains(const QString &key) const { return m_values.contains(key) || m_unusable.contains(key); }
    QStringList keys() const;
    QStringList keysWithPrefix(const QString &prefix) const;

    void setValue(const QString &key, Value value);
    void setString(const QString &key, const QString &value) { setValue(key, Value(value)); }
    void setInt(const QString &key, qint64 value) { setValue(key, Value(value)); }
    void setBool(const QString &key, bool value) { setValue(key, Value(value)); }
    void setDouble(const QString &key, double value) { setValue(key, Value(value)); }
    void setStringList(const QString &key, const QStringList &value) { setValue(key, Value(value)); }
    void remove(const QString &key);

    // Commits the pending writes now. False when the file refused them; they
    // stay pending and are tried again with the next write.
    bool flush();
    bool hasPendingWrites() const { return !m_pending.isEmpty(); }
    bool isPersistent() const;
    // Whether the run's changes reach the file: false for a store that only
    // reads it (or keeps nothing), and while the file refuses commits.
    bool keepsChanges() const { return isPersistent() && !m_failing; }
    // Where a damaged file was moved, for this run; empty when none was.
    QString setAsidePath() const { return m_setAsidePath; }

    static Type typeOf(const Value &value) { return static_cast<Type>(value.index() + 1); }

signals:
    // The file refused a commit (a full disk, a read-only folder). Emitted once
    // per failing streak; the values stay in memory and pending.
    void writeFailed(const QString &message);
    // keepsChanges() turned: a commit failed, or one went through again.
    void keepsChangesChanged(bool keeps);

private:
    PreferencesStore(std::unique_ptr<PreferencesBackend> backend, QObject *parent);
    void scheduleFlush();

    std::unique_ptr<PreferencesBackend> m_backend;
    QHash<QString, Value> m_values;
    QSet<QString> m_unusable;
    QHash<QString, std::optional<Value>> m_pending;
    bool m_flushScheduled = false;
    bool m_failing = false;
    QString m_setAsidePath;
};

} // namespace vel
