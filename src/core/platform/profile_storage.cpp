/*
 * Folds the folder's answer and the store's answer into one flag. Each input change ends in
 * update(), which recomputes the flag and signals only when it flips.
 */
#include "core/platform/profile_storage.h"

#include "core/storage/preferences_store.h"

#include <QQmlEngine>

namespace vel {

void ProfileStorage::setFolderWritable(bool writable) {
    m_folderWritable = writable;
    update();
}

void ProfileStorage::watch(PreferencesStore *store) {
    // Drops the previous store's connections first, so that it can no longer trigger updates or
    // clear the pointer to its successor.
    QObject::disconnect(m_storeChanged);
    QObject::disconnect(m_storeGone);
    m_store = store;
    if (store) {
        m_storeChanged = connect(store, &PreferencesStore::keepsChangesChanged, this, &ProfileStorage::update);
        m_storeGone = connect(store, &QObject::destroyed, this, [this] {
            m_store = nullptr;
            // A destroyed store no longer says no, so the folder alone decides from here.
            update();
        });
    }
    update();
}

void ProfileStorage::update() {
    // No store counts as a yes; an unwritable folder gives false whatever the store says.
    const bool keeps = m_folderWritable && (!m_store || m_store->keepsChanges());
    if (keeps == m_keepsChanges) return;
    m_keepsChanges = keeps;
    emit keepsChangesChanged(keeps);
}

ProfileStorage *ProfileStorage::create(QQmlEngine *, QJSEngine *) {
    ProfileStorage *instance = &profileStorage();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

ProfileStorage &profileStorage() {
    static ProfileStorage *instance = new ProfileStorage();
    return *instance;
}

} // namespace vel
