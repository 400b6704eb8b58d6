#pragma once
// Counts and storage sizes as the user reads them.

#include <QString>
#include <QtGlobal>

namespace vel {

// View counts and the like: "999", "1K" (1999 too: floored, never rounded up),
// "1M"; digits in the language's digits, "K" and "M" stay Latin. Negative
// counts are shown in full.
QString formatCompactCount(qint64 n, const QString &localeName);

// A storage size in 1024-steps: "512 B", "1.5 KB", "10.0 GB"; GB is the largest
// unit. With `wholeUnitsWithoutDecimal` a whole value drops its ".0" ("10 GB"),
// for labels of caps the user picked. Number format of the language, without
// grouping (Persian: "۱٫۵ KB"). A negative count shows as "0 B".
QString formatBytes(qint64 bytes, const QString &localeName, bool wholeUnitsWithoutDecimal = false);

} // namespace vel
