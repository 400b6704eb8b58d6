#pragma once
// The brand mark as one filled path on a 512 by 512 grid, stored as numbers:
// 0 x y moves, 1 x y draws a line, 2 with six numbers a cubic curve, any
// other opcode closes the outline.

#include <QPainterPath>
#include <QString>

namespace vel {

inline constexpr double kVelMarkGrid = 512.0;

QPainterPath parseVelMarkPath(const QString &encoded);
// Parsed once per process and shared by every mark drawn.
const QPainterPath &velMarkPath();

} // namespace vel
