/*
 * Reads a picture already in the scene back as a small square image and gives it to the palette
 * builder. A new picture, source or builder, or a change the builder reports, ends in read(),
 * which decides whether a grab is due. The grab finishes later, so its handler first checks that
 * it is still the current one.
 */
#include "cover_image_reader.h"

#include "features/details/controllers/cover_palette.h"

#include <QQuickItem>
#include <QQuickItemGrabResult>

namespace vel {

CoverImageReader::CoverImageReader(QObject *parent) : QObject(parent) {}

CoverImageReader::~CoverImageReader() = default;

void CoverImageReader::setImage(QQuickItem *image) {
    if (image == m_image) return;
    m_image = image;
    emit changed();
    read();
}

void CoverImageReader::setSource(const QString &source) {
    if (source == m_source) return;
    m_source = source;
    emit changed();
    read();
}

void CoverImageReader::setBuilder(CoverPaletteBuilder *builder) {
    if (builder == m_palette) return;
    disconnect(m_paletteChanges);
    m_palette = builder;
    if (builder) m_paletteChanges = connect(builder, &CoverPaletteBuilder::changed, this, &CoverImageReader::read);
    emit changed();
    read();
}

void CoverImageReader::read() {
    if (!m_image || !m_palette || m_palette->extracted() || m_palette->source().isEmpty()) return;
    const QString source = m_palette->source();
    if (m_source != source) return;
    if (m_readImage == m_image && m_readSource == source) return;
    if (m_image->width() < 1 || m_image->height() < 1) return;
    const int side = CoverColorService::kSide;
    QSharedPointer<QQuickItemGrabResult> grab = m_image->grabToImage(QSize(side, side));
    // No window to draw in yet: read when the picture is handed over again.
    if (!grab) return;
    // Marked only once a grab has started, so a refused one can be retried for the same picture.
    m_readImage = m_image;
    m_readSource = source;
    m_grab = grab;
    QQuickItemGrabResult *result = grab.data();
    connect(result, &QQuickItemGrabResult::ready, this, [this, result, source] {
        if (m_grab.data() != result) return;
        // Taken out before the reset, which may free the result that holds it.
        const QImage picture = result->image();
        m_grab.reset();
        if (m_palette) m_palette->takeImage(picture, source);
    });
}

} // namespace vel
