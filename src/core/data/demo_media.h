#pragma once
// The files the sample catalog plays. They are generated on this machine (by
// scripts/setup), so the sample catalog plays with no network at all.

#include "core/models/media_source.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace vel {

// The folder of the sample media: VELNORIA_MEDIA_DIR when set and not empty,
// else the folder this build was configured with.
QString sampleMediaDir();

// The address of a file in that folder.
QUrl sampleMediaUrl(const QString &fileName);
// Whether the absolute, normalised `path` names a file inside that folder.
bool isSampleMediaFile(const QString &path);

// Sample song n (counted from 1); there are fewer audio files than sample
// songs, so the numbers wrap around the files.
MediaSource sampleSong(int n, std::chrono::microseconds duration);
// The two sample videos used by films, episodes and trailers.
MediaSource sampleVideoA(std::chrono::microseconds duration);
MediaSource sampleVideoB(std::chrono::microseconds duration);

} // namespace vel
