#pragma once
// The one scrubber every text leaving the process goes through: client error
// reports, console lines and the framework's own messages. It removes what
// could let someone act as the user, and keeps what says which error it was
// and where it happened.

#include <QString>

namespace vel {

// Returns `text` with every secret replaced by "[redacted]":
// - URLs (any scheme with "//"): the query and fragment become "?[redacted]"
//   and a user name and password before the host become "[redacted]@";
// - "Bearer" and "Basic" credentials in any letter case;
// - bare tokens: JSON web tokens and the service's own access and refresh
//   tokens ("at-…", "rt-…");
// - the value of every name in the secret table (tokens, passwords, PINs,
//   one-time and authorization codes, API and private keys, signatures,
//   cookies, credentials; compared without letter case, "_", "-" or "."),
//   wherever it stands: a query or form parameter (also percent-encoded
//   inside another parameter), a header line, a JSON member (in double or
//   single quotes, escaped once or more inside another JSON text, with
//   "\u"-escaped names, whatever the value's type) or an assignment with ":"
//   or "=".
// An error code that names a kind ("code": "AGE_RESTRICTED", "code: 42")
// stays, and so does prose around the values. Scrubbing scrubbed text
// changes nothing.
QString scrubClientErrorText(const QString &text);

} // namespace vel
