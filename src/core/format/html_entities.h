#pragma once
// Text from the service may carry HTML character references ("Tom &amp; Jerry").

#include <QString>

namespace vel {

// Decodes "&name;", "&#decimal;" and "&#xhex;" / "&#Xhex;" in one pass (so
// "&amp;lt;" becomes "&lt;"). Named references: nbsp (a plain space), amp, lt,
// gt, quot, apos, case-sensitive. A reference that does not decode to a
// character we can show stays as written: unknown names, unparsable or
// overflowing numbers, U+0000, surrogates and anything above U+10FFFF. Text
// without "&" is returned as the same shared string.
QString unescapeHtmlEntities(const QString &text);

} // namespace vel
