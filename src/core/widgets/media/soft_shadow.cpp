#include "soft_shadow.h"

#include "shared_textures.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vel {
namespace {

// The blur is so soft (a card's spreads over some fifty pixels) that a tile at
// a quarter of the resolution, stretched with linear filtering, cannot be told
// apart from a full one; it is painted while the first frame is being built,
// at an eighth of the work of a half-resolution one.
constexpr qreal kTileScale = 0.25;

struct Tile {
    int blurExtent = 0; // how far the blur reaches beyond the shape, logical
    int half = 0;       // from the tile's outer edge to its middle band
    int size = 0;       // the tile's logical size: 2 * half + 2
};

Tile tileFor(qreal radius, qreal blur) {
    Tile t;
    t.blurExtent = int(std::ceil(3 * SoftShadow::sigmaFor(blur)));
    // The middle band lies a blur's reach beyond the corner's curve, where
    // the shadow no longer changes along the edge.
    t.half = int(std::ceil(std::max<qreal>(radius, 0))) + 2 * t.blurExtent;
    t.size = 2 * t.half + 2;
    return t;
}

// A gaussian blur of `values` (w x h), rows then columns.
void blurInPlace(std::vector<float> &values, int w, int h, qreal sigma) {
    if (sigma <= 0) return;
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * reach + 1);
    float sum = 0;
    for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float &k : kernel) k /= sum;
    std::vector<float> out(values.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = std::max(-reach, -x); i <= std::min(reach, w - 1 - x); ++i)
                v += kernel[i + reach] * values[y * w + x + i];
            out[y * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = std::max(-reach, -y); i <= std::min(reach, h - 1 - y); ++i)
                v += kernel[i + reach] * out[(y + i) * w + x];
            values[y * w + x] = v;
        }
}

// Where logical distance `d` into an extent of length `length` falls in the
// tile, for a cell on the near (`nearSide`) or the far half.
qreal tileCoordinate(qreal d, qreal length, const Tile &t, bool nearSide) {
    if (length >= 2 * t.half) {
        if (d <= t.half) return d;
        if (d >= length - t.half) return t.size - (length - d);
        // Across the middle the tile does not change: stretch its middle band.
        return t.half + 2 * (d - t.half) / std::max<qreal>(length - 2 * t.half, 1e-6);
    }
    // Too small for the whole tile: each half shows its own side's part.
    return nearSide ? d : t.size - (length - d);
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &SoftShadow::shapeChanged, this, &QQuickItem::update);
}

template <typename T> void SoftShadow::assign(T &field, const T &value) {
    if (field == value) return;
    field = value;
    emit shapeChanged();
}

void SoftShadow::setRadius(qreal radius) { assign(m_radius, radius); }
void SoftShadow::setBlur(qreal blur) { assign(m_blur, blur); }
void SoftShadow::setOffsetX(qreal offset) { assign(m_offsetX, offset); }
void SoftShadow::setOffsetY(qreal offset) { assign(m_offsetY, offset); }
void SoftShadow::setColor(const QColor &color) { assign(m_color, color); }
void SoftShadow::setCasterOpaque(bool opaque) { assign(m_casterOpaque, opaque); }

