/*
 * Works out whether Play fits beside the round buttons and how wide it may be, as a plain
 * calculation that QML reaches through a singleton returning a map.
 */
#include "features/details/controllers/action_bar_layout.h"

#include <algorithm>

namespace vel {

ActionBarLayout actionBarLayout(double availableWidth, int iconButtons, double minTapTarget, double textScale) {
    ActionBarLayout out;
    const double s = std::clamp(textScale, 1.0, 3.0);
    const double width = std::max(0.0, availableWidth);
    out.slot = minTapTarget + kActionBarGap;
    // With width 390, three buttons, a tap target of 48 and scale 1, a slot is 58 and 216 remain,
    // so Play takes 170 in one row. At scale 2 it needs 240 and gets a line of its own, 390 wide.
    const double beside = width - std::max(0, iconButtons) * out.slot;
    out.oneRow = beside >= 120 * s;
    out.playWidth = out.oneRow ? std::min({beside, 170 * s, 400.0}) : std::min(width, 400.0);
    return out;
}

DetailActionLayout *DetailActionLayout::create(QQmlEngine *, QJSEngine *) {
    static DetailActionLayout *layout = new DetailActionLayout;
    return layout;
}

QVariantMap DetailActionLayout::compute(double availableWidth, int iconButtons, double minTapTarget, double textScale) {
    const ActionBarLayout layout = actionBarLayout(availableWidth, iconButtons, minTapTarget, textScale);
    return {{QStringLiteral("oneRow"), layout.oneRow},
            {QStringLiteral("playWidth"), layout.playWidth},
            {QStringLiteral("slot"), layout.slot},
            {QStringLiteral("gap"), kActionBarGap}};
}

} // namespace vel
