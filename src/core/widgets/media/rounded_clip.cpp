#include "rounded_clip.h"

#include "shared_textures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QSGTextureProvider>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vel {
namespace {

// One corner of a cell of the shape. `local` is measured from the shape's
// centre, so the fragment shader can tell how far a pixel lies outside the
// shape after the renderer has merged many shapes into one buffer; `uv` spans
// the item 0..1.
struct ClipVertex {
    float x, y;
    float localX, localY;
    float halfWidth, halfHeight, radius;
    float u, v;
    unsigned char rgba[4];
};

const QSGGeometry::AttributeSet &clipAttributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType, QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 3, QSGGeometry::FloatType, QSGGeometry::TexCoord1Attribute),
        QSGGeometry::Attribute::createWithAttributeType(3, 2, QSGGeometry::FloatType, QSGGeometry::TexCoord2Attribute),
        QSGGeometry::Attribute::createWithAttributeType(4, 4, QSGGeometry::UnsignedByteType, QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet set = {5, int(sizeof(ClipVertex)), attributes};
    return set;
}

// The edge ring of a shape measures each pixel's coverage; its interior,
// where every pixel is covered, skips that work, and a fill with opaque
// colours draws it without blending.
class ClipMaterial : public QSGMaterial {
public:
    ClipMaterial(bool textured, bool interior) : m_textured(textured), m_interior(interior) { setFlag(Blending); }

    QSGMaterialType *type() const override {
        static QSGMaterialType types[4];
        return &types[(m_textured ? 2 : 0) + (m_interior ? 1 : 0)];
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override;
    // Fills carry everything in their vertices, so any two merge; pictures
    // merge when they show the same texture at the same size.
    int compare(const QSGMaterial *other) const override {
        const auto *o = static_cast<const ClipMaterial *>(other);
        if (!m_textured) return 0;
        const auto a = quintptr(texture());
        const auto b = quintptr(o->texture());
        if (a != b) return a < b ? -1 : 1;
        if (size.width() != o->size.width()) return size.width() < o->size.width() ? -1 : 1;
        if (size.height() != o->size.height()) return size.height() < o->size.height() ? -1 : 1;
        return 0;
    }

    bool textured() const { return m_textured; }
    bool interior() const { return m_interior; }
    QSGTexture *texture() const {
        QSGTexture *live = provider ? provider->texture() : nullptr;
        return live ? live : fallback;
    }

    QPointer<QSGTextureProvider> provider;
    // Drawn, fully transparent, if the picture went away between the sync
    // and the frame.
    QSGTexture *fallback = nullptr;
    QSizeF size;

private:
    bool m_textured;
    bool m_interior;
};

// The part of the texture that covers the item: the middle of the picture,
// cut to the item's aspect (what Image.PreserveAspectCrop shows).
QVector4D coverRect(QSGTexture *texture, QSizeF item) {
    if (!texture || item.isEmpty()) return {0, 0, 1, 1};
    const QSize pixels = texture->textureSize();
    const QRectF sub = texture->normalizedTextureSubRect();
    if (pixels.isEmpty()) return {float(sub.x()), float(sub.y()), float(sub.width()), float(sub.height())};
    const qreal scale = std::max(item.width() / pixels.width(), item.height() / pixels.height());
    const qreal fw = std::min(1.0, item.width() / scale / pixels.width());
    const qreal fh = std::min(1.0, item.height() / scale / pixels.height());
    return {float(sub.x() + sub.width() * (1 - fw) / 2), float(sub.y() + sub.height() * (1 - fh) / 2),
            float(sub.width() * fw), float(sub.height() * fh)};
}

class ClipShader : public QSGMaterialShader {
public:
    ClipShader(bool textured, bool interior) {
        setShaderFileName(VertexStage, QStringLiteral(":/velnoria/shaders/rounded_clip.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/velnoria/shaders/rounded_clip_%1%2.frag.qsb")
                                             .arg(textured ? QStringLiteral("texture") : QStringLiteral("fill"),
                                                  interior ? QStringLiteral("_interior") : QString()));
    }

