#include "core/downloads/transfer/transfer_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vel::transfer {

std::int64_t nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

bool syncFile(QFile &file) {
    file.flush();
    return ::fdatasync(file.handle()) == 0;
}

// Creates the file with mode 0600 when `create` and it is missing; an
// existing file is set to 0600. Only a plain file: a link is never followed,
// so no mode changes wherever one points.
void makePrivateFile(const QString &path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    if (create) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(name.constData(), 0600);
}

void syncFolder(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A name the component writes under: no separator, no control character, not
// "." or "..", and short enough for the file system with the ".part" suffix.
bool isSafeName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.toUtf8().size() > 200) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    return true;
}

bool isSafeRelativeFolder(const QString &folder) {
    if (folder.isEmpty() || folder.startsWith(QLatin1Char('/'))) return false;
    const QStringList parts = folder.split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(), isSafeName);
}

// `folder`, written under `root`, relative to it; nothing when it lies
// elsewhere. The root counts as given and as it resolves.
std::optional<QString> relativeTo(const QString &folder, const QString &root) {
    if (root.isEmpty()) return std::nullopt;
    const QString clean = QDir::cleanPath(folder);
    for (const QString &r : {QDir::cleanPath(root), QFileInfo(root).canonicalFilePath()}) {
        if (r.isEmpty()) continue;
        if (clean.startsWith(r + QLatin1Char('/'))) return clean.mid(r.size() + 1);
    }
    return std::nullopt;
}

// The folder exists under `root` and is what its path says: no link below the
// root leads it elsewhere. A link put in place of a folder after a record was
// written must not hand a stranger's file of the same name to a move or a
// delete.
bool isPlainFolderUnder(const QString &folder, const QString &root) {
    const auto relative = relativeTo(folder, root);
    const QString rootCanonical = QFileInfo(root).canonicalFilePath();
    if (!relative || rootCanonical.isEmpty()) return false;
    return QFileInfo(QDir::cleanPath(folder)).canonicalFilePath() == rootCanonical + QLatin1Char('/') + *relative;
}

