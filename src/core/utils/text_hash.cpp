#include "core/utils/text_hash.h"

namespace vel {

std::int64_t stableTextHash(const QString &text) {
    // The 31-multiplier string hash over UTF-16 units, kept to 32 bits.
    std::uint32_t h = 0;
    for (const QChar c : text) h = 31u * h + c.unicode();
    return static_cast<std::int32_t>(h);
}

} // namespace vel
