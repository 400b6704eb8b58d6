/*
 * Maps sample songs and videos to local file URLs in one media folder. The folder is looked up
 * again on each call, while a MediaSource keeps the address it was made with.
 */
#include "core/data/demo_media.h"
#include "core/data/demo_media_dir.h"

#include <QDir>

#ifndef VEL_DEMO_MEDIA_DIR
#error "VEL_DEMO_MEDIA_DIR must name the sample media folder of this build"
#endif

namespace vel {

namespace {
// The catalogue's media last minutes, so a person reaches the player's
// controls before the end; the engine's tests use the short tracks.
const char *const kAudioFiles[] = {"song1.m4a", "song2.m4a", "song3.m4a", "song4.mp3"};
constexpr int kAudioFileCount = static_cast<int>(std::size(kAudioFiles));
} // namespace

QString sampleMediaDir() {
    const QString fromEnvironment = qEnvironmentVariable("VELNORIA_MEDIA_DIR");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QStringLiteral(VEL_DEMO_MEDIA_DIR);
}

QUrl sampleMediaUrl(const QString &fileName) {
    return QUrl::fromLocalFile(QDir(sampleMediaDir()).absoluteFilePath(fileName));
}

bool isSampleMediaFile(const QString &path) {
    const QString folder = QDir::cleanPath(QDir(sampleMediaDir()).absolutePath());
    // The added slash keeps a sibling such as "/media2/a.mp4" from matching the folder "/media".
    // Comparing with cleanPath turns down paths with ".." parts, which could start with the folder
    // and still lead out of it.
    return path.startsWith(folder + QLatin1Char('/')) && QDir::cleanPath(path) == path;
}

MediaSource sampleSong(int n, std::chrono::microseconds duration) {
    // Adding the count before the second modulo keeps the index in range for n below 1: n = 5
    // gives 0, and n = 0 gives (-1 + 4) % 4 = 3.
    const int index = ((n - 1) % kAudioFileCount + kAudioFileCount) % kAudioFileCount;
    return MediaSource(sampleMediaUrl(QString::fromLatin1(kAudioFiles[index])), std::nullopt, duration);
}

MediaSource sampleVideoA(std::chrono::microseconds duration) {
    return MediaSource(std::nullopt, sampleMediaUrl(QStringLiteral("film.mp4")), duration);
}

MediaSource sampleVideoB(std::chrono::microseconds duration) {
    return MediaSource(std::nullopt, sampleMediaUrl(QStringLiteral("episode.mp4")), duration);
}

} // namespace vel
