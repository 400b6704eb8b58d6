/*
 * Draws one named glyph as a textured scene graph node. The setters run on property changes: each
 * ignores an equal value, otherwise stores it, signals and requests a repaint. The next render
 * pass enters updatePaintNode, which rasterises the glyph or reuses a shared texture, then places
 * it in the item. All drawing state is in the item's members, so a new property that affects the
 * picture must also request an update.
 */
#include "kit_glyph.h"

#include "core/widgets/kit/glyph_set.h"
#include "core/widgets/media/shared_textures.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace vel {

KitGlyph::KitGlyph(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void KitGlyph::setName(const QString &name) {
    if (name == m_name) return;
    m_name = name;
    emit nameChanged();
    update();
}

void KitGlyph::setSize(qreal size) {
    if (size == m_size) return;
    m_size = size;
    emit sizeChanged();
    update();
}

void KitGlyph::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void KitGlyph::setKnockoutColor(const QColor &color) {
    if (color == m_knockout) return;
    m_knockout = color;
    emit knockoutColorChanged();
    update();
}

void KitGlyph::setMirrored(bool mirrored) {
    if (mirrored == m_mirrored) return;
    m_mirrored = mirrored;
    emit mirroredChanged();
    update();
}

bool KitGlyph::isKnown() const { return kit::hasGlyph(m_name); }

void KitGlyph::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The node's rectangle is in item coordinates, so a pure move needs no new node; a resize
    // does, because the glyph is centred.
    if (newGeometry.size() != oldGeometry.size()) update();
}

// Rounds up to whole device pixels: size 22 at ratio 1.25 is 27.5, so the texture is 28 pixels
// wide. With nothing to draw, deleting the old node and returning null takes the item out of the
// scene.
QSGNode *KitGlyph::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    const int pixels = int(std::ceil(m_size * window()->effectiveDevicePixelRatio()));
    if (pixels <= 0 || m_color.alpha() == 0 || !kit::hasGlyph(m_name)) {
        delete oldNode;
        return nullptr;
    }
    // The key must name everything the painting below depends on, or two different pictures would
    // share a texture. Mirroring is left out because it is applied on the node.
    const QString key = QStringLiteral("kitglyph:%1:%2:%3:%4")
                            .arg(m_name)
                            .arg(pixels)
                            .arg(m_color.rgba(), 8, 16)
                            .arg(m_knockout.rgba(), 8, 16);
    const QString name = m_name;
    const QColor color = m_color;
    const QColor knockout = m_knockout;
    QSGTexture *texture = sharedWindowTexture(window(), key, [name, color, knockout, pixels] {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        kit::paintGlyph(painter, name, pixels, color, knockout);
        return image;
    });
    if (!texture) {
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = window()->createImageNode();
        // Other items may be drawing the same texture, so deleting this node must not delete it.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    if (node->texture() != texture) node->setTexture(texture);
    const bool flip = m_mirrored && kit::glyphIsDirectional(m_name);
    node->setTextureCoordinatesTransform(flip ? QSGImageNode::MirrorHorizontally : QSGImageNode::NoTransform);
    // Uses the logical size, not `pixels`. A 40-wide item with size 24 gets x = 8; an item smaller
    // than the glyph gets a negative offset and overflows evenly.
    node->setRect(QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size));
    return node;
}

} // namespace vel
