#pragma once
// A damaged database file is kept for a look later, not deleted: it is
// renamed beside itself with ".broken-" and the time, and the journal files
// that belong to it go with it, so a fresh database never replays them.

#include <QString>

namespace vel {

// The path the file now lies under; empty when it could not be renamed (it is
// removed then, so a fresh file can take its place).
QString setAsideDamagedFile(const QString &path);

} // namespace vel
