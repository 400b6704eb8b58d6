#pragma once
// SVG path data as a QPainterPath, so outlines written for the Shapes module
// (PathSvg) can be painted with QPainter too.

#include <QPainterPath>
#include <QString>

namespace vel::kit {

// Absolute and relative M, L, H, V, C, A (the axis rotation of an arc is not
// applied) and Z, numbers separated by spaces or commas; the path stops at
// the first command or number it cannot read.
QPainterPath painterPathFromSvg(const QString &data);

} // namespace vel::kit