    // std140: mat4 qt_Matrix at 0, float qt_Opacity at 64, vec4 uvRect at 80.
    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) override {
        QByteArray *buffer = state.uniformData();
        bool changed = false;
        if (state.isMatrixDirty()) {
            std::memcpy(buffer->data(), state.combinedMatrix().constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buffer->data() + 64, &opacity, 4);
            changed = true;
        }
        const auto *material = static_cast<ClipMaterial *>(newMaterial);
        if (material->textured()) {
            const QVector4D rect = coverRect(material->texture(), material->size);
            const float values[4] = {rect.x(), rect.y(), rect.z(), rect.w()};
            std::memcpy(buffer->data() + 80, values, 16);
            changed = true;
        }
        return changed;
    }

    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture, QSGMaterial *newMaterial,
                            QSGMaterial *) override {
        if (binding != 1) return;
        QSGTexture *t = static_cast<ClipMaterial *>(newMaterial)->texture();
        if (t) {
            t->setFiltering(QSGTexture::Linear);
            t->setMipmapFiltering(QSGTexture::None);
            t->setHorizontalWrapMode(QSGTexture::ClampToEdge);
            t->setVerticalWrapMode(QSGTexture::ClampToEdge);
            t->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        }
        *texture = t;
    }
};

QSGMaterialShader *ClipMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new ClipShader(m_textured, m_interior);
}

class ClipNode : public QSGGeometryNode {
public:
    ClipNode(bool textured, bool interior) : m_geometry(clipAttributes(), 0, 0), m_material(textured, interior) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }
    QSGGeometry m_geometry;
    ClipMaterial m_material;
};

// The edge ring of a shape, with the interior as its child.
class ShapeNode : public ClipNode {
public:
    explicit ShapeNode(bool textured) : ClipNode(textured, false), interior(new ClipNode(textured, true)) {
        appendChildNode(interior);
        if (textured) setFlag(UsePreprocess);
    }
    // A picture rendered from items (a ShaderEffectSource) is drawn only
    // when something that shows it asks, before the frame: its source may
    // be hidden and is then nobody else's to draw.
    void preprocess() override {
        if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(m_material.texture())) dynamic->updateTexture();
    }
    ClipNode *interior;
};

// The gradient of the placeholder runs corner to corner over the item; a
// linear gradient is linear in position, so colouring the quad's corners
// gives the same colours as sampling it per pixel.
QColor gradientAt(const QColor &start, const QColor &end, bool rises, QSizeF size, qreal x, qreal y) {
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal length = w * w + h * h;
    qreal t = length > 0 ? (rises ? (x * w + (h - y) * h) : (x * w + y * h)) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(start.redF() + (end.redF() - start.redF()) * t),
                            float(start.greenF() + (end.greenF() - start.greenF()) * t),
                            float(start.blueF() + (end.blueF() - start.blueF()) * t),
                            float(start.alphaF() + (end.alphaF() - start.alphaF()) * t));
}

enum class NodeKind { None, Fill, Picture, SoftwareFill, SoftwarePicture };

} // namespace

RoundedClip::RoundedClip(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

qreal RoundedClip::effectiveRadius() const {
    const qreal limit = std::max(0.0, std::min(width(), height())) / 2;
    return m_circle ? limit : std::clamp(m_radius, 0.0, limit);
}

void RoundedClip::refreshRadius() {
    const qreal r = effectiveRadius();
    if (r != m_lastEffectiveRadius) {
        m_lastEffectiveRadius = r;
        emit effectiveRadiusChanged();
    }
}

void RoundedClip::setRadius(qreal radius) {
    if (radius == m_radius) return;
    m_radius = radius;
    emit radiusChanged();
    refreshRadius();
    update();
}

void RoundedClip::setCircle(bool circle) {
    if (circle == m_circle) return;
    m_circle = circle;
    emit circleChanged();
    refreshRadius();
    update();
}

void RoundedClip::setSource(QQuickItem *source) {
    if (source == m_source) return;
    m_source = source;
    emit sourceChanged();
    update();
}

void RoundedClip::setGradientStart(const QColor &color) {
    if (color == m_gradientStart) return;
    m_gradientStart = color;
    emit gradientChanged();
    update();
}

void RoundedClip::setGradientEnd(const QColor &color) {
    if (color == m_gradientEnd) return;
    m_gradientEnd = color;
    emit gradientChanged();
    update();
}

void RoundedClip::setGradientRises(bool rises) {
    if (rises == m_gradientRises) return;
    m_gradientRises = rises;
    emit gradientChanged();
    update();
}

void RoundedClip::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        refreshRadius();
        update();
    }
}

