#pragma once
// What a line says, without the directional isolates and marks that keep its
// runs in place: for tests that compare the words of a line whose layout
// another test checks.

#include <QString>

namespace vel::test {

inline QString plainText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F) continue;
        out += c;
    }
    return out;
}

} // namespace vel::test
