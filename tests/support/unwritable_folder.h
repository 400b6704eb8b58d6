#pragma once

#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel::test {

// A folder (or a single file) this process cannot write until the guard
// ends: a read-only bind mount in a private mount namespace where the test
// runs as root (whom a mode does not stop), else its mode.
struct UnwritableFolder {
    QByteArray where;
    bool mounted = false;
    bool chmodded = false;
    // Empty once done; otherwise why it cannot be done here.
    QString make(const QString &folder) {
        where = QFile::encodeName(folder);
        if (::geteuid() != 0) {
            chmodded = ::chmod(where.constData(), 0500) == 0;
            return chmodded ? QString() : QStringLiteral("cannot change the folder's mode");
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("running as root without a private mount namespace: a mode would not stop writes");
        if (::mount(where.constData(), where.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("cannot bind-mount the folder");
        mounted = true;
        if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return QStringLiteral("cannot remount the folder read-only");
        return {};
    }
    ~UnwritableFolder() {
        if (mounted) ::umount2(where.constData(), MNT_DETACH);
        if (chmodded) ::chmod(where.constData(), 0700);
    }
};

} // namespace vel::test
