#pragma once
// The one scrubber every text leaving the process goes through: client error
// reports, console lines and the framework's own messages. It removes what
// could let someone act as the user, and keeps what says which error it was
// and where it happened.

#include <QString>

namespace vel {

// Returns `text` with every secret replaced by "[redacted]":
// - URLs (any scheme with "//", in any letter case): the query and fragment
//   become "?[redacted]" and a user name and password before the host, up
//   to the last "@" there, become "[redacted]@";
// - "Bearer" and "Basic" credentials in any letter case, and the parameters
//   of a "Digest" credential (a scheme's name glued to the end of a word is
//   part of that word: "torchbearer"); an authorization header's credential
//   after a known scheme, or its whole first word, also when assigned with
//   "=", ":=" or "=>". A challenge ("WWW-Authenticate: Bearer realm=…")
//   carries no credential and stays;
// - bare tokens: JSON web tokens and the service's own access and refresh
//   tokens ("at-…", "rt-…"); what is glued to one is read as what it is
//   ("eyJ….pin: …"), and a value that begins with one goes on to its own
//   end ("pin=eyJ….x", "Cookie: eyJ…; b=…");
// - the bodies of PEM private keys, with or without their end line;
// - JSON wrapped in base64 (either alphabet) that holds a secret, whole;
// - the value of every name in the secret table (tokens, passwords, PINs,
//   one-time, authorization and device sign-in codes, API and private
//   keys, signatures, cookies, credentials, session ids; compared without
//   letter case, "_", "-", "." or the blank of a name of two words: "API
//   key", "session ID"),
//   wherever it stands: a query or form parameter (also percent-encoded
//   inside another parameter), a header line, a JSON member (in double or
//   single quotes, escaped once or more inside another JSON text, with
//   "\u"-escaped names, a line break after the name or its colon, whatever
//   the value's type), an XML element (its text, or the elements it holds
//   when none of them is secret itself), or an assignment with ":", "=",
//   "=>", ":=" or a look-alike of ":" or "=" (full-width, small forms).
// An error code that names a kind ("code": "AGE_RESTRICTED", "code: 42")
// stays, and so does prose around the values. A value is redacted whole, to
// the end its notation gives it (an escaped quote glued inside it ends it
// no sooner), and a name or a scheme it ends with is read for the value
// after it. Scrubbing scrubbed text changes nothing. The whole text is
// scrubbed, however long, in time proportional to its length, and whatever
// it holds: unpaired surrogates, stray quotes and names glued to what
// precedes them turn no rule off.
QString scrubClientErrorText(const QString &text);

} // namespace vel
