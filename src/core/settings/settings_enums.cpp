/*
 * Compares tab keys whole and case-sensitively, so an empty or unknown key gives cards.
 */
#include "core/settings/settings_enums.h"

namespace vel {

ExploreLayout exploreLayoutDefaultFor(const QString &tabKey) {
    if (tabKey == QLatin1String("tracks") || tabKey == QLatin1String("you")) return ExploreLayout::rows;
    return ExploreLayout::cards;
}

} // namespace vel
