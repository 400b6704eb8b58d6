/*
 * Pure functions that keep the cursor of a tab bar: a key press, a change of selection and the
 * drawing are each worked out from the values passed in, with no state held here.
 */
#include "tab_bar_rules.h"

#include "core/focus/input_modality.h"

#include <algorithm>

namespace vel {

TabBarKeyResult tabBarKey(int cursor, int count, int selectedIndex, int key, bool rightToLeft, bool autoRepeat,
                          int actionIndex) {
    TabBarKeyResult out;
    out.cursor = cursor;
    const int step = readingStepForArrow(key, rightToLeft);
    if (step != 0) {
        // With 5 tabs, a step of 1 from tab 4 stays at 4 and the key still counts as handled. The
        // inner max keeps the clamp's bounds in order when count is 0.
        out.cursor = std::clamp(cursor + step, 0, std::max(0, count - 1));
        out.handled = true;
        return out;
    }
    // Game pad A selects nothing here: no key event for it reaches a Qt 6.4 application on Linux.
    if (autoRepeat || !isDpadActivateKey(key)) return out;
    out.handled = true;
    if (cursor != selectedIndex || cursor == actionIndex) out.select = cursor;
    return out;
}

int tabBarCursorAfterUpdate(int cursor, int count, int oldSelected, int newSelected) {
    int next = newSelected != oldSelected ? newSelected : cursor;
    // An empty bar gives -1 here, which the last line raises to 0.
    if (next >= count) next = count - 1;
    return std::max(0, next);
}

int tabCursorSlotFromLeft(int cursor, int count, bool rightToLeft) { return rightToLeft ? count - cursor - 1 : cursor; }

QRectF tabCursorRing(qreal width, qreal height, int count, int slotFromLeft) {
    if (count <= 0) return {};
    const qreal slot = width / count;
    return QRectF(slotFromLeft * slot + 4, 4, slot - 8, height - 8);
}

} // namespace vel