void RoundedClip::releaseResources() {
    if (m_provider) QObject::disconnect(m_provider, nullptr, this, nullptr);
    m_provider = nullptr;
}

QSGTextureProvider *RoundedClip::watchProvider() {
    QSGTextureProvider *provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider) QObject::disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        // The provider lives on the render thread; a new picture arrives in
        // the source's own sync, possibly after ours.
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    return provider;
}

QSGNode *RoundedClip::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    const QSizeF size(width(), height());
    QSGTextureProvider *provider = m_source ? watchProvider() : nullptr;
    QSGTexture *picture = provider ? provider->texture() : nullptr;
    const bool clear = !m_source && m_gradientStart.alpha() == 0 && m_gradientEnd.alpha() == 0;
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    // A picture rendered from items has no size until its first drawing.
    // The hardware node asks for that drawing before each frame, so it is
    // built first; the software image node cannot, so it is drawn here.
    auto *rendered = qobject_cast<QSGDynamicTexture *>(picture);
    if (rendered && software) rendered->updateTexture();
    const bool unsized = picture && picture->textureSize().isEmpty() && (software || !rendered);
    if (size.isEmpty() || clear || (m_source && (!picture || unsized))) {
        delete oldNode;
        return nullptr;
    }

    const NodeKind kind = software ? (m_source ? NodeKind::SoftwarePicture : NodeKind::SoftwareFill)
                                   : (m_source ? NodeKind::Picture : NodeKind::Fill);
    if (oldNode && m_nodeKind != int(kind)) {
        delete oldNode;
        oldNode = nullptr;
    }
    m_nodeKind = int(kind);

    const qreal radius = effectiveRadius();
    if (software) {
        // The software renderer draws no custom materials: the gradient is
        // painted once per change, and a picture is shown uncut.
        auto *node = static_cast<QSGImageNode *>(oldNode);
        if (!node) node = window()->createImageNode();
        node->setRect(QRectF(QPointF(0, 0), size));
        node->setFiltering(QSGTexture::Linear);
        if (m_source) {
            node->setOwnsTexture(false);
            node->setTexture(picture);
            const QSize pixels = picture->textureSize();
            const qreal scale = std::max(size.width() / pixels.width(), size.height() / pixels.height());
            const QSizeF shown(size.width() / scale, size.height() / scale);
            node->setSourceRect(QRectF(QPointF((pixels.width() - shown.width()) / 2, (pixels.height() - shown.height()) / 2),
                                       shown));
        } else {
            const qreal ratio = window()->effectiveDevicePixelRatio();
            QImage image((size * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(0, m_gradientRises ? size.height() : 0, size.width(),
                                     m_gradientRises ? 0 : size.height());
            gradient.setColorAt(0, m_gradientStart);
            gradient.setColorAt(1, m_gradientEnd);
            QPainterPath path;
            if (m_circle)
                path.addEllipse(QPointF(size.width() / 2, size.height() / 2), radius, radius);
            else
                path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
            painter.fillPath(path, gradient);
            painter.end();
            node->setOwnsTexture(true);
            node->setTexture(window()->createTextureFromImage(image));
            node->setSourceRect(QRectF(QPointF(0, 0), image.size()));
        }
        return node;
    }

    auto *node = static_cast<ShapeNode *>(oldNode);
    if (!node) node = new ShapeNode(m_source != nullptr);
    if (m_source) {
        QSGTexture *fallback = sharedWindowTexture(window(), QStringLiteral("rounded-clip:transparent"), [] {
            QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
            pixel.fill(Qt::transparent);
            return pixel;
        });
        for (ClipNode *part : {static_cast<ClipNode *>(node), node->interior}) {
            part->m_material.provider = provider;
            part->m_material.size = size;
            part->m_material.fallback = fallback;
            part->markDirty(QSGNode::DirtyMaterial);
        }
    } else {
        const bool opaque = m_gradientStart.alpha() == 255 && m_gradientEnd.alpha() == 255;
        if (node->interior->m_material.flags().testFlag(QSGMaterial::Blending) == opaque) {
            node->interior->m_material.setFlag(QSGMaterial::Blending, !opaque);
            node->interior->markDirty(QSGNode::DirtyMaterial);
        }
    }

    // A circle is drawn in the square in the item's middle. The ring reaches
    // one unit past the shape, so edges that fall between pixels still get
    // their anti-aliased fringe, and two units into it; the interior is what
    // is left: for a rounded rectangle a cross between the corners, for a
    // circle the square inside it.
    const QSizeF box = m_circle ? QSizeF(2 * radius, 2 * radius) : size;
    const QPointF centre(size.width() / 2, size.height() / 2);
    const qreal hw = box.width() / 2;
    const qreal hh = box.height() / 2;
    constexpr qreal fringe = 1;
    constexpr qreal inset = 2;
    std::vector<QRectF> ring;
    std::vector<QRectF> inside;
    auto cells = [](qreal l, qreal t, qreal r, qreal b) { return QRectF(QPointF(l, t), QPointF(r, b)); };
    if (m_circle) {
        const qreal k = radius / std::sqrt(2.0) - inset;
        if (k > 0) {
            inside.push_back(cells(-k, -k, k, k));
            ring = {cells(-hw - fringe, -hh - fringe, hw + fringe, -k), cells(-hw - fringe, k, hw + fringe, hh + fringe),
                    cells(-hw - fringe, -k, -k, k), cells(k, -k, hw + fringe, k)};
        }
    } else {
        const qreal r = std::max(radius, inset);
        if (r < hw && r < hh) {
            const qreal x[6] = {-hw - fringe, -hw + inset, -hw + r, hw - r, hw - inset, hw + fringe};
            const qreal y[6] = {-hh - fringe, -hh + inset, -hh + r, hh - r, hh - inset, hh + fringe};
            inside = {cells(x[2], y[1], x[3], y[4]), cells(x[1], y[2], x[2], y[3]), cells(x[3], y[2], x[4], y[3])};
            ring = {cells(x[0], y[0], x[5], y[1]), cells(x[0], y[4], x[5], y[5]),
                    cells(x[0], y[1], x[2], y[2]), cells(x[0], y[2], x[1], y[3]), cells(x[0], y[3], x[2], y[4]),
                    cells(x[3], y[1], x[5], y[2]), cells(x[4], y[2], x[5], y[3]), cells(x[3], y[3], x[5], y[4])};
        }
    }
    if (inside.empty()) ring = {cells(-hw - fringe, -hh - fringe, hw + fringe, hh + fringe)};

    auto vertexAt = [&](qreal lx, qreal ly) {
        const qreal x = centre.x() + lx;
        const qreal y = centre.y() + ly;
        const QColor c = m_source ? QColor(Qt::white)
                                  : gradientAt(m_gradientStart, m_gradientEnd, m_gradientRises, size, x, y);
        const float alpha = float(c.alphaF());
        return ClipVertex{float(x), float(y), float(lx), float(ly), float(hw), float(hh), float(radius),
                          float(x / size.width()), float(y / size.height()),
                          {static_cast<unsigned char>(qRound(c.redF() * alpha * 255)),
                           static_cast<unsigned char>(qRound(c.greenF() * alpha * 255)),
                           static_cast<unsigned char>(qRound(c.blueF() * alpha * 255)),
                           static_cast<unsigned char>(qRound(alpha * 255))}};
    };
    auto fill = [&](ClipNode *part, const std::vector<QRectF> &rects) {
        QSGGeometry &g = part->m_geometry;
        g.allocate(int(rects.size()) * 4, int(rects.size()) * 6);
        auto *vertices = static_cast<ClipVertex *>(g.vertexData());
        quint16 *indices = g.indexDataAsUShort();
        for (size_t n = 0; n < rects.size(); ++n) {
            const QRectF &cell = rects[n];
            vertices[4 * n + 0] = vertexAt(cell.left(), cell.top());
            vertices[4 * n + 1] = vertexAt(cell.right(), cell.top());
            vertices[4 * n + 2] = vertexAt(cell.left(), cell.bottom());
            vertices[4 * n + 3] = vertexAt(cell.right(), cell.bottom());
            const auto first = quint16(4 * n);
            const quint16 quad[6] = {first, quint16(first + 1), quint16(first + 2), quint16(first + 2),
                                     quint16(first + 1), quint16(first + 3)};
            std::copy(std::begin(quad), std::end(quad), indices + 6 * n);
        }
        part->markDirty(QSGNode::DirtyGeometry);
    };
    fill(node, ring);
    fill(node->interior, inside);
    return node;
}

} // namespace vel