// Nothing stands under the name, or a plain file does.
bool isPlainFileOrAbsent(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

namespace {

constexpr const char *kMarkAttribute = "user.velnoria.download";
// Which file the mark was given to, in an attribute of its own: the mark's
// own value stays as earlier versions read it.
constexpr const char *kPlacedAttribute = "user.velnoria.placed";
// Set on a finished file that failed the app's check, in place of the mark.
constexpr const char *kFailedAttribute = "user.velnoria.failed";
// Far below what any file system that keeps such attributes allows for one.
constexpr qsizetype kMarkLimit = 2048;

QByteArray markValue(const FinishedMark &mark) {
    return QByteArray::number(qlonglong(mark.sequence)) + ' ' + mark.taskId.toUtf8();
}

// What tells this very file from any other: its inode, which a rename or a
// link keeps and a copy never has, and its birth time, since the number of
// a deleted file is given to the next one made in its folder (a backup put
// back where the download lay). A file system that keeps no birth time
// gives the inode alone.
struct Placement {
    qulonglong inode = 0;
    std::optional<qulonglong> birth; // nanoseconds since the epoch
};

std::optional<Placement> placementOf(int dirfd, const char *path, int flags) {
    struct statx sx {};
    if (::statx(dirfd, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0 || !S_ISREG(sx.stx_mode)) return std::nullopt;
    Placement out{qulonglong(sx.stx_ino), std::nullopt};
    if (sx.stx_mask & STATX_BTIME)
        out.birth = qulonglong(sx.stx_btime.tv_sec) * 1'000'000'000ULL + qulonglong(sx.stx_btime.tv_nsec);
    return out;
}

// "<inode>[:<birth>] <name>"
QByteArray placedValue(const FinishedMark &mark, const Placement &at) {
    QByteArray head = QByteArray::number(at.inode);
    if (at.birth) head += ':' + QByteArray::number(*at.birth);
    return head + ' ' + mark.filename.toUtf8();
}

bool markable(const FinishedMark &mark) { return !mark.taskId.isEmpty() && markValue(mark).size() <= kMarkLimit; }

// Without a name, only the mark: read as a mark of before marks named their
// file.
bool placeable(const FinishedMark &mark, const QByteArray &placed) {
    return isSafeName(mark.filename) && placed.size() <= kMarkLimit;
}

// "<head> <text>", neither empty.
std::optional<std::pair<QByteArray, QByteArray>> headAndText(const char *attribute, const QByteArray &path) {
    char buffer[kMarkLimit + 1];
    const ssize_t got = ::lgetxattr(path.constData(), attribute, buffer, sizeof buffer);
    if (got <= 0 || got > kMarkLimit) return std::nullopt;
    const QByteArray value(buffer, qsizetype(got));
    const qsizetype space = value.indexOf(' ');
    if (space <= 0 || space + 1 >= value.size()) return std::nullopt;
    return std::pair{value.left(space), value.mid(space + 1)};
}

std::optional<qulonglong> number(const QByteArray &text) {
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

// The placement is written after the mark: a mark without it (a crash
// between the two, a file system that keeps only so much) is read as an
// older one, which asks more of the file's name.
bool setFinishedMark(int fd, const FinishedMark &mark) {
    if (!markable(mark)) return false;
    const auto at = placementOf(fd, "", AT_EMPTY_PATH);
    if (!at) return false;
    const QByteArray value = markValue(mark);
    const QByteArray placed = placedValue(mark, *at);
    return ::fsetxattr(fd, kMarkAttribute, value.constData(), size_t(value.size()), 0) == 0 &&
           (!placeable(mark, placed) || ::fsetxattr(fd, kPlacedAttribute, placed.constData(), size_t(placed.size()), 0) == 0);
}

bool setFinishedMark(const QString &path, const FinishedMark &mark) {
    const QByteArray name = QFile::encodeName(path);
    if (!markable(mark)) return false;
    const auto at = placementOf(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW);
    if (!at) return false;
    const QByteArray value = markValue(mark);
    const QByteArray placed = placedValue(mark, *at);
    return ::lsetxattr(name.constData(), kMarkAttribute, value.constData(), size_t(value.size()), 0) == 0 &&
           (!placeable(mark, placed) ||
            ::lsetxattr(name.constData(), kPlacedAttribute, placed.constData(), size_t(placed.size()), 0) == 0);
}

void clearFinishedMark(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // A file of one name loses its attributes with it.
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return;
    ::lremovexattr(name.constData(), kPlacedAttribute);
    ::lremovexattr(name.constData(), kMarkAttribute);
}

std::optional<FinishedMark> finishedMark(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    // A file that failed its check is no finished download, whatever mark
    // a crash between the two writes left on it.
    if (::lgetxattr(name.constData(), kFailedAttribute, nullptr, 0) >= 0) return std::nullopt;
    const auto mark = headAndText(kMarkAttribute, name);
    const auto sequence = mark ? number(mark->first) : std::nullopt;
    if (!sequence || *sequence > qulonglong(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    FinishedMark out{QString::fromUtf8(mark->second), std::int64_t(*sequence)};
    if (const auto placed = headAndText(kPlacedAttribute, name)) {
        // A head that does not read is no placement: the mark is read as one
        // of before marks named their file.
        const QList<QByteArray> parts = placed->first.split(':');
        const auto inode = number(parts.value(0));
        const auto birth = parts.size() == 2 ? number(parts[1]) : std::nullopt;
        if (inode && (parts.size() == 1 || birth)) {
            out.filename = QString::fromUtf8(placed->second);
            out.inode = *inode;
            out.birth = birth;
        }
    }
    return out;
}

bool isNumberedName(const QString &name, const QString &filename) {
    static const QRegularExpression numbered(QStringLiteral("^.* \\((\\d{1,6})\\)(\\.[^.]*)?$"));
    const auto m = numbered.match(name);
    return m.hasMatch() && name == numberedName(filename, m.captured(1).toInt());
}

bool isPlacedHere(const QString &path, const FinishedMark &mark, bool moved) {
    if (mark.taskId.isEmpty() || !mark.inode || mark.filename.isEmpty()) return false;
    const auto at = placementOf(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW);
    if (!at || *mark.inode != at->inode || mark.birth != at->birth) return false;
    const QString name = QFileInfo(path).fileName();
    return name == mark.filename || (moved && isNumberedName(name, mark.filename));
}

bool isMarkedFile(const QString &path, const FinishedMark &mark, bool moved) {
    return mark.birth && isPlacedHere(path, mark, moved);
}

bool setFailedMark(const QString &path, const FinishedMark &mark) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray value = markValue(mark);
    if (mark.taskId.isEmpty() || value.size() > kMarkLimit) return false;
    // The failure first: a crash before the mark is gone leaves a file that
    // reads as failed all the same.
    if (::lsetxattr(name.constData(), kFailedAttribute, value.constData(), size_t(value.size()), 0) != 0) return false;
    ::lremovexattr(name.constData(), kPlacedAttribute);
    ::lremovexattr(name.constData(), kMarkAttribute);
    return true;
}

std::optional<FinishedMark> failedMark(const QString &path) {
    const auto failed = headAndText(kFailedAttribute, QFile::encodeName(path));
    const auto sequence = failed ? number(failed->first) : std::nullopt;
    if (!sequence || *sequence > qulonglong(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return FinishedMark{QString::fromUtf8(failed->second), std::int64_t(*sequence)};
}

// A write refused for want of room: the disk, the user's quota, or a limit on
// file sizes.
bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

int writeRefusal(const QString &path, int error) {
    for (QString at = QDir::cleanPath(QFileInfo(path).absolutePath()); !at.isEmpty();) {
        const QByteArray name = QFile::encodeName(at);
        struct stat st {};
        if (::stat(name.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode) && ::access(name.constData(), W_OK) != 0) return errno;
            break;
        }
        const QString up = QFileInfo(at).path();
        if (up == at) break;
        at = up;
    }
    return error;
}

QString writeErrorText(int error) {
    if (error == EROFS || error == EACCES || error == EPERM) return QStringLiteral("the disk or folder is read-only");
    if (isDiskFull(error)) return QStringLiteral("no space left on the disk");
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error");
}

// The name a moved file takes when its own is taken in the folder: "a (1).mp3".
QString numberedName(const QString &filename, int n) {
    const QFileInfo name(filename);
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    return name.completeBaseName() + QStringLiteral(" (%1)").arg(n) + suffix;
}

std::shared_ptr<void> newSha256() {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx) return {};
    if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    return std::shared_ptr<void>(ctx, [](void *p) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(p)); });
}

void sha256Add(const std::shared_ptr<void> &hash, const char *data, qint64 size) {
    if (hash) EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(hash.get()), data, size_t(size));
}

QByteArray sha256Result(const std::shared_ptr<void> &hash) {
    if (!hash) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(hash.get()), out, &length) != 1) return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(length));
}

// The hash of the first `length` bytes of `file`, read from its start.
std::shared_ptr<void> sha256OfPrefix(QFile &file, qint64 length) {
    auto hash = newSha256();
    file.seek(0);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(buffer.size(), left));
        if (got <= 0) return {};
        sha256Add(hash, buffer.constData(), got);
        left -= got;
    }
    file.seek(length);
    return hash;
}

} // namespace vel::transfer
