#pragma once
// File system and digest helpers shared by the parts of the transfer worker:
// names and folders it may write under, files made private and durable, and
// the SHA-256 it keeps over a partial file.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vel::transfer {

std::int64_t nowMicros();

// Flushes and syncs the file's data; false when the disk refused it.
bool syncFile(QFile &file);
void makePrivateFile(const QString &path, bool create);
void syncFolder(const QString &path);

bool isSafeName(const QString &name);
bool isSafeRelativeFolder(const QString &folder);
std::optional<QString> relativeTo(const QString &folder, const QString &root);
bool isPlainFolderUnder(const QString &folder, const QString &root);
bool isPlainFileOrAbsent(const QString &path);
QString numberedName(const QString &filename, int n);
// `name` is `filename` with a move's number.
bool isNumberedName(const QString &name, const QString &filename);

// The mark a finished file carries with it (an extended attribute, which
// a rename or a link keeps): the id of the task whose answers it is and the
// number of the submission that finished it. A file is only ever marked
// once it is whole and checked, so a marked file is a finished download
// even where no record names it any more, and a file without the mark in
// a folder the person also uses is never taken for one.
//
// A copy keeps the attributes too (`cp -a`, a backup tool), so the mark
// also says which file it was given to: the name the task's file was
// written under and the file's inode, which a rename or a link keeps and
// a copy never has, with its birth time where the file system keeps one,
// since a deleted file's inode is given to the next file made. Marks given
// before they said so have neither.
struct FinishedMark {
    QString taskId;
    std::int64_t sequence = 0;
    QString filename;                   // the name the task's file was written under
    std::optional<std::uint64_t> inode; // read back only: set from the file marked
    std::optional<std::uint64_t> birth; // read back only: its birth time, where kept
};
// False where the file system keeps no such attribute.
bool setFinishedMark(int fd, const FinishedMark &mark);
bool setFinishedMark(const QString &path, const FinishedMark &mark);
// Takes the mark off the file at `path` (never through a link), before the
// component removes its name: another name the person gave the same file
// (a hard link) keeps the attributes, and is the person's file from then on.
void clearFinishedMark(const QString &path);
// The mark of the file at `path` (never through a link); nothing without one.
std::optional<FinishedMark> finishedMark(const QString &path);
// The mark was given to this very file, under this name or a name a move
// gives it: not to a file it was copied from. Only a placement proves that,
// and only with the birth time: a deleted file's inode goes to the next file
// made, and a copy put back under the download's name may get it. So a mark
// without a placement (given before marks said which file they were given
// to) and a file on a file system that keeps no birth time never count.
bool isMarkedFile(const QString &path, const FinishedMark &mark, bool moved);
// The mark's placement is the one the file has now, under this name or a
// name a move gives it: marking the file again would write what it holds.
bool isPlacedHere(const QString &path, const FinishedMark &mark, bool moved);

// A finished file that failed the app's check of its size or digest: it
// loses its finished mark, so no start takes it for a download, and says
// which task's file failed (the sequence of the submission that wrote it),
// so a start whose record was left behind by a lost journal still knows.
// A new file of the task (a retry) never has it.
bool setFailedMark(const QString &path, const FinishedMark &mark);
std::optional<FinishedMark> failedMark(const QString &path);

bool isDiskFull(int error);
// Why nothing could be made at `path`: a folder on the way there that
// exists and refuses writing (a read-only disk, a folder not ours) says it
// better than the errno the failed call left, which a later call may have
// overwritten; else that errno.
int writeRefusal(const QString &path, int error);
// The reason a file could not be written, as the log says it: a read-only
// disk or folder is named so.
QString writeErrorText(int error);

// An OpenSSL SHA-256 context behind a pointer that frees it; null when
// OpenSSL cannot make one, which every other call here takes as no hash.
std::shared_ptr<void> newSha256();
void sha256Add(const std::shared_ptr<void> &hash, const char *data, qint64 size);
QByteArray sha256Result(const std::shared_ptr<void> &hash);
std::shared_ptr<void> sha256OfPrefix(QFile &file, qint64 length);

} // namespace vel::transfer
