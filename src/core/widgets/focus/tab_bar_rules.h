#pragma once
// The cursor of a directional tab bar: arrows move a cursor over the tabs in
// their screen direction without selecting, an activate key selects the tab
// under the cursor, and left and right never leave the bar.

#include <QRectF>

#include <optional>

namespace vel {

struct TabBarKeyResult {
    bool handled = false;
    int cursor = 0;
    std::optional<int> select;  // the tab to select, when one is
};

// One key press (autoRepeat for a held key) reaching the bar. The selected
// tab is not selected again, except `actionIndex`: a tab that opens
// something (a sheet) rather than going somewhere acts whatever is selected.
TabBarKeyResult tabBarKey(int cursor, int count, int selectedIndex, int key, bool rightToLeft, bool autoRepeat,
                          int actionIndex = -1);

// The cursor after the bar is given new values: it follows a changed
// selection and never points past the last tab.
int tabBarCursorAfterUpdate(int cursor, int count, int oldSelected, int newSelected);

// The slot counted from the left that shows the cursor: tab 0 is the
// rightmost in a right-to-left layout.
int tabCursorSlotFromLeft(int cursor, int count, bool rightToLeft);

// The cursor ring over a bar `width` x `height` split into `count` slots.
QRectF tabCursorRing(qreal width, qreal height, int count, int slotFromLeft);

} // namespace vel
