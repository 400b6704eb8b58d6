/*
 * Moves a damaged file to a free name beside it and takes its SQLite side files along under the
 * same new name, so the set stays matched.
 */
#include "core/storage/set_aside.h"

#include <QDateTime>
#include <QFile>

namespace vel {

QString setAsideDamagedFile(const QString &path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    // A second file set aside within the same second gets -1, then -2, and so on.
    for (int n = 1; QFile::exists(target); ++n) target = path + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, target)) {
        QFile::remove(path);
        target.clear();
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = path + QLatin1String(suffix);
        if (!QFile::exists(side)) continue;
        if (target.isEmpty() || !QFile::rename(side, target + QLatin1String(suffix))) QFile::remove(side);
    }
    return target;
}

} // namespace vel