qreal SoftShadow::sigmaFor(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

QImage SoftShadow::paintTile(qreal radius, qreal blur, const QColor &color, qreal scale, int *half) {
    const Tile t = tileFor(radius, blur);
    if (half) *half = t.half;
    const int n = std::max(1, int(std::lround(t.size * scale)));
    QImage shape(n, n, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        QPainterPath path;
        const QRectF box(t.blurExtent, t.blurExtent, t.size - 2 * t.blurExtent, t.size - 2 * t.blurExtent);
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, Qt::white);
    }
    std::vector<float> alpha(size_t(n) * n);
    for (int y = 0; y < n; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < n; ++x) alpha[size_t(y) * n + x] = qAlpha(line[x]) / 255.0f;
    }
    blurInPlace(alpha, n, n, sigmaFor(blur) * scale);
    QImage tile(n, n, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < n; ++y) {
        auto *line = reinterpret_cast<QRgb *>(tile.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const int a = std::clamp(int(std::lround(alpha[size_t(y) * n + x] * color.alpha())), 0, 255);
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    return tile;
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGGeometryNode *>(oldNode);
    // The software renderer draws no custom geometry; a shadow is an
    // ornament it does without.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0 || software) {
        delete node;
        return nullptr;
    }
    const Tile t = tileFor(m_radius, m_blur);
    const QString key = QStringLiteral("soft-shadow:%1:%2:%3").arg(m_radius).arg(m_blur).arg(m_color.rgba());
    const qreal radius = m_radius;
    const qreal blur = m_blur;
    const QColor color = m_color;
    QSGTexture *texture = sharedWindowTexture(window(), key, [radius, blur, color] {
        return paintTile(radius, blur, color, kTileScale, nullptr);
    });
    if (!texture) {
        delete node;
        return nullptr;
    }

    // The blurred shape's whole reach, and the part of it the caster hides.
    const QRectF outer = QRectF(m_offsetX, m_offsetY, width(), height())
                             .adjusted(-t.blurExtent, -t.blurExtent, t.blurExtent, t.blurExtent);
    QRectF hidden;
    if (m_casterOpaque) {
        // Inside the rounded corners by a pixel to spare.
        const qreal inset = std::ceil(std::max<qreal>(m_radius, 0) * (1 - M_SQRT1_2)) + 1;
        hidden = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset).intersected(outer);
    }

    // Cut lines across each axis: the tile's corner and edge parts, and the
    // hidden part's edges.
    auto cuts = [&t](qreal start, qreal length, qreal hideFrom, qreal hideTo, bool hide) {
        std::vector<qreal> at{0, length};
        if (length >= 2 * t.half) {
            at.push_back(t.half);
            at.push_back(length - t.half);
        } else {
            at.push_back(length / 2);
        }
        if (hide) {
            at.push_back(hideFrom - start);
            at.push_back(hideTo - start);
        }
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        return at;
    };
    const bool hide = !hidden.isEmpty();
    const std::vector<qreal> xs = cuts(outer.left(), outer.width(), hidden.left(), hidden.right(), hide);
    const std::vector<qreal> ys = cuts(outer.top(), outer.height(), hidden.top(), hidden.bottom(), hide);

    std::vector<QSGGeometry::TexturedPoint2D> vertices;
    vertices.reserve((xs.size() - 1) * (ys.size() - 1) * 6);
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const QRectF cell(QPointF(outer.left() + xs[i], outer.top() + ys[j]),
                              QPointF(outer.left() + xs[i + 1], outer.top() + ys[j + 1]));
            if (hide && hidden.contains(cell)) continue;
            const bool nearX = (xs[i] + xs[i + 1]) / 2 < outer.width() / 2;
            const bool nearY = (ys[j] + ys[j + 1]) / 2 < outer.height() / 2;
            const float u0 = float(tileCoordinate(xs[i], outer.width(), t, nearX) / t.size);
            const float u1 = float(tileCoordinate(xs[i + 1], outer.width(), t, nearX) / t.size);
            const float v0 = float(tileCoordinate(ys[j], outer.height(), t, nearY) / t.size);
            const float v1 = float(tileCoordinate(ys[j + 1], outer.height(), t, nearY) / t.size);
            const float x0 = float(cell.left()), x1 = float(cell.right());
            const float y0 = float(cell.top()), y1 = float(cell.bottom());
            vertices.push_back({x0, y0, u0, v0});
            vertices.push_back({x1, y0, u1, v0});
            vertices.push_back({x0, y1, u0, v1});
            vertices.push_back({x1, y0, u1, v0});
            vertices.push_back({x1, y1, u1, v1});
            vertices.push_back({x0, y1, u0, v1});
        }
    }

    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        auto *material = new QSGTextureMaterial;
        material->setFiltering(QSGTexture::Linear);
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry *geometry = node->geometry();
    geometry->allocate(int(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsTexturedPoint2D());
    node->markDirty(QSGNode::DirtyGeometry);
    auto *material = static_cast<QSGTextureMaterial *>(node->material());
    if (material->texture() != texture) {
        material->setTexture(texture);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    return node;
}

} // namespace vel
