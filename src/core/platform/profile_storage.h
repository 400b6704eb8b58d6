#pragma once
// Whether what the user changes in this run outlives it. Two things can say
// no: the profile's folder (found when the process claims the profile) and
// the preferences store (a file it may only read, or a commit the file
// refused). The window shows its read-only notice while either does, and
// takes the answer from here alone.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class PreferencesStore;

class ProfileStorage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keepsChanges READ keepsChanges NOTIFY keepsChangesChanged)
public:
    bool keepsChanges() const { return m_keepsChanges; }

    void setFolderWritable(bool writable);
    // Follows `store` from now on, in place of the one followed before;
    // null follows none.
    void watch(PreferencesStore *store);

    static ProfileStorage *create(QQmlEngine *, QJSEngine *);

signals:
    void keepsChangesChanged(bool keeps);

private:
    friend ProfileStorage &profileStorage();
    ProfileStorage() = default;
    void update();

    bool m_folderWritable = true;
    QPointer<PreferencesStore> m_store;
    QMetaObject::Connection m_storeChanged;
    QMetaObject::Connection m_storeGone;
    bool m_keepsChanges = true;
};

ProfileStorage &profileStorage();

} // namespace vel
