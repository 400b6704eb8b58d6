#pragma once
// Query strings as HTML forms write them: UTF-8, every byte but ASCII letters,
// digits and "-._~" as %XX (upper-case), a space as "+". QUrlQuery keeps "+"
// as it is and leaves other characters unescaped, so locations and service
// queries use these instead.

#include <QList>
#include <QPair>
#include <QString>

namespace vel {

using QueryPairs = QList<QPair<QString, QString>>;

QString formEncode(const QString &text);
// Pairs joined with "&", key and value with "="; pairs with an empty value
// are left out.
QString formEncodeQuery(const QueryPairs &pairs);

// "+" becomes a space and %XX escapes are decoded; a malformed escape stays as
// it is written and invalid UTF-8 becomes U+FFFD. Never throws.
QString formDecode(QStringView text);
// The pairs of a query in order ("a=1&b" gives ("a","1"), ("b","")).
QueryPairs formDecodeQuery(QStringView query);

// The query of a location (after the first "?", before any "#"); empty when none.
QStringView queryOfLocation(const QString &location);

} // namespace vel

namespace vel {

// One path segment as encodeURIComponent writes it: UTF-8, everything but
// letters, digits and "-_.!~*'()" percent-escaped; a segment of dots only has
// its dots escaped too, so it can never climb out of its path.
QString encodeUriComponent(const QString &text);

} // namespace vel
