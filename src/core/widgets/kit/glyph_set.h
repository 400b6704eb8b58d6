#pragma once
// The app's one set of glyphs: every icon of every button, row, sheet, panel
// and player control is drawn from this table, on a 24-unit grid with round
// 2-unit strokes. A glyph is made of up to four parts, painted in order:
//   body   – shapes filled in the glyph's colour (and outlined, so a solid
//            glyph keeps the size of its outline twin);
//   stroke – lines in the glyph's colour;
//   marks  – lines cut out of the body (the check of a filled disc);
//   cut    – shapes cut out of the body (the triangle of a filled play disc).
// Filled twins are names of their own ending in "Filled".

#include <QPainterPath>
#include <QString>
#include <QStringList>

class QPainter;
class QColor;

namespace vel::kit {

struct GlyphParts {
    QString body;
    QString stroke;
    QString marks;
    QString cut;
    // Points along the reading direction (back, send, sign out), so it is
    // flipped in a right-to-left layout.
    bool directional = false;
};

constexpr qreal kGlyphGrid = 24;
constexpr qreal kGlyphStroke = 2;

// The parts of glyph `name`, or null when the set has no such glyph.
const GlyphParts *glyphParts(const QString &name);
bool hasGlyph(const QString &name);
bool glyphIsDirectional(const QString &name);
QStringList glyphNames();

// Everything glyph `name` covers on its grid, strokes included (empty for an
// unknown name).
QPainterPath glyphOutline(const QString &name);

// Paints glyph `name` over the square (0, 0, side, side) of `painter`.
// Marks and cuts are cleared to transparency when `knockout` is transparent,
// else painted in it.
void paintGlyph(QPainter &painter, const QString &name, qreal side, const QColor &color, const QColor &knockout);

} // namespace vel::kit
