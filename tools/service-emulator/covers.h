#pragma once
// The generated covers every answer that carries an item points at, so the
// client's artwork paths (loading, caching, clipping, cover colours) run on
// every screen as they would against the real service:
//   GET /covers/{id}.png?w=&h=   a picture of w × h (default 512 square), its
//       colours picked by the id; a song wears its album's cover, so one item
//       looks the same on its card, its page, the player and in Downloads.

#include "core/models/media_item.h"

#include <QByteArray>
#include <QString>

#include <string>

class QHttpServerRequest;

namespace vel::emulator {

enum class CoverShape { Square, Wide };

// The id whose cover an item wears: a song's album, else the item itself.
QString coverIdOf(const MediaItem &item);
// The cover's address at the origin the request came in on. Wide is the
// 16:9 picture of a hero slide or a film's backdrop.
std::string coverUrlFor(const QHttpServerRequest &request, const QString &coverId, CoverShape shape = CoverShape::Square);
std::string coverUrlOf(const QHttpServerRequest &request, const MediaItem &item, CoverShape shape = CoverShape::Square);
// The PNG of a cover; sizes are kept within 16 to 1600 pixels.
QByteArray coverPng(const QString &coverId, int width, int height);

} // namespace vel::emulator
