#pragma once
// SVG path data as a QPainterPath, so outlines written for the Shapes module
// (PathSvg) can be painted with QPainter too. The one reader of path data in
// the app: the glyph set and the brand mark of the Google button use it.

#include <QPainterPath>
#include <QStringView>

namespace vel::kit {

// Absolute and relative M, L, H, V, C, S, A (the axis rotation of an arc is
// not applied) and Z. A number is an optional minus sign, digits with an
// optional decimal point and an optional exponent; spaces and commas
// separate, and a minus sign or a second decimal point starts a new number
// ("-2.86.69" is -2.86 and .69). Further numbers repeat the command (after a
// move they are lines). Numbers before the first command or after a close
// are skipped; any other letter, or a command with fewer numbers left than
// it takes, ends the path, so the reader always moves forward. The path is
// not closed implicitly.
QPainterPath painterPathFromSvg(QStringView data);

} // namespace vel::kit
