/*
 * Draws a named glyph as one textured rectangle. The setters only record a value, signal it and
 * ask for a repaint; updatePaintNode then looks up a shared texture by name, pixel size and
 * colour, handing over a function that paints the glyph from its path data. Mirroring and
 * placement are applied to the node, so they need no texture of their own.
 */
#include "vector_glyph.h"

#include "core/widgets/media/svg_path.h"
#include "shared_textures.h"

#include <QHash>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace vel {
namespace {

// Built once, on first use. Circles are two half arcs (album) or one arc that stops just short of
// its start (tag: 7.01 against 7), because the path reader drops an arc whose ends coincide.
const QHash<QString, QString> &glyphPaths() {
    static const QHash<QString, QString> paths = {
        {QStringLiteral("musicNote"),
         QStringLiteral("M9 18 V6 L19 4 V16 M9 18 A3 3 0 1 1 3 18 A3 3 0 1 1 9 18 Z M19 16 A3 3 0 1 1 13 16 A3 3 0 1 1 19 16 Z")},
        {QStringLiteral("album"),
         QStringLiteral("M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M10 12 A2 2 0 1 1 14 12 A2 2 0 1 1 10 12 Z")},
        {QStringLiteral("film"), QStringLiteral("M4 5 H20 V19 H4 Z M8 5 V19 M16 5 V19 M4 12 H8 M16 12 H20")},
        {QStringLiteral("television"), QStringLiteral("M3 7 H21 V18 H3 Z M8 21 H16 M8 3 L12 7 L16 3")},
        {QStringLiteral("podcast"),
         QStringLiteral("M9 5 A3 3 0 0 1 15 5 V11 A3 3 0 0 1 9 11 Z M5 10 A7 7 0 0 0 19 10 M12 17 V21 M9 21 H15")},
        {QStringLiteral("person"),
         QStringLiteral("M8 8 A4 4 0 1 1 16 8 A4 4 0 1 1 8 8 Z M4 20 C4 15.5 8 14 12 14 C16 14 20 15.5 20 20")},
        {QStringLiteral("eye"),
         QStringLiteral("M2 12 C5 6 19 6 22 12 C19 18 5 18 2 12 Z M9.5 12 A2.5 2.5 0 1 1 14.5 12 A2.5 2.5 0 1 1 9.5 12 Z")},
        {QStringLiteral("playSolid"), QStringLiteral("M8 5 L19 12 L8 19 Z")},
        {QStringLiteral("downloadCircle"),
         QStringLiteral("M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M12 7.5 V15.5 M8.5 12 L12 15.5 L15.5 12")},
        {QStringLiteral("chevron"), QStringLiteral("M9 6 L15 12 L9 18")},
        {QStringLiteral("history"),
         QStringLiteral("M4.5 12 A7.5 7.5 0 1 0 6.7 6.7 M4 4 V8 H8 M12 8 V12 L15 14")},
        {QStringLiteral("tag"),
         QStringLiteral("M3 12 V4 H11 L21 14 L14 21 Z M7 8 A1 1 0 1 1 7.01 8")},
        {QStringLiteral("search"), QStringLiteral("M10.5 4.5 A6 6 0 1 1 10.49 4.5 M15 15 L20 20")},
    };
    return paths;
}

constexpr qreal kGrid = 24;
constexpr qreal kStrokeWidth = 1.8;

} // namespace

VectorGlyph::VectorGlyph(QQuickItem *parent) : QQuickItem(parent) {
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents);
}

QPainterPath VectorGlyph::outline(const QString &name) {
    return kit::painterPathFromSvg(glyphPaths().value(name));
}

bool VectorGlyph::isFilled(const QString &name) {
    return name == QStringLiteral("playSolid");
}

void VectorGlyph::setName(const QString &name) {
    if (name == m_name) return;
    m_name = name;
    emit nameChanged();
    update();
}

void VectorGlyph::setSize(qreal size) {
    if (size == m_size) return;
    m_size = size;
    emit sizeChanged();
    update();
}

void VectorGlyph::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void VectorGlyph::setMirrored(bool mirrored) {
    if (mirrored == m_mirrored) return;
    m_mirrored = mirrored;
    emit mirroredChanged();
    update();
}

void VectorGlyph::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no new node contents; a new size does, since the glyph is centred from
    // width and height.
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode *VectorGlyph::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    // Rounded up to whole device pixels: size 15 at a ratio of 1.5 is 22.5, so the texture is 23
    // pixels wide.
    const int pixels = int(std::ceil(m_size * window()->effectiveDevicePixelRatio()));
    if (pixels <= 0 || m_color.alpha() == 0 || !glyphPaths().contains(m_name)) {
        delete oldNode;
        return nullptr;
    }
    // The key has to name everything the painting below depends on, or two different glyphs would
    // share a texture.
    const QString key = QStringLiteral("glyph:%1:%2:%3").arg(m_name).arg(pixels).arg(m_color.rgba(), 8, 16);
    const QString name = m_name;
    const QColor color = m_color;
    // The function holds copies and calls only static helpers, so it does not reach into the item.
    QSGTexture *texture = sharedWindowTexture(window(), key, [name, color, pixels] {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter scales the pen too: at 30 pixels the factor is 1.25 and the 1.8
        // stroke becomes 2.25 pixels wide.
        painter.scale(pixels / kGrid, pixels / kGrid);
        const QPainterPath path = outline(name);
        if (isFilled(name)) {
            painter.fillPath(path, color);
        } else {
            QPen pen(color, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.strokePath(path, pen);
        }
        return image;
    });
    if (!texture) {
        delete oldNode;
        return nullptr;
    }
    // The cast holds because the nodes returned from here are image nodes made below.
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = window()->createImageNode();
        // Other items may show the same texture, so deleting this node must not delete it.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    if (node->texture() != texture) node->setTexture(texture);
    node->setTextureCoordinatesTransform(m_mirrored ? QSGImageNode::MirrorHorizontally : QSGImageNode::NoTransform);
    // Centred in the item: size 24 in a 40 by 40 item starts at (8, 8); in a 20 by 20 item it
    // starts at (-2, -2) and overhangs.
    node->setRect(QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size));
    return node;
}

} // namespace vel
