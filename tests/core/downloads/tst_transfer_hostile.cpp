// Downloads against servers that misbehave, across restarts of the component:
// validators sent one at a time, ranges answered wrongly or never, coded
// bodies, flipped bytes, names that clash, names that are too long, and the
// privacy of the task database. Back-off delays run on the fake clock.
#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_boot.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/downloads/transfer/transfer_files.h"
#include "core/downloads/transfer/transfer_service.h"
#include "core/utils/json.h"
#include "app_localizations.h"
#include "features/details/track/track_detail_screen_state.h"
#include "features/downloads/downloads_controller.h"
#include "core/utils/logging.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/http_fixture.h"
#include "support/test_env.h"
#include "support/unwritable_folder.h"
#include "support/wait.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cctype>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// While set, every statx of this process answers as a file system that keeps
// no birth time does: where no such disk can be mounted.
std::atomic<bool> g_withholdBirthTimes{false};

} // namespace

extern "C" int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *out) noexcept {
    using Real = int (*)(int, const char *, int, unsigned int, struct statx *);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "statx"));
    const int result = real(dirfd, path, flags, mask, out);
    if (result == 0 && g_withholdBirthTimes.load()) {
        out->stx_mask &= ~unsigned(STATX_BTIME);
        out->stx_btime = {};
    }
    return result;
}

namespace {

// A disk of the kind older systems made (ext3 with 128-byte inodes, which
// keep no birth time), loop-mounted in a mount namespace of the test's own.
struct DiskWithoutBirthTimes {
    QTemporaryDir image;
    QByteArray where;
    // Empty once mounted; otherwise why it cannot be done here.
    QString make() {
        if (::geteuid() != 0) return QStringLiteral("a loop mount needs root");
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("no private mount namespace here");
        const QString disk = image.filePath(QStringLiteral("disk.img"));
        const QString folder = image.filePath(QStringLiteral("disk"));
        {
            QFile file(disk);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(64 * 1024 * 1024)) return QStringLiteral("no room for a disk image");
        }
        QDir().mkpath(folder);
        auto run = [](const QString &program, const QStringList &arguments) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, arguments);
            return process.waitForFinished(test::kRealWaitMs) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        };
        if (!run(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-j"),
                                               QStringLiteral("-I"), QStringLiteral("128"), disk}))
            return QStringLiteral("mkfs.ext2 cannot make an ext3 image here");
        if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), disk, folder}))
            return QStringLiteral("the machine refuses a loop mount");
        where = QFile::encodeName(folder);
        const QByteArray probe = where + "/probe";
        const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        struct statx sx {};
        const bool birth = fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
        if (fd >= 0) ::close(fd);
        ::unlink(probe.constData());
        if (birth) return QStringLiteral("this ext3 image keeps birth times after all");
        return {};
    }
    QString path() const { return QFile::decodeName(where); }
    ~DiskWithoutBirthTimes() {
        if (!where.isEmpty()) ::umount2(where.constData(), MNT_DETACH);
    }
};

QByteArray randomBytes(qint64 size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char(gen.bounded(256));
    return out;
}

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sha256Hex(const QByteArray &data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

int modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

// The emulator serving files of a test, with its test hooks at hand.
struct Origin {
    QTemporaryDir media;
    test::Emulator emulator;
    QNetworkAccessManager http;

    bool start() {
        QString error;
        if (!emulator.start({.mediaDir = media.path()}, &error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }
    QString add(const QString &name, const QByteArray &data) {
        writeFile(media.filePath(name), data);
        return url(name);
    }
    QString url(const QString &name) const { return emulator.baseUrl() + QStringLiteral("/media/") + name; }
    Json call(const QByteArray &method, const QString &path, const Json &body = Json()) {
        QNetworkRequest request(QUrl(emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = http.sendCustomRequest(request, method, body.is_null() ? QByteArray() : json::dumpBytes(body));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray data = reply->readAll();
        reply->deleteLater();
        return json::tryParse(data.toStdString()).value_or(Json());
    }
    void headers(const QString &file, const std::string &etag, bool lastModified, bool digest = true) {
        call("POST", QStringLiteral("/_test/media-headers"),
             Json{{"file", file.toStdString()}, {"etag", etag}, {"lastModified", lastModified}, {"digest", digest}});
    }
    void fault(const QString &file, const std::string &mode, qint64 afterBytes = 0, int times = 1) {
        call("POST", QStringLiteral("/_test/media-faults"),
             Json{{"file", file.toStdString()}, {"mode", mode}, {"afterBytes", afterBytes}, {"times", times}});
    }
    QList<Json> requests() {
        QList<Json> out;
        const Json answer = call("GET", QStringLiteral("/_test/media-requests"));
        for (const auto &e : answer["data"]) out.append(e);
        return out;
    }
};

// One run of the component over a folder that outlives it.
struct Component {
    QString base;
    Scheduler *scheduler = nullptr;
    std::function<bool()> diskFull = {};
    QString downloads = {};
    std::unique_ptr<TransferService> service;
    QList<TransferUpdate> updates;

    void start() {
        service.reset();
        updates.clear();
        service = std::make_unique<TransferService>(TransferService::Options{
            .baseDir = base, .downloadLocation = downloads, .inactivityTimeout = 5000ms, .retryBaseDelay = 30s,
            .scheduler = scheduler, .diskFull = diskFull});
        QObject::connect(service.get(), &TransferService::update, service.get(),
                         [this](const TransferUpdate &u) { updates.append(u); });
    }
    void boot() {
        test::waitForOrThrow(service->configureHoldingQueue(3));
        test::waitForOrThrow(service->trackTasks(true));
        test::waitForOrThrow(service->resumeFromBackground());
        test::waitForOrThrow(service->rescheduleKilledTasks());
    }
    TransferTask task(const QString &id, const QString &url, const QString &filename) const {
        return TransferTask{.taskId = id, .url = url, .filename = filename, .directory = QStringLiteral("vel_downloads"),
                            .group = QStringLiteral("vel_downloads"), .metaData = QString(), .priority = 5,
                            .requiresWiFi = false, .retries = 3};
    }
    QString partPath(const QString &filename) const {
        return base + QStringLiteral("/vel_downloads.parts/") + filename + QStringLiteral(".part");
    }
    QString finalPath(const QString &filename) const { return base + QStringLiteral("/vel_downloads/") + filename; }
    std::optional<TransferStatus> lastStatus(const QString &id) const {
        const auto update = lastUpdate(id);
        return update ? std::optional(update->status) : std::nullopt;
    }
    std::optional<TransferUpdate> lastUpdate(const QString &id) const {
        for (auto it = updates.crbegin(); it != updates.crend(); ++it) {
            if (it->taskId == id && it->kind == TransferUpdate::Kind::status) return *it;
        }
        return std::nullopt;
    }
    std::optional<TransferRecord> record(const QString &id) { return test::waitForOrThrow(service->recordForId(id)); }
};

// The store with its engine over one run of the real component.
struct StoreRun {
    TransferService component;
    BackgroundDownloaderEngine engine;
    DownloadRestorationCoordinator restoration;
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    DownloadStore store;
    QList<DownloadSnapshot> snapshots;

    explicit StoreRun(const QString &state, std::function<bool()> diskFull = {},
                      std::function<UrlProvider *()> urlProvider = {}, ConnectivityStatus *connectivity = nullptr)
        : component({.baseDir = state + QStringLiteral("/docs"),
                     .downloadLocation = state + QStringLiteral("/Downloads"),
                     .inactivityTimeout = 5000ms,
                     .retryBaseDelay = 50ms,
                     .diskFull = std::move(diskFull),
                     .foundFilesGroup = downloadTaskGroup(),
                     .foundFileMetaData = foundDownloadMetaData}),
          engine(component),
          restoration(DownloadRestorationCoordinator::portOver(component),
                      [this](const EngineStatusEvent &e) { emit engine.statusUpdate(e); }),
          store(engine, {.urlProvider = std::move(urlProvider),
                         .clock = &clock,
                         .scheduler = &scheduler,
                         .connectivity = connectivity}) {
        QDir().mkpath(state + QStringLiteral("/Downloads"));
        engine.setRestoration([this] { return restoration.restoredItems(); });
        engine.setBackfill([this] { return restoration.backfillCompletedFilePaths(); });
        QObject::connect(&store, &DownloadStore::snapshots, &store,
                         [this](const DownloadSnapshot &s) { snapshots.append(s); });
        test::waitForOrThrow(bootDownloadStoreOver(store, &engine, QStringLiteral("c"), QStringLiteral("f"), 3));
    }
    ~StoreRun() {
        // Work the boot left running ends before the component goes.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.backfillRunning(), test::kRealWaitMs);
    }
    std::optional<DownloadItemStatus> status(const QString &id) const {
        const DownloadItemPtr item = store.item(id);
        return item ? std::optional(item->status) : std::nullopt;
    }
    bool sawStatus(const QString &id, DownloadItemStatus status) const { return entries(id, status) > 0; }
    // How often the item went into `status`, over the snapshots so far.
    int entries(const QString &id, DownloadItemStatus status) const {
        int count = 0;
        std::optional<DownloadItemStatus> previous;
        for (const auto &snapshot : snapshots) {
            for (const auto &item : snapshot) {
                if (item->id != id) continue;
                if (item->status == status && previous != status) ++count;
                previous = item->status;
            }
        }
        return count;
    }
};

DownloadItem song(const QString &id, const QString &title) {
    DownloadItem item;
    item.id = item.mediaId = id;
    item.title = title;
    item.kind = MediaKind::Song;
    return item;
}

// The whole file at once, as a plain server sends it.
test::ScriptedReply wholeFile(const QByteArray &data) {
    test::ScriptedReply r;
    r.headers = {{"Content-Type", "audio/mpeg"}, {"ETag", "\"v1\""}};
    r.body = data;
    return r;
}

// An origin a test scripts by scenario: every answer of a misbehaving server,
// request by request.
test::HttpFixture::Handler hostileHandler(const QString &scenario, const QByteArray &data) {
    const QByteArray size = QByteArray::number(data.size());
    const QByteArray digest = "sha-256=:" + QCryptographicHash::hash(data, QCryptographicHash::Sha256).toBase64() + ':';
    return [=](const test::RecordedRequest &request, int index) {
        test::ScriptedReply r;
        r.headers = {{"Content-Type", "audio/mpeg"}, {"ETag", "\"v1\""}};
        const bool ranged = request.hasHeader("Range");
        if (scenario == QLatin1String("416 always")) {
            r.status = 416;
            r.headers.append({"Content-Range", "bytes */" + size});
        } else if (scenario == QLatin1String("206 from elsewhere always")) {
            r.status = 206;
            r.headers.append({"Content-Range", "bytes 10-" + QByteArray::number(data.size() - 1) + '/' + size});
            r.body = data.mid(10);
        } else if (scenario == QLatin1String("206 from zero to every range")) {
            if (ranged) {
                r.status = 206;
                r.headers.append({"Content-Range", "bytes 0-" + QByteArray::number(data.size() - 1) + '/' + size});
                r.body = data;
            } else {
                r.body = data;
                r.sendBytes = data.size() / 2;
                r.closeAfter = true;
            }
        } else if (scenario.startsWith(QLatin1String("206 without its ")) ||
                   scenario == QLatin1String("206 with its tag under another date")) {
            // The first answer is cut at half under one validator. The range
            // that follows leaves that validator out and is of another file
            // (or, with the tag kept, is the same file under another date);
            // a whole answer after it is the file.
            const bool kept = scenario.contains(QLatin1String("with its tag"));
            const bool byTag = kept || scenario.endsWith(QLatin1String("tag"));
            const QByteArray first = [&] {
                QByteArray out = data;
                if (!kept) for (auto &c : out) c = char(~c);
                return out;
            }();
            r.headers = {{"Content-Type", "audio/mpeg"}};
            if (ranged) {
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                if (kept) {
                    r.headers.append({"ETag", QByteArray("\"A\"")});
                    r.headers.append({"Last-Modified", QByteArray("Tue, 02 Jan 2024 00:00:00 GMT")});
                }
                r.status = 206;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(data.size() - 1) + '/' + size});
                r.body = data.mid(from);
            } else if (index == 0) {
                if (byTag) r.headers.append({"ETag", QByteArray("\"A\"")});
                if (!byTag || kept) r.headers.append({"Last-Modified", QByteArray("Mon, 01 Jan 2024 00:00:00 GMT")});
                r.body = first;
                r.sendBytes = first.size() / 2;
                r.closeAfter = true;
            } else {
                r.headers.append({"ETag", QByteArray("\"B\"")});
                r.body = data;
            }
        } else if (scenario.startsWith(QLatin1String("206 of another "))) {
            // The first answer, of another file, is cut at half; the range
            // that continues it is answered from the new file under the new
            // file's validator. Once over, a whole answer is the new file
            // (always: each whole answer is the old one cut again).
            const bool byTag = scenario.contains(QLatin1String("tag"));
            const bool always = scenario.endsWith(QLatin1String("always"));
            const QByteArray other = [&] {
                QByteArray out = data;
                for (auto &c : out) c = char(~c);
                return out;
            }();
            auto stamp = [&](bool old) {
                r.headers = {{"Content-Type", "audio/mpeg"}};
                if (byTag) r.headers.append({"ETag", QByteArray(old ? "\"A\"" : "\"B\"")});
                else r.headers.append({"Last-Modified", QByteArray(old ? "Mon, 01 Jan 2024 00:00:00 GMT" : "Tue, 02 Jan 2024 00:00:00 GMT")});
            };
            if (ranged) {
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                stamp(false);
                r.status = 206;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(data.size() - 1) + '/' + size});
                r.body = data.mid(from);
            } else if (index == 0 || always) {
                stamp(true);
                r.body = other;
                r.sendBytes = other.size() / 2;
                r.closeAfter = true;
            } else {
                stamp(false);
                r.body = data;
            }
        } else if (scenario == QLatin1String("redirect to a file")) {
            r.status = 302;
            r.headers.append({"Location", QByteArray("file:///etc/passwd")});
        } else if (scenario == QLatin1String("coded body") || scenario == QLatin1String("identity coding")) {
            const QByteArray coding = scenario == QLatin1String("coded body") ? "gzip" : "identity";
            r.headers.append({"Content-Encoding", coding});
            r.body = data;
        } else if (scenario == QLatin1String("416 after the whole file")) {
            // Half, then the rest with a promise of one byte more, then
            // nothing left to send: the partial file holds the whole file.
            const qint64 half = data.size() / 2;
            if (index == 0) {
                r.headers.append({"Repr-Digest", digest});
                r.body = data;
                r.sendBytes = half;
                r.closeAfter = true;
            } else if (index == 1 && request.header("Range") == "bytes=" + QByteArray::number(half) + '-') {
                r.status = 206;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(half) + '-' +
                                                       QByteArray::number(data.size() - 1) + '/' + size});
                r.body = data.mid(half);
                r.contentLength = r.body.size() + 1;
                r.closeAfter = true;
            } else {
                r.status = 416;
                r.headers.append({"Content-Range", "bytes */" + size});
            }
        }
        return r;
    };
}

// An origin whose first answer, honest but for its cut, names the file by a
// validator (its tag or its date) with a length and a digest. The first
// range, or with `always` every one, is answered by a whole answer with no
// length: "short" (or "short chunked") of the file's first bytes, "long" past
// its end, "other bytes" of the same length, or "new tag" a new file under a
// new tag; "short untagged" is named by its tag and date, the lie by the
// date alone; "short stated" and "long stated" say their wrong length. Other ranges are answered honestly. `lies` counts the lies told.
constexpr qint64 kLiarCut = 128 * 1024;   // where the first answer is cut
constexpr qint64 kLiarShort = 384 * 1024; // what a short lie sends
test::HttpFixture::Handler lengthlessLiar(const QByteArray &data, const QByteArray &other, bool byTag, const QString &lie,
                                          bool always, std::shared_ptr<int> lies) {
    const QByteArray size = QByteArray::number(data.size());
    const QByteArray digest = "sha-256=:" + QCryptographicHash::hash(data, QCryptographicHash::Sha256).toBase64() + ':';
    return [=](const test::RecordedRequest &request, int) {
        test::ScriptedReply r;
        r.headers = {{"Content-Type", "audio/mpeg"}};
        if (byTag) r.headers.append({"ETag", QByteArray("\"v1\"")});
        if (!byTag || lie == QLatin1String("short untagged"))
            r.headers.append({"Last-Modified", QByteArray("Mon, 01 Jan 2024 00:00:00 GMT")});
        if (!request.hasHeader("Range")) {
            // Also the same request asked again before any range is cut.
            r.headers.append({"Repr-Digest", digest});
            r.body = data;
            if (*lies == 0) {
                r.sendBytes = kLiarCut;
                r.closeAfter = true;
            }
            return r;
        }
        if (*lies == 0 || always) {
            ++*lies;
            r.chunked = lie.endsWith(QLatin1String("chunked"));
            r.lengthless = !r.chunked && !lie.endsWith(QLatin1String("stated"));
            if (lie == QLatin1String("short untagged")) r.headers.removeIf([](const auto &h) { return h.first == "ETag"; });
            if (lie.startsWith(QLatin1String("short"))) {
                r.body = data.left(kLiarShort);
            } else if (lie.startsWith(QLatin1String("long"))) {
                r.body = data + other.left(1000);
            } else {
                if (lie == QLatin1String("new tag")) r.headers = {{"Content-Type", "audio/mpeg"}, {"ETag", "\"v2\""}};
                r.body = other;
            }
            return r;
        }
        const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
        if (from >= data.size()) {
            r.status = 416;
            r.headers.append({"Content-Range", "bytes */" + size});
            return r;
        }
        r.status = 206;
        r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                               QByteArray::number(data.size() - 1) + '/' + size});
        r.body = data.mid(from);
        return r;
    };
}

// The service's side of a fresh address: a manifest fetched over HTTP from
// `base`, whose file address is signed anew each time.
struct ManifestSource {
    explicit ManifestSource(QUrl at) : base(std::move(at)) {}
    QUrl base;
    QNetworkAccessManager http;
    int failures = 0;
    UrlProvider provider{.forEnqueue = [this](QString mediaId, QString) { return fetch(mediaId); },
                         .onAuthError = [this](QString mediaId, QString) { return fetch(mediaId); },
                         .freshDownload = [this](QString mediaId, QString) -> QCoro::Task<FreshDownload> {
                             QString url = co_await fetch(mediaId);
                             FreshDownload out{std::nullopt, url};
                             co_return out;
                         }};

    QCoro::Task<QString> fetch(QString mediaId) {
        QNetworkReply *reply = http.get(QNetworkRequest(base.resolved(QUrl(QStringLiteral("/manifest/") + mediaId))));
        co_await qCoro(reply).waitForFinished();
        reply->deleteLater();
        const auto body = json::tryParse(reply->readAll().toStdString());
        if (reply->error() != QNetworkReply::NoError || !body || !body->contains("url")) {
            ++failures;
            throw std::runtime_error("manifest fetch failed");
        }
        QString url = json::toQString((*body)["url"].get<std::string>());
        co_return url;
    }
};

// The lines the component prints, from whichever thread prints them.
struct PrintedLines {
    std::shared_ptr<std::pair<QMutex, QStringList>> lines = std::make_shared<std::pair<QMutex, QStringList>>();
    PrintedLines() {
        setPrintSink([lines = lines](const QString &line) {
            QMutexLocker lock(&lines->first);
            lines->second.append(line);
        });
    }
    ~PrintedLines() { setPrintSink(nullptr); }
    bool contains(const QString &text) const {
        QMutexLocker lock(&lines->first);
        return std::any_of(lines->second.begin(), lines->second.end(), [&](const QString &l) { return l.contains(text); });
    }
};

// The task databases left beside the current one, without their journals.
QStringList setAside(const QString &folder) {
    QStringList aside = QDir(folder).entryList({QStringLiteral("vel_transfers.sqlite.broken-*")}, QDir::Files | QDir::Dirs);
    aside.removeIf([](const QString &name) {
        return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")) ||
               name.endsWith(QLatin1String("-journal"));
    });
    return aside;
}

// Runs SQL over a database file while no component holds it.
void runSql(const QString &path, const QStringList &statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("by-hand"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements) QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("by-hand"));
}

// Lays a database down as its program, killed now, leaves it: with `suffix`
// "-wal", its last rows in a log not yet merged; with "-journal", its file
// half changed by a transaction whose journal holds the pages as they were.
void leaveJournalled(const QString &path, const QStringList &statements, const QString &suffix) {
    const QString theirs = path + QStringLiteral(".theirs");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("theirs"));
        db.setDatabaseName(theirs);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QStringList all = statements;
        if (suffix == QLatin1String("-wal")) all.prepend(QStringLiteral("PRAGMA journal_mode=WAL"));
        all << QStringLiteral("CREATE TABLE fill (x TEXT)");
        // A cache this small spills the transaction's pages into the file.
        if (suffix == QLatin1String("-journal")) all << QStringLiteral("PRAGMA cache_size=2") << QStringLiteral("BEGIN");
        for (int i = 0; i < 100; ++i) all << QStringLiteral("INSERT INTO fill VALUES ('%1')").arg(QString(2000, QLatin1Char('x')));
        for (const QString &sql : all) QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
        for (const QString &side : {QString(), suffix}) QVERIFY(QFile::copy(theirs + side, path + side));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("theirs"));
    QVERIFY(QFileInfo(path + suffix).size() > 0);
}

// A copy of a profile as it stands, as a run killed now would leave it.
void copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(info.filePath());
        if (info.isDir()) QVERIFY(QDir().mkpath(target));
        else QVERIFY2(QFile::copy(info.filePath(), target), qPrintable(target));
    }
}

// What a folder holds, down to sizes and times of change.
QStringList contentsOf(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out.append(QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
    }
    out.sort();
    return out;
}

bool filedInMusic(const StoreRun &run, const QString &id) {
    const DownloadItemPtr item = run.store.item(id);
    return item && item->status == DownloadItemStatus::done && item->filePath &&
           item->filePath->contains(QLatin1String("/Music/"));
}

} // namespace

class TstTransferHostile : public QObject {
    Q_OBJECT

private slots:
    // One validator is enough to continue a partial file after a restart; a
    // weak tag never validates a range. The size is on record either way.
    void oneValidatorIsEnoughToResume_data() {
        QTest::addColumn<QString>("etag");
        QTest::addColumn<bool>("lastModified");
        QTest::addColumn<QString>("ifRange"); // "tag", "date", or "" for no range at all
        QTest::newRow("tag only") << "strong" << false << "tag";
        QTest::newRow("date only") << "none" << true << "date";
        // A client holding an entity tag sends no date in If-Range.
        QTest::newRow("weak tag and date") << "weak" << true << "";
        QTest::newRow("both") << "strong" << true << "tag";
        QTest::newRow("weak tag only") << "weak" << false << "";
        QTest::newRow("neither") << "none" << false << "";
    }
    void oneValidatorIsEnoughToResume() {
        QFETCH(QString, etag);
        QFETCH(bool, lastModified);
        QFETCH(QString, ifRange);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(300'000, 21);
        const QString url = origin.add(QStringLiteral("v.bin"), data);
        origin.headers(QStringLiteral("v.bin"), etag.toStdString(), lastModified);
        origin.fault(QStringLiteral("v.bin"), "stall", 150'000);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs"))};
        c.start();
        c.boot();
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("v"), url, QStringLiteral("v.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(c.partPath(QStringLiteral("v.bin"))).size(), 150'000, test::kRealWaitMs);
        QVERIFY(test::waitForOrThrow(c.service->pause(QStringLiteral("v"))));
        QCOMPARE(c.record(QStringLiteral("v"))->expectedFileSize, data.size());
        c.start();
        c.boot();
        const auto paused = c.record(QStringLiteral("v"));
        QCOMPARE(paused->status, TransferStatus::paused);
        QCOMPARE(paused->expectedFileSize, data.size());
        QCOMPARE(paused->progress, 0.5);
        QVERIFY(test::waitForOrThrow(c.service->resume(QStringLiteral("v"))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("v")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(c.finalPath(QStringLiteral("v.bin"))), data);
        const QList<Json> log = origin.requests();
        QCOMPARE(log.size(), 2);
        const std::string sentRange = log[1]["range"].get<std::string>();
        const std::string sentIfRange = log[1]["ifRange"].get<std::string>();
        if (ifRange.isEmpty()) {
            QCOMPARE(sentRange, std::string());
            QCOMPARE(log[1]["status"].get<int>(), 200);
            return;
        }
        QCOMPARE(sentRange, std::string("bytes=150000-"));
        QCOMPARE(log[1]["status"].get<int>(), 206);
        QVERIFY2(ifRange == QLatin1String("tag") ? sentIfRange.starts_with("\"") : sentIfRange.ends_with(" GMT"),
                 sentIfRange.c_str());
    }

    // A paused download restored after a restart shows how far it got out of
    // how much, although the server named the file by its date alone.
    void pausedDownloadComesBackWithItsSize() {
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(240'000, 22);
        const QString url = origin.add(QStringLiteral("p.mp3"), data);
        origin.headers(QStringLiteral("p.mp3"), "none", true);
        origin.fault(QStringLiteral("p.mp3"), "stall", 60'000);
        QTemporaryDir state;
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("p1"), QStringLiteral("Paused")), false, {}, url));
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(state.filePath(QStringLiteral("docs/vel_downloads.parts/p1.mp3.part"))).size(),
                                      60'000, test::kRealWaitMs);
            test::waitForOrThrow(run.store.pause(QStringLiteral("p1")));
            QTRY_COMPARE_WITH_TIMEOUT(run.status(QStringLiteral("p1")), std::optional(DownloadItemStatus::paused), test::kRealWaitMs);
        }
        StoreRun run(state.path());
        const DownloadItemPtr item = run.store.item(QStringLiteral("p1"));
        QVERIFY(item);
        QCOMPARE(item->status, DownloadItemStatus::paused);
        QCOMPARE(item->totalBytes, data.size());
        QCOMPARE(item->receivedBytes, 60'000);
    }

    // Answers that can never finish the file are failed attempts: each waits
    // out its back-off on the clock and the budget ends the task.
    void unusableAnswersUseTheRetryBudget_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("requests");
        QTest::addColumn<TransferStatus>("final");
        QTest::addColumn<int>("retries"); // back-off delays waited out
        // The first try and three retries.
        QTest::newRow("416 always") << "416 always" << 4 << TransferStatus::failed << 3;
        QTest::newRow("206 from elsewhere always") << "206 from elsewhere always" << 4 << TransferStatus::failed << 3;
        // Cut, then a range answered from zero: one free start from zero,
        // after that each such answer counts.
        QTest::newRow("206 from zero to every range") << "206 from zero to every range" << 5 << TransferStatus::failed << 3;
        // A range answered from another representation is never spliced on:
        // the file starts over once, and is the new file whole.
        QTest::newRow("206 of another tag") << "206 of another tag" << 3 << TransferStatus::complete << 1;
        QTest::newRow("206 of another date") << "206 of another date" << 3 << TransferStatus::complete << 1;
        QTest::newRow("206 of another tag always") << "206 of another tag always" << 5 << TransferStatus::failed << 3;
        // A range that leaves out the validator it was asked under is no
        // continuation either; one that keeps the strong tag is, whatever
        // its date says.
        QTest::newRow("206 without its tag") << "206 without its tag" << 3 << TransferStatus::complete << 1;
        QTest::newRow("206 without its date") << "206 without its date" << 3 << TransferStatus::complete << 1;
        QTest::newRow("206 with its tag under another date") << "206 with its tag under another date" << 2
                                                              << TransferStatus::complete << 1;
        QTest::newRow("coded body") << "coded body" << 4 << TransferStatus::failed << 3;
        QTest::newRow("redirect to a file") << "redirect to a file" << 4 << TransferStatus::failed << 3;
        QTest::newRow("identity coding") << "identity coding" << 1 << TransferStatus::complete << 0;
        QTest::newRow("416 after the whole file") << "416 after the whole file" << 3 << TransferStatus::complete << 2;
    }
    void unusableAnswersUseTheRetryBudget() {
        QFETCH(QString, scenario);
        QFETCH(int, requests);
        QFETCH(TransferStatus, final);
        QFETCH(int, retries);
        const QByteArray data = randomBytes(64'000, 23);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler(hostileHandler(scenario, data));
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/h.mp3");
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("h"), url, QStringLiteral("h.mp3")))));
        int waited = 0;
        auto settled = [&] {
            const auto s = c.lastStatus(QStringLiteral("h"));
            return s == TransferStatus::failed || s == TransferStatus::complete ||
                   (s == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0);
        };
        for (int round = 0; round < 10; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(settled(), test::kRealWaitMs);
            if (c.lastStatus(QStringLiteral("h")) != TransferStatus::waitingToRetry) break;
            // The next try waits for the clock, never for real time.
            QVERIFY(scheduler.nextDueIn() >= std::optional(Millis(30'000)));
            QVERIFY(scheduler.advanceToNext());
            ++waited;
        }
        QCOMPARE(c.lastStatus(QStringLiteral("h")), std::optional(final));
        QCOMPARE(server.count(), requests);
        QCOMPARE(waited, retries);
        // Nothing is left of an attempt that brought nothing.
        const QFileInfo part(c.partPath(QStringLiteral("h.mp3")));
        QVERIFY2(!part.exists() || part.size() > 0, "an empty partial file is left behind");
        if (final == TransferStatus::complete) {
            QCOMPARE(readFile(c.finalPath(QStringLiteral("h.mp3"))), data);
        } else {
            QVERIFY(!QFile::exists(c.finalPath(QStringLiteral("h.mp3"))));
        }
    }

    // A range that runs past the file's end, or whose body is not the range
    // it names, never grows the partial file past the file: the attempt
    // fails, and the next honest answer finishes the file from the bytes
    // kept. A partial file already longer than the file starts over.
    void rangePastTheFileNeverGrowsThePart_data() {
        QTest::addColumn<QString>("lie");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("keptAll"); // what fit the file of the lying answer may be kept
        QTest::newRow("range ending past the file") << "past the end" << 3 << false;
        QTest::newRow("range ending at the total") << "at the total" << 3 << false;
        QTest::newRow("length not the range's") << "length" << 3 << true;
        QTest::newRow("chunked body past the range") << "chunked" << 3 << true;
        QTest::newRow("partial file longer than the file") << "long part" << 2 << false;
    }
    void rangePastTheFileNeverGrowsThePart() {
        QFETCH(QString, lie);
        QFETCH(int, requests);
        QFETCH(bool, keptAll);
        const QByteArray data = randomBytes(512 * 1024, 57);
        const qint64 half = data.size() / 2;
        const QByteArray junk = randomBytes(4 * 1024 * 1024, 58);
        const QByteArray size = QByteArray::number(data.size());
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &request, int index) {
            test::ScriptedReply r;
            r.headers = {{"Content-Type", "audio/mpeg"}, {"ETag", "\"v1\""}};
            if (!request.hasHeader("Range")) {
                r.body = data;
                if (index == 0) {
                    r.sendBytes = half;
                    r.closeAfter = true;
                }
                return r;
            }
            const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
            if (from >= data.size()) {
                r.status = 416;
                r.headers.append({"Content-Range", "bytes */" + size});
                return r;
            }
            r.status = 206;
            r.body = data.mid(from);
            qint64 last = data.size() - 1;
            if (index == 1 && lie == QLatin1String("past the end")) {
                r.body += junk;
                last = from + r.body.size() - 1;
            } else if (index == 1 && lie == QLatin1String("at the total")) {
                r.body += junk.left(1);
                last = data.size();
            } else if (index == 1 && (lie == QLatin1String("length") || lie == QLatin1String("chunked"))) {
                r.body += junk;
                r.chunked = lie == QLatin1String("chunked");
            }
            r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(last) + '/' + size});
            return r;
        });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/r.mp3");
        const QString part = c.partPath(QStringLiteral("r.mp3"));
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("r"), url, QStringLiteral("r.mp3")))));
        auto settled = [&] {
            const auto s = c.lastStatus(QStringLiteral("r"));
            return s == TransferStatus::failed || s == TransferStatus::complete ||
                   (s == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0);
        };
        // The first answer is cut at half.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), test::kRealWaitMs);
        QCOMPARE(c.lastStatus(QStringLiteral("r")), std::optional(TransferStatus::waitingToRetry));
        QCOMPARE(QFileInfo(part).size(), half);
        // What the restart of the "long part" row costs is counted from it:
        // the cut attempt before it may still have a request on its way out.
        int before = 0;
        if (lie == QLatin1String("long part")) {
            // As an earlier run left it: bytes past the file's end, on record
            // as durable.
            c.service.reset();
            before = server.count() - 1;
            QFile f(part);
            QVERIFY(f.open(QIODevice::Append));
            QCOMPARE(f.write(junk), junk.size());
            f.close();
            runSql(state.filePath(QStringLiteral("docs/vel_transfers.sqlite")),
                   {QStringLiteral("UPDATE tasks SET durable = %1").arg(half + junk.size())});
            c.start();
            c.boot();
        } else {
            QVERIFY(scheduler.advanceToNext());
        }
        for (int round = 0; round < 6; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(settled(), test::kRealWaitMs);
            QVERIFY2(QFileInfo(part).size() <= data.size(), qPrintable(QString::number(QFileInfo(part).size())));
            const auto record = c.record(QStringLiteral("r"));
            QVERIFY(record && record->expectedFileSize == data.size());
            if (c.lastStatus(QStringLiteral("r")) != TransferStatus::waitingToRetry) break;
            QVERIFY(scheduler.advanceToNext());
        }
        QCOMPARE(c.lastStatus(QStringLiteral("r")), std::optional(TransferStatus::complete));
        QCOMPARE(readFile(c.finalPath(QStringLiteral("r.mp3"))), data);
        QCOMPARE(server.count() - before, requests);
        for (const auto &request : server.requests()) {
            if (request.hasHeader("Range"))
                QVERIFY2(request.header("Range").mid(6).chopped(1).toLongLong() <= data.size(), request.header("Range").constData());
        }
        // A lying answer costs the bytes kept nothing: the honest one goes on from them.
        if (lie != QLatin1String("long part") && !keptAll)
            QCOMPARE(server.requests().last().header("Range"), "bytes=" + QByteArray::number(half) + '-');
    }

    // A range that ends inside the file with a body that runs on past it, up
    // to the file's end: only the bytes the range names are kept, the
    // answer fails the attempt and counts against the retry budget, and the
    // file completes only as the origin's bytes, after an honest answer.
    // A server that lies at every range ends the task failed, never with
    // its junk as the file.
    void bodyPastItsRangeIsNeverWritten_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("always"); // every range answered so
        for (const int size : {512 * 1024, 2 * 1024 * 1024}) {
            for (const bool chunked : {false, true}) {
                const QByteArray name = (chunked ? QByteArray("chunked, ") : QByteArray("Content-Length, ")) +
                                        QByteArray::number(size / 1024) + " KB";
                QTest::newRow(name.constData()) << chunked << size << false;
            }
        }
        QTest::newRow("Content-Length, 512 KB, every range") << false << 512 * 1024 << true;
        QTest::newRow("chunked, 2048 KB, every range") << true << 2 * 1024 * 1024 << true;
    }
    void bodyPastItsRangeIsNeverWritten() {
        QFETCH(bool, chunked);
        QFETCH(int, size);
        QFETCH(bool, always);
        const QByteArray data = randomBytes(size, 60);
        const qint64 half = data.size() / 2;
        const qint64 named = 100;
        const QByteArray junk = randomBytes(data.size(), 61);
        const QByteArray total = QByteArray::number(data.size());
        test::HttpFixture server;
        QVERIFY(server.start());
        int lies = 0;
        qint64 firstLie = -1; // where the first lying range began
        server.setHandler([&](const test::RecordedRequest &request, int index) {
            test::ScriptedReply r;
            r.headers = {{"Content-Type", "audio/mpeg"}, {"ETag", "\"v1\""}};
            if (!request.hasHeader("Range")) {
                r.body = data;
                if (index == 0) {
                    r.sendBytes = half;
                    r.closeAfter = true;
                }
                return r;
            }
            const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
            if (from >= data.size()) {
                r.status = 416;
                r.headers.append({"Content-Range", "bytes */" + total});
                return r;
            }
            r.status = 206;
            r.chunked = chunked;
            if (always || lies == 0) {
                // The true bytes of a short range, then junk up to the file's end.
                if (++lies == 1) firstLie = from;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(from + named - 1) + '/' + total});
                r.body = data.mid(from, named) + junk.mid(from + named);
                return r;
            }
            r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                   QByteArray::number(data.size() - 1) + '/' + total});
            r.body = data.mid(from);
            return r;
        });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/l.mp3");
        const QString part = c.partPath(QStringLiteral("l.mp3"));
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("l"), url, QStringLiteral("l.mp3")))));
        auto settled = [&] {
            const auto s = c.lastStatus(QStringLiteral("l"));
            return s == TransferStatus::failed || s == TransferStatus::complete ||
                   (s == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0);
        };
        // Whatever the partial file holds at any point is the origin's.
        auto partIsTheOrigins = [&] {
            const QByteArray kept = readFile(part);
            return kept == data.left(kept.size());
        };
        int waited = 0;
        for (int round = 0; round < 10; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(settled(), test::kRealWaitMs);
            QVERIFY2(partIsTheOrigins(), "the partial file holds bytes that are not the origin's");
            if (c.lastStatus(QStringLiteral("l")) != TransferStatus::waitingToRetry) break;
            QVERIFY(scheduler.advanceToNext());
            ++waited;
        }
        const QString finished = c.finalPath(QStringLiteral("l.mp3"));
        if (always) {
            // Each lie kept its hundred true bytes, and each cost a retry.
            QCOMPARE(c.lastStatus(QStringLiteral("l")), std::optional(TransferStatus::failed));
            QVERIFY(!QFile::exists(finished));
            QVERIFY(firstLie > 0);
            QCOMPARE(QFileInfo(part).size(), firstLie + 3 * named);
            // Ranged requests only, as below: under load the cut first
            // answer is at times asked for once more without a range.
            const auto ranged = std::count_if(server.requests().begin(), server.requests().end(),
                                              [](const test::RecordedRequest &r) { return r.hasHeader("Range"); });
            QCOMPARE(ranged, 3);
            return;
        }
        QCOMPARE(c.lastStatus(QStringLiteral("l")), std::optional(TransferStatus::complete));
        QCOMPARE(sha256Hex(readFile(finished)), sha256Hex(data));
        QCOMPARE(c.record(QStringLiteral("l"))->sha256, sha256Hex(data));
        QCOMPARE(waited, 2);
        // The honest answer went on from the end of the lying one's range.
        // Ranged requests only: under load an attempt cut by the server is
        // at times followed by one more range-less request, which the ranges
        // that follow it must survive.
        QList<QByteArray> ranges;
        for (const auto &request : server.requests())
            if (request.hasHeader("Range")) ranges << request.header("Range");
        QVERIFY(firstLie > 0);
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges[0], "bytes=" + QByteArray::number(firstLie) + '-');
        QCOMPARE(ranges[1], "bytes=" + QByteArray::number(firstLie + named) + '-');
    }

    // A whole answer to a range, under the validator the file was first
    // named by, that leaves its length out (its body ended by a plain close
    // or by its chunked coding) or says another, is held to the length that
    // first answer gave: a short or a long body is a failed attempt whose bytes of the
    // file the next honest range goes on from, a body of the length but not
    // of the digest on record starts over, and a server that always answers
    // so ends the task failed. Under a new validator such an answer is a new
    // file of no known size, taken as sent.
    void wholeAnswerIsHeldToTheKnownSize_data() {
        QTest::addColumn<bool>("byTag");
        QTest::addColumn<QString>("lie");
        QTest::addColumn<bool>("always"); // every range answered so
        QTest::addColumn<bool>("restart"); // the component restarts after the first cut
        QTest::addColumn<TransferStatus>("final");
        QTest::newRow("short, same tag") << true << "short" << false << false << TransferStatus::complete;
        QTest::newRow("short, same date") << false << "short" << false << false << TransferStatus::complete;
        QTest::newRow("short, same tag, after a restart") << true << "short" << false << true << TransferStatus::complete;
        QTest::newRow("short, same date, after a restart") << false << "short" << false << true << TransferStatus::complete;
        QTest::newRow("short and chunked, same tag") << true << "short chunked" << false << false << TransferStatus::complete;
        QTest::newRow("short of a stated length, same tag") << true << "short stated" << false << false << TransferStatus::complete;
        QTest::newRow("long of a stated length, same date") << false << "long stated" << false << false << TransferStatus::complete;
        // Named by tag and date, then by the date alone.
        QTest::newRow("short, tag left out, same date") << true << "short untagged" << false << false << TransferStatus::complete;
        QTest::newRow("long, same tag") << true << "long" << false << false << TransferStatus::complete;
        QTest::newRow("other bytes, same tag") << true << "other bytes" << false << false << TransferStatus::complete;
        QTest::newRow("short, same tag, every range") << true << "short" << true << false << TransferStatus::failed;
        QTest::newRow("short, same date, every range") << false << "short" << true << false << TransferStatus::failed;
        QTest::newRow("a new tag") << true << "new tag" << false << false << TransferStatus::complete;
    }
    void wholeAnswerIsHeldToTheKnownSize() {
        QFETCH(bool, byTag);
        QFETCH(QString, lie);
        QFETCH(bool, always);
        QFETCH(bool, restart);
        QFETCH(TransferStatus, final);
        const QByteArray data = randomBytes(512 * 1024, 62);
        const QByteArray other = randomBytes(lie == QLatin1String("new tag") ? 384 * 1024 : data.size(), 63);
        const QByteArray size = QByteArray::number(data.size());
        test::HttpFixture server;
        QVERIFY(server.start());
        const auto lies = std::make_shared<int>(0);
        server.setHandler(lengthlessLiar(data, other, byTag, lie, always, lies));
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/n.mp3");
        const QString finished = c.finalPath(QStringLiteral("n.mp3"));
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("n"), url, QStringLiteral("n.mp3")))));
        auto settled = [&] {
            const auto s = c.lastStatus(QStringLiteral("n"));
            return s == TransferStatus::failed || s == TransferStatus::complete ||
                   (s == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), test::kRealWaitMs);
        QCOMPARE(c.lastStatus(QStringLiteral("n")), std::optional(TransferStatus::waitingToRetry));
        QCOMPARE(QFileInfo(c.partPath(QStringLiteral("n.mp3"))).size(), kLiarCut);
        if (restart) {
            c.start();
            c.boot();
        } else {
            QVERIFY(scheduler.advanceToNext());
        }
        for (int round = 0; round < 10; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(settled(), test::kRealWaitMs);
            // No file short of the length on record ever stands as finished.
            if (QFile::exists(finished) && lie != QLatin1String("new tag"))
                QCOMPARE(QFileInfo(finished).size(), data.size());
            if (c.lastStatus(QStringLiteral("n")) != TransferStatus::waitingToRetry) break;
            QVERIFY(scheduler.advanceToNext());
        }
        QCOMPARE(c.lastStatus(QStringLiteral("n")), std::optional(final));
        QVERIFY(*lies > 0);
        if (final == TransferStatus::failed) {
            QVERIFY(!QFile::exists(finished));
            return;
        }
        if (lie == QLatin1String("new tag")) {
            QCOMPARE(readFile(finished), other);
            QCOMPARE(c.record(QStringLiteral("n"))->expectedFileSize, other.size());
            return;
        }
        QCOMPARE(sha256Hex(readFile(finished)), sha256Hex(data));
        QCOMPARE(c.record(QStringLiteral("n"))->expectedFileSize, data.size());
        // The honest answer went on from what the lie brought of the file;
        // other bytes under the same validator were no beginning of it.
        const test::RecordedRequest &last = server.requests().last();
        if (lie.startsWith(QLatin1String("short"))) QCOMPARE(last.header("Range"), "bytes=" + QByteArray::number(kLiarShort) + '-');
        else if (lie.startsWith(QLatin1String("long"))) QCOMPARE(last.header("Range"), "bytes=" + size + '-');
        else QVERIFY(!last.hasHeader("Range"));
    }

    // The same lie under the store, as start-up wires it: the song is never
    // done as a short file, and is done whole once an honest range follows.
    void lengthlessShortAnswerNeverFinishesASong() {
        const QByteArray data = randomBytes(512 * 1024, 64);
        test::HttpFixture server;
        QVERIFY(server.start());
        const auto lies = std::make_shared<int>(0);
        server.setHandler(lengthlessLiar(data, {}, true, QStringLiteral("short"), false, lies));
        QTemporaryDir state;
        StoreRun run(state.path());
        const QString url = server.baseUrl().toString() + QStringLiteral("/s.mp3");
        test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("Short")), false, {}, url));
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        QCOMPARE(*lies, 1);
        QCOMPARE(sha256Hex(readFile(*run.store.item(QStringLiteral("s1"))->filePath)), sha256Hex(data));
        for (const auto &snapshot : run.snapshots) {
            for (const auto &item : snapshot) {
                if (item->id == QLatin1String("s1") && item->status == DownloadItemStatus::done)
                    QCOMPARE(item->totalBytes, data.size());
            }
        }
    }

    // A folder that turned read-only under a waiting download fails its
    // attempts saying so, not with an unknown error.
    void readOnlyFolderIsNamed_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("readOnly");
        QTest::addColumn<bool>("partsGone");
        QTest::newRow("partial files' folder") << "vel_downloads" << "vel_downloads.parts" << false;
        QTest::newRow("the folder above, the partial files' folder gone") << "vel_downloads/b" << "vel_downloads" << true;
    }
    void readOnlyFolderIsNamed() {
        QFETCH(QString, directory);
        QFETCH(QString, readOnly);
        QFETCH(bool, partsGone);
        const QByteArray data = randomBytes(40'000, 59);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int index) {
            return index == 0 ? test::ScriptedReply::text(503, "busy") : wholeFile(data);
        });
        test::FakeClock clock;
        auto scheduler = std::make_unique<test::FakeScheduler>(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = scheduler.get()};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/b.mp3");
        TransferTask task = c.task(QStringLiteral("b"), url, QStringLiteral("b.mp3"));
        task.directory = directory;
        QVERIFY(test::waitForOrThrow(c.service->enqueue(task)));
        auto waiting = [&] {
            return c.lastStatus(QStringLiteral("b")) == TransferStatus::failed ||
                   (c.lastStatus(QStringLiteral("b")) == TransferStatus::waitingToRetry && scheduler->pendingCount() > 0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), test::kRealWaitMs);
        QCOMPARE(c.lastStatus(QStringLiteral("b")), std::optional(TransferStatus::waitingToRetry));
        // The folder turns read-only between two runs: the worker's thread
        // starts inside the private mount namespace that makes it so.
        c.service.reset();
        if (partsGone) QVERIFY(QDir(state.filePath(QStringLiteral("docs/") + directory + QStringLiteral(".parts"))).removeRecursively());
        test::UnwritableFolder unwritable;
        if (const QString why = unwritable.make(state.filePath(QStringLiteral("docs/") + readOnly)); !why.isEmpty())
            QSKIP(qPrintable(why));
        PrintedLines printed;
        // No back-off of the first run is left to stand for one of this run.
        scheduler = std::make_unique<test::FakeScheduler>(clock);
        c.scheduler = scheduler.get();
        c.start();
        c.boot();
        auto ended = [&] {
            return std::count_if(c.updates.cbegin(), c.updates.cend(), [](const TransferUpdate &u) {
                return u.kind == TransferUpdate::Kind::status &&
                       (u.status == TransferStatus::waitingToRetry || u.status == TransferStatus::failed);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended() > 0 && waiting(), test::kRealWaitMs);
        for (int round = 0; round < 6 && c.lastStatus(QStringLiteral("b")) == TransferStatus::waitingToRetry; ++round) {
            const auto before = ended();
            QVERIFY(scheduler->advanceToNext());
            QTRY_VERIFY_WITH_TIMEOUT(ended() > before && waiting(), test::kRealWaitMs);
        }
        QCOMPARE(c.lastStatus(QStringLiteral("b")), std::optional(TransferStatus::failed));
        QCOMPARE(server.count(), 1);
        QVERIFY(printed.contains(QStringLiteral("cannot open the partial file of b: the disk or folder is read-only")));
        QVERIFY(!printed.contains(QStringLiteral("Unknown error")));
    }

    // A whole body whose rename into place is refused by a task folder that
    // turned read-only says so at every try, keeps the whole file partial,
    // and ends failed once the retries are spent.
    void refusedRenameIsNamed() {
        const QByteArray data = randomBytes(60'000, 62);
        const QByteArray total = QByteArray::number(data.size());
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &request, int index) {
            test::ScriptedReply r = wholeFile(data);
            if (index == 0) { // cut short: the task waits for its retry
                r.sendBytes = data.size() / 2;
                r.closeAfter = true;
            } else if (request.hasHeader("Range")) {
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                r.status = from < data.size() ? 206 : 416;
                r.headers.append({"Content-Range", from < data.size() ? "bytes " + QByteArray::number(from) + '-' +
                                                                           QByteArray::number(data.size() - 1) + '/' + total
                                                                     : "bytes */" + total});
                r.body = data.mid(from);
            }
            return r;
        });
        test::FakeClock clock;
        auto scheduler = std::make_unique<test::FakeScheduler>(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = scheduler.get()};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/n.mp3");
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("n"), url, QStringLiteral("n.mp3")))));
        QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(QStringLiteral("n")) == TransferStatus::waitingToRetry && scheduler->pendingCount() > 0,
                                 test::kRealWaitMs);
        // The task folder turns read-only between two runs, the partial
        // files' folder stays writable: the body arrives whole and only the
        // rename is refused. The worker's thread starts inside the private
        // mount namespace that makes it so.
        c.service.reset();
        test::UnwritableFolder unwritable;
        if (const QString why = unwritable.make(state.filePath(QStringLiteral("docs/vel_downloads"))); !why.isEmpty())
            QSKIP(qPrintable(why));
        PrintedLines printed;
        scheduler = std::make_unique<test::FakeScheduler>(clock);
        c.scheduler = scheduler.get();
        c.start();
        c.boot();
        auto ended = [&] {
            return std::count_if(c.updates.cbegin(), c.updates.cend(), [](const TransferUpdate &u) {
                return u.kind == TransferUpdate::Kind::status &&
                       (u.status == TransferStatus::waitingToRetry || u.status == TransferStatus::failed);
            });
        };
        auto waiting = [&] {
            return c.lastStatus(QStringLiteral("n")) == TransferStatus::failed ||
                   (c.lastStatus(QStringLiteral("n")) == TransferStatus::waitingToRetry && scheduler->pendingCount() > 0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended() > 0 && waiting(), test::kRealWaitMs);
        QVERIFY(printed.contains(QStringLiteral("cannot move the finished file of n into place: the disk or folder is read-only")));
        QVERIFY(c.lastStatus(QStringLiteral("n")) != TransferStatus::complete);
        QVERIFY(!QFile::exists(c.finalPath(QStringLiteral("n.mp3"))));
        // Nothing of the body is lost: it waits whole for a folder that takes it.
        QCOMPARE(readFile(c.partPath(QStringLiteral("n.mp3"))), data);
        QVERIFY(!printed.contains(QStringLiteral("Unknown error")));
    }

    // A disk that fills up midway fails the attempt; the retry, once there is
    // room again, ends with the whole file.
    void fullDiskIsAFailedAttempt() {
        const QByteArray data = randomBytes(3 * 1024 * 1024, 31);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int) { return wholeFile(data); });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        // Files of this process may not grow past 1 MiB for now: a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1024 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString url = server.baseUrl().toString() + QStringLiteral("/full.mp3");
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("full"), url, QStringLiteral("full.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("full")), std::optional(TransferStatus::waitingToRetry), test::kRealWaitMs);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(QFileInfo(c.partPath(QStringLiteral("full.mp3"))).size() <= 1024 * 1024);
        QVERIFY(!QFile::exists(c.finalPath(QStringLiteral("full.mp3"))));
        QVERIFY(scheduler.advanceToNext());
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("full")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(c.finalPath(QStringLiteral("full.mp3"))), data);
        QCOMPARE(server.count(), 2);
    }

    // The disk fills up under a transfer and its database alike, so not even
    // the wait for the retry can be written down: the task moves on all the
    // same. Once there is room it finishes; a disk that stays full ends it
    // failed, saying so.
    void fullDiskNeverStrandsATask_data() {
        QTest::addColumn<bool>("spaceReturns");
        QTest::newRow("space returns") << true;
        QTest::newRow("disk stays full") << false;
    }
    void fullDiskNeverStrandsATask() {
        QFETCH(bool, spaceReturns);
        const QByteArray data = randomBytes(3 * 1024 * 1024, 33);
        std::atomic<bool> full = false;
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int index) {
            if (index == 0) full = true; // filled up by someone else while the answer comes
            return wholeFile(data);
        });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler,
                    .diskFull = [&] { return full.load(); }};
        c.start();
        c.boot();
        const QString url = server.baseUrl().toString() + QStringLiteral("/full.mp3");
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("full"), url, QStringLiteral("full.mp3")))));
        for (int round = 0; round < 10; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(QStringLiteral("full")) == TransferStatus::failed ||
                                         (c.lastStatus(QStringLiteral("full")) == TransferStatus::waitingToRetry &&
                                          scheduler.pendingCount() > 0),
                                     test::kRealWaitMs);
            if (c.lastStatus(QStringLiteral("full")) != TransferStatus::waitingToRetry) break;
            if (spaceReturns) full = false;
            QVERIFY(scheduler.advanceToNext());
            if (spaceReturns) break;
        }
        if (spaceReturns) {
            QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("full")), std::optional(TransferStatus::complete), test::kRealWaitMs);
            QCOMPARE(readFile(c.finalPath(QStringLiteral("full.mp3"))), data);
            QCOMPARE(server.count(), 2);
            QCOMPARE(c.record(QStringLiteral("full"))->status, TransferStatus::complete);
            return;
        }
        QCOMPARE(server.count(), 4); // the first try and three retries
        QVERIFY(c.lastUpdate(QStringLiteral("full"))->diskFull);
        QCOMPARE(c.record(QStringLiteral("full"))->status, TransferStatus::failed);
        // What could not be written while the disk was full is written once
        // there is room, at the latest as the component stops.
        full = false;
        c.start();
        QCOMPARE(c.record(QStringLiteral("full"))->status, TransferStatus::failed);
    }

    // Through the store: a disk that stays full through the transfer's own
    // retries leaves the item failed with a reason the person can act on, and
    // its timed retry, once there is room, finishes it.
    void fullDiskFailsTheItemUntilThereIsRoom() {
        const QByteArray data = randomBytes(1024 * 1024, 34);
        std::atomic<bool> full = false;
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int index) {
            if (index == 0) full = true;
            return wholeFile(data);
        });
        QTemporaryDir state;
        StoreRun run(state.path(), [&] { return full.load(); });
        const QString url = server.baseUrl().toString() + QStringLiteral("/room.mp3");
        test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("r1"), QStringLiteral("Room")), false, {}, url));
        QTRY_COMPARE_WITH_TIMEOUT(run.status(QStringLiteral("r1")), std::optional(DownloadItemStatus::failed), test::kRealWaitMs);
        const DownloadItemPtr failed = run.store.item(QStringLiteral("r1"));
        QCOMPARE(failed->error, std::optional(diskFullError()));
        QCOMPARE(failed->retryCount, 1);
        QVERIFY(failed->nextRetryAt);
        full = false;
        run.scheduler.advance(30s);
        QTRY_VERIFY_WITH_TIMEOUT(run.store.item(QStringLiteral("r1"))->filePath &&
                                     run.store.item(QStringLiteral("r1"))->filePath->contains(QLatin1String("/Music/")),
                                 test::kRealWaitMs);
        QCOMPARE(run.status(QStringLiteral("r1")), std::optional(DownloadItemStatus::done));
        QCOMPARE(readFile(*run.store.item(QStringLiteral("r1"))->filePath), data);
    }

    // The same on a real file system that fills up: a small tmpfs of its own,
    // where the test may mount one.
    void fullFileSystemNeverStrandsATask() {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("no private mount namespace here");
        QTemporaryDir volume;
        const QByteArray where = QFile::encodeName(volume.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=4m,mode=0700") != 0) QSKIP("cannot mount a tmpfs here");
        const auto unmount = qScopeGuard([&] { ::umount2(where.constData(), MNT_DETACH); });
        const QByteArray data = randomBytes(3 * 1024 * 1024, 35);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int) { return wholeFile(data); });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        Component c{.base = volume.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        // Nearly full: room for a third of the file.
        struct statvfs fs {};
        QCOMPARE(::statvfs(where.constData(), &fs), 0);
        const qint64 room = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        const QString filler = volume.filePath(QStringLiteral("filler"));
        writeFile(filler, QByteArray(room - 1024 * 1024, 'x'));
        const QString url = server.baseUrl().toString() + QStringLiteral("/fs.mp3");
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("fs"), url, QStringLiteral("fs.mp3")))));
        QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(QStringLiteral("fs")) == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0,
                                 test::kRealWaitMs);
        QVERIFY(c.lastUpdate(QStringLiteral("fs"))->diskFull);
        QVERIFY(QFile::remove(filler));
        QVERIFY(scheduler.advanceToNext());
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("fs")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(c.finalPath(QStringLiteral("fs.mp3"))), data);
        QCOMPARE(c.record(QStringLiteral("fs"))->status, TransferStatus::complete);
        c.service.reset();
    }

    // A task database that is no database any more (a disk fault, a partial
    // copy of a profile) is set aside and a fresh one started: downloading
    // goes on, and the files finished before stay where they were, whole.
    void damagedDatabaseIsSetAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("cut to half") << "cut";
    }
    void damagedDatabaseIsSetAside() {
        QFETCH(QString, damage);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray before = randomBytes(40'000, 36);
        const QByteArray after = randomBytes(30'000, 37);
        const QString urlBefore = origin.add(QStringLiteral("before.mp3"), before);
        const QString urlAfter = origin.add(QStringLiteral("after.mp3"), after);
        QTemporaryDir state;
        auto filed = [](StoreRun &run, const QString &id) {
            const DownloadItemPtr item = run.store.item(id);
            return item && item->status == DownloadItemStatus::done && item->filePath &&
                   item->filePath->contains(QLatin1String("/Music/"));
        };
        QString finishedBefore;
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("b1"), QStringLiteral("Before")), false, {}, urlBefore));
            QTRY_VERIFY_WITH_TIMEOUT(filed(run, QStringLiteral("b1")), test::kRealWaitMs);
            finishedBefore = *run.store.item(QStringLiteral("b1"))->filePath;
        }
        const QString docs = state.filePath(QStringLiteral("docs"));
        const QString db = docs + QStringLiteral("/vel_transfers.sqlite");
        const qint64 size = QFileInfo(db).size();
        QVERIFY(size > 0);
        if (damage == QLatin1String("random")) writeFile(db, randomBytes(size, 38));
        else QVERIFY(QFile::resize(db, size / 2));
        const QByteArray damaged = readFile(db);
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("a1"), QStringLiteral("After")), false, {}, urlAfter));
            QTRY_VERIFY_WITH_TIMEOUT(filed(run, QStringLiteral("a1")), test::kRealWaitMs);
            QCOMPARE(readFile(*run.store.item(QStringLiteral("a1"))->filePath), after);
        }
        QCOMPARE(readFile(finishedBefore), before);
        QStringList aside = QDir(docs).entryList({QStringLiteral("vel_transfers.sqlite.broken-*")}, QDir::Files);
        aside.removeIf([](const QString &name) { return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")); });
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(docs + QLatin1Char('/') + aside.first()), damaged);
        // The fresh database is kept like the first one.
        StoreRun run(state.path());
        QVERIFY(filed(run, QStringLiteral("a1")));
    }

    // Two tasks that bring one file name never share a file, whatever holds
    // the name first: a task of an earlier run, a finished file, a stray file.
    void namesAreNeverShared_data() {
        QTest::addColumn<QString>("first");
        QTest::newRow("unfinished before a restart") << "unfinished";
        QTest::newRow("finished") << "finished";
        QTest::newRow("stray file") << "stray";
    }
    void namesAreNeverShared() {
        QFETCH(QString, first);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray a = randomBytes(200'000, 24);
        const QByteArray b = randomBytes(180'000, 25);
        const QString urlA = origin.add(QStringLiteral("a.mp3"), a);
        const QString urlB = origin.add(QStringLiteral("b.mp3"), b);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs"))};
        c.start();
        c.boot();
        const QString name = QStringLiteral("song_1.mp3");
        if (first == QLatin1String("stray")) {
            QDir().mkpath(c.base + QStringLiteral("/vel_downloads"));
            writeFile(c.finalPath(name), "someone else's");
        } else {
            if (first == QLatin1String("unfinished")) origin.fault(QStringLiteral("a.mp3"), "stall", 80'000);
            QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("song:1"), urlA, name))));
            if (first == QLatin1String("unfinished")) {
                QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(c.partPath(name)).size(), 80'000, test::kRealWaitMs);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("song:1")), std::optional(TransferStatus::complete), test::kRealWaitMs);
            }
        }
        c.start();
        c.boot();
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("song/1"), urlB, name))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("song/1")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        const auto recordB = c.record(QStringLiteral("song/1"));
        QVERIFY(recordB->filePath);
        QVERIFY(*recordB->filePath != c.finalPath(name));
        QVERIFY(recordB->task.filename.endsWith(QLatin1String(".mp3")));
        QCOMPARE(readFile(*recordB->filePath), b);
        if (first == QLatin1String("stray")) {
            QCOMPARE(readFile(c.finalPath(name)), QByteArray("someone else's"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.record(QStringLiteral("song:1"))->status, TransferStatus::complete, test::kRealWaitMs);
        QCOMPARE(c.record(QStringLiteral("song:1"))->filePath, std::optional(c.finalPath(name)));
        QCOMPARE(readFile(c.finalPath(name)), a);
    }

    // Item A stops midway, the app starts again, and item B, whose id cleans
    // to the same name, starts while A is unfinished; both come with a
    // subtitle. The server sends no digest, so only the names keep the bytes
    // apart: every file ends up holding its own.
    void restartThenSecondItem() {
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray a = randomBytes(400'000, 26);
        const QByteArray b = randomBytes(350'000, 27);
        const QByteArray subA = "WEBVTT\n\nA\n";
        const QByteArray subB = "WEBVTT\n\nB\n";
        const QString urlA = origin.add(QStringLiteral("a.mp3"), a);
        const QString urlB = origin.add(QStringLiteral("b.mp3"), b);
        const QList<SubtitleTrack> tracksA{{origin.add(QStringLiteral("a.vtt"), subA), QStringLiteral("vtt"), QStringLiteral("en")}};
        const QList<SubtitleTrack> tracksB{{origin.add(QStringLiteral("b.vtt"), subB), QStringLiteral("vtt"), QStringLiteral("en")}};
        for (const QString &file : {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}) origin.headers(file, "strong", true, false);
        origin.fault(QStringLiteral("a.mp3"), "stall", 163'840);
        origin.fault(QStringLiteral("b.mp3"), "stall", 100'000);
        QTemporaryDir state;
        const QString parts = state.filePath(QStringLiteral("docs/vel_downloads.parts"));
        auto partHolds = [&](qint64 size) {
            const QFileInfoList files = QDir(parts).entryInfoList(QDir::Files);
            return std::any_of(files.begin(), files.end(), [&](const QFileInfo &f) { return f.size() == size; });
        };
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("song:1"), QStringLiteral("A")), false, tracksA, urlA));
            QTRY_VERIFY_WITH_TIMEOUT(partHolds(163'840), test::kRealWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(run.store.item(QStringLiteral("song:1"))->subtitlePaths.size(), 1, test::kRealWaitMs);
            test::waitForOrThrow(run.store.pause(QStringLiteral("song:1")));
            QTRY_COMPARE_WITH_TIMEOUT(run.status(QStringLiteral("song:1")), std::optional(DownloadItemStatus::paused), test::kRealWaitMs);
        }
        StoreRun run(state.path());
        QCOMPARE(run.status(QStringLiteral("song:1")), std::optional(DownloadItemStatus::paused));
        test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("song/1"), QStringLiteral("B")), false, tracksB, urlB));
        QTRY_VERIFY_WITH_TIMEOUT(partHolds(100'000), test::kRealWaitMs);
        test::waitForOrThrow(run.store.resume(QStringLiteral("song:1")));
        auto filed = [&](const QString &id) {
            const DownloadItemPtr item = run.store.item(id);
            return item && item->filePath && item->filePath->contains(QLatin1String("/Music/"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(filed(QStringLiteral("song:1")), test::kRealWaitMs);
        test::waitForOrThrow(run.store.pause(QStringLiteral("song/1")));
        QTRY_COMPARE_WITH_TIMEOUT(run.status(QStringLiteral("song/1")), std::optional(DownloadItemStatus::paused), test::kRealWaitMs);
        test::waitForOrThrow(run.store.resume(QStringLiteral("song/1")));
        QTRY_VERIFY_WITH_TIMEOUT(filed(QStringLiteral("song/1")), test::kRealWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(run.store.item(QStringLiteral("song/1"))->subtitlePaths.size(), 1, test::kRealWaitMs);
        const DownloadItemPtr itemA = run.store.item(QStringLiteral("song:1"));
        const DownloadItemPtr itemB = run.store.item(QStringLiteral("song/1"));
        QCOMPARE(itemA->status, DownloadItemStatus::done);
        QCOMPARE(itemB->status, DownloadItemStatus::done);
        QCOMPARE(readFile(*itemA->filePath), a);
        QCOMPARE(readFile(*itemB->filePath), b);
        QCOMPARE(readFile(itemA->subtitlePaths.first().second), subA);
        QCOMPARE(readFile(itemB->subtitlePaths.first().second), subB);
    }

    // An id longer than a file name may be still downloads, under a name
    // that keeps its extension.
    void longIdDownloads() {
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(50'000, 28);
        const QString url = origin.add(QStringLiteral("long.mp3"), data);
        QTemporaryDir state;
        StoreRun run(state.path());
        const QString id = QStringLiteral("track-") + QString(300, QLatin1Char('x'));
        test::waitForOrThrow(run.store.enqueue(song(id, QStringLiteral("Long")), false, {}, url));
        QTRY_VERIFY_WITH_TIMEOUT(run.store.item(id)->filePath && run.store.item(id)->filePath->contains(QLatin1String("/Music/")), test::kRealWaitMs);
        const QFileInfo file(*run.store.item(id)->filePath);
        QCOMPARE(run.store.item(id)->status, DownloadItemStatus::done);
        QVERIFY(file.fileName().size() <= kMaxDownloadFilenameLength);
        QCOMPARE(file.suffix(), QStringLiteral("mp3"));
        QCOMPARE(readFile(file.filePath()), data);
    }

    // Without a digest from the server, an item's own checksum still catches
    // a flipped byte: the item fails the check with a clear error, and one
    // download from a fresh source follows.
    void flippedByteFailsTheChecksum_data() {
        QTest::addColumn<int>("flips");
        QTest::addColumn<DownloadItemStatus>("final");
        QTest::newRow("once") << 1 << DownloadItemStatus::done;
        QTest::newRow("twice") << 2 << DownloadItemStatus::integrityFailed;
    }
    void flippedByteFailsTheChecksum() {
        QFETCH(int, flips);
        QFETCH(DownloadItemStatus, final);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(120'000, 29);
        const QString url = origin.add(QStringLiteral("f.mp3"), data);
        origin.headers(QStringLiteral("f.mp3"), "strong", true, false);
        origin.fault(QStringLiteral("f.mp3"), "flip", 70'000, flips);
        QTemporaryDir state;
        StoreRun run(state.path());
        DownloadItem item = song(QStringLiteral("f1"), QStringLiteral("Flipped"));
        item.expectedBytes = data.size();
        item.checksum = sha256Hex(data);
        test::waitForOrThrow(run.store.enqueue(item, false, {}, url));
        QTRY_VERIFY_WITH_TIMEOUT(run.sawStatus(QStringLiteral("f1"), DownloadItemStatus::integrityFailed), test::kRealWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(origin.requests().size(), 2, test::kRealWaitMs);
        if (final == DownloadItemStatus::done) {
            QTRY_VERIFY_WITH_TIMEOUT(run.store.item(QStringLiteral("f1"))->filePath &&
                                         run.store.item(QStringLiteral("f1"))->filePath->contains(QLatin1String("/Music/")), test::kRealWaitMs);
            QCOMPARE(run.store.item(QStringLiteral("f1"))->status, DownloadItemStatus::done);
            QCOMPARE(readFile(*run.store.item(QStringLiteral("f1"))->filePath), data);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(run.entries(QStringLiteral("f1"), DownloadItemStatus::integrityFailed), 2, test::kRealWaitMs);
        const DownloadItemPtr failed = run.store.item(QStringLiteral("f1"));
        QCOMPARE(failed->status, DownloadItemStatus::integrityFailed);
        QCOMPARE(failed->error, QStringLiteral("integrity check failed: checksum mismatch"));
        QCOMPARE(failed->measuredBytes, std::optional<std::int64_t>(data.size()));
        QCOMPARE(origin.requests().size(), 2);
    }

    // A task database this version cannot use as its own (another shape, a
    // newer version's after a downgrade, a directory in its place) is set
    // aside whole, saying why, and downloading goes on in a fresh one.
    void unusableDatabaseIsSetAside_data() {
        QTest::addColumn<QStringList>("sql"); // empty: a directory in its place
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("left"); // the journal its program left beside it
        const QStringList wrongTable{QStringLiteral("CREATE TABLE tasks (id INTEGER PRIMARY KEY, payload TEXT)"),
                                     QStringLiteral("PRAGMA user_version = 2")};
        const QStringList newer{QStringLiteral("CREATE TABLE tasks (task_id TEXT PRIMARY KEY)"),
                                QStringLiteral("PRAGMA user_version = 99")};
        QTest::newRow("wrong table") << wrongTable << "another shape" << "";
        QTest::newRow("wrong table, a transaction under way") << wrongTable << "another shape" << "-journal";
        QTest::newRow("newer version") << newer << "newer version" << "";
        QTest::newRow("newer version, its log not yet merged") << newer << "newer version" << "-wal";
        QTest::newRow("view") << QStringList{QStringLiteral("CREATE TABLE t (task_id TEXT)"),
                                             QStringLiteral("CREATE VIEW tasks AS SELECT task_id FROM t")}
                              << "a view named tasks" << "";
        QTest::newRow("directory") << QStringList{} << "is not a file" << "";
    }
    void unusableDatabaseIsSetAside() {
        QFETCH(QStringList, sql);
        QFETCH(QString, why);
        QFETCH(QString, left);
        const QByteArray data = randomBytes(20'000, 40);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int) { return wholeFile(data); });
        PrintedLines printed; // outlives the component, which prints on its own thread
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs"))};
        QVERIFY(QDir().mkpath(c.base));
        const QString db = c.base + QStringLiteral("/vel_transfers.sqlite");
        if (sql.isEmpty()) {
            QVERIFY(QDir().mkpath(db));
            writeFile(db + QStringLiteral("/kept"), "kept");
        } else if (left.isEmpty()) {
            runSql(db, sql);
        } else {
            leaveJournalled(db, sql, left);
        }
        const QByteArray found = left.isEmpty() ? QByteArray() : readFile(db);
        const QByteArray foundJournal = left.isEmpty() ? QByteArray() : readFile(db + left);
        for (int run = 0; run < 2; ++run) {
            c.start();
            c.boot();
            const QString id = QStringLiteral("t%1").arg(run);
            QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(id, server.baseUrl().toString() + QStringLiteral("/t.mp3"), id + QStringLiteral(".mp3")))));
            QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(id), std::optional(TransferStatus::complete), test::kRealWaitMs);
        }
        QVERIFY(printed.contains(QStringLiteral("set aside as")));
        QVERIFY(printed.contains(why));
        // Set aside once, whole, and the fresh one kept.
        const QStringList aside = setAside(c.base);
        QCOMPARE(aside.size(), 1);
        if (sql.isEmpty()) QCOMPARE(readFile(c.base + QLatin1Char('/') + aside.first() + QStringLiteral("/kept")), QByteArray("kept"));
        // As it was found, its journal beside it not played into it.
        if (!left.isEmpty()) {
            QVERIFY(readFile(c.base + QLatin1Char('/') + aside.first()) == found);
            QVERIFY(readFile(c.base + QLatin1Char('/') + aside.first() + left) == foundJournal);
        }
        QCOMPARE(c.record(QStringLiteral("t0"))->status, TransferStatus::complete);
    }

    // The finished downloads a set-aside task database listed are listed
    // again and play: from what the old database still yields, else from
    // the files in the download folders.
    void finishedDownloadsOutliveASetAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("title"); // what the item is listed under afterwards
        QTest::newRow("damaged") << "damaged" << "s1";
        QTest::newRow("newer version") << "newer" << "Song One";
    }
    void finishedDownloadsOutliveASetAside() {
        QFETCH(QString, damage);
        QFETCH(QString, title);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray song1 = randomBytes(40'000, 41);
        const QByteArray sub = "WEBVTT\n\nOne\n";
        const QString url = origin.add(QStringLiteral("one.mp3"), song1);
        const QList<SubtitleTrack> tracks{{origin.add(QStringLiteral("one.vtt"), sub), QStringLiteral("vtt"), QStringLiteral("en")}};
        QTemporaryDir state;
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("Song One")), false, tracks, url));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(run.store.item(QStringLiteral("s1"))->subtitlePaths.size(), 1, test::kRealWaitMs);
        }
        const QString db = state.filePath(QStringLiteral("docs/vel_transfers.sqlite"));
        if (damage == QLatin1String("damaged")) writeFile(db, randomBytes(QFileInfo(db).size(), 42));
        else runSql(db, {QStringLiteral("PRAGMA user_version = 99")});
        StoreRun run(state.path());
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        const DownloadItemPtr item = run.store.item(QStringLiteral("s1"));
        QCOMPARE(item->title, title);
        QCOMPARE(item->kind, MediaKind::Song);
        QCOMPARE(readFile(*item->filePath), song1);
        QCOMPARE(item->subtitlePaths.size(), 1);
        QCOMPARE(readFile(item->subtitlePaths.first().second), sub);
        QCOMPARE(setAside(state.filePath(QStringLiteral("docs"))).size(), 1);
    }

    // A profile restored under another home keeps its finished downloads:
    // the recorded paths lead to the files where they lie now, also those
    // recorded as absolute paths by older versions.
    void movedProfileKeepsItsDownloads_data() {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("as recorded") << false;
        QTest::newRow("absolute paths of older versions") << true;
    }
    void movedProfileKeepsItsDownloads() {
        QFETCH(bool, absolute);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(30'000, 43);
        const QString url = origin.add(QStringLiteral("m.mp3"), data);
        QTemporaryDir home;
        const QString before = home.filePath(QStringLiteral("old-home"));
        const QString after = home.filePath(QStringLiteral("new-home"));
        QString file;
        {
            StoreRun run(before);
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("m1"), QStringLiteral("Moved")), false, {}, url));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("m1")), test::kRealWaitMs);
            file = QFileInfo(*run.store.item(QStringLiteral("m1"))->filePath).canonicalFilePath();
        }
        if (absolute) {
            runSql(before + QStringLiteral("/docs/vel_transfers.sqlite"),
                   {QStringLiteral("UPDATE tasks SET file_path = '%1' WHERE task_id = 'm1'").arg(file)});
        }
        QVERIFY(QDir().rename(before, after));
        StoreRun run(after);
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("m1")), test::kRealWaitMs);
        const QString now = *run.store.item(QStringLiteral("m1"))->filePath;
        QVERIFY2(now.startsWith(after), qPrintable(now));
        QCOMPARE(readFile(now), data);
        QCOMPARE(test::waitForOrThrow(run.component.fileSha256(QStringLiteral("m1"))), std::optional(sha256Hex(data)));
    }

    // A task folder replaced by a link after its file was recorded: neither
    // a move to the downloads folder nor a delete reaches the file of the
    // same name where the link points.
    void linkedTaskFolderHandsOverNoStrangerFile_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("move to the downloads folder") << false;
        QTest::newRow("delete") << true;
    }
    void linkedTaskFolderHandsOverNoStrangerFile() {
        QFETCH(bool, remove);
        const QByteArray data = randomBytes(20'000, 44);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &, int) { return wholeFile(data); });
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .downloads = state.filePath(QStringLiteral("Downloads"))};
        QVERIFY(QDir().mkpath(c.downloads));
        c.start();
        c.boot();
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("x"), server.baseUrl().toString() + QStringLiteral("/x.mp3"), QStringLiteral("x.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("x")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        const QString elsewhere = state.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        writeFile(elsewhere + QStringLiteral("/x.mp3"), "a stranger");
        QVERIFY(QDir().rename(c.base + QStringLiteral("/vel_downloads"), c.base + QStringLiteral("/gone")));
        QVERIFY(QFile::link(elsewhere, c.base + QStringLiteral("/vel_downloads")));
        if (remove) {
            test::waitForOrThrow(c.service->deleteRecord(QStringLiteral("x")));
            QVERIFY(!c.record(QStringLiteral("x")));
        } else {
            QCOMPARE(test::waitForOrThrow(c.service->moveToSharedStorage(QStringLiteral("x"), QStringLiteral("Music"))),
                     std::optional<QString>());
            QVERIFY(!QFile::exists(c.downloads + QStringLiteral("/Music/x.mp3")));
        }
        QCOMPARE(readFile(elsewhere + QStringLiteral("/x.mp3")), QByteArray("a stranger"));
    }

    // Folders removed under a running download are made again: the bytes
    // taken so far are kept and the download resumes from them.
    void vanishedFoldersAreMadeAgain_data() {
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("part folder") << QStringList{QStringLiteral("vel_downloads.parts")};
        QTest::newRow("task folder") << QStringList{QStringLiteral("vel_downloads")};
        QTest::newRow("both") << QStringList{QStringLiteral("vel_downloads.parts"), QStringLiteral("vel_downloads")};
    }
    void vanishedFoldersAreMadeAgain() {
        QFETCH(QStringList, removed);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(300'000, 45);
        const QString url = origin.add(QStringLiteral("g.mp3"), data);
        origin.fault(QStringLiteral("g.mp3"), "stall", 150'000);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("g"), url, QStringLiteral("g.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(c.partPath(QStringLiteral("g.mp3"))).size(), 150'000, test::kRealWaitMs);
        for (const QString &folder : removed) QVERIFY(QDir(c.base + QLatin1Char('/') + folder).removeRecursively());
        QVERIFY(test::waitForOrThrow(c.service->pause(QStringLiteral("g"))));
        QVERIFY(test::waitForOrThrow(c.service->resume(QStringLiteral("g"))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("g")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(c.finalPath(QStringLiteral("g.mp3"))), data);
        const QList<Json> log = origin.requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1]["range"].get<std::string>(), std::string("bytes=150000-"));
    }

    // Origins that send a byte now and then never trip the inactivity
    // timeout; below the floor rate for a whole window they give their slots
    // back, wait out their back-off, and the download behind them runs.
    void tricklingOriginsGiveTheirSlotsBack() {
        const QByteArray data = randomBytes(20'000, 46);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &request, int) {
            test::ScriptedReply r = wholeFile(data);
            if (request.target.startsWith("/slow")) {
                r.mode = test::ScriptedReply::Mode::Drip;
                r.dripIntervalMs = 100;
            }
            return r;
        });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot(); // three at a time
        const QString base = server.baseUrl().toString();
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("slow%1").arg(i);
            QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(id, base + QLatin1Char('/') + id + QStringLiteral(".mp3"), id + QStringLiteral(".mp3")))));
        }
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("fast"), base + QStringLiteral("/fast.mp3"), QStringLiteral("fast.mp3")))));
        // The three hold every slot, each with its stall window under way.
        QTRY_COMPARE_WITH_TIMEOUT(scheduler.pendingCount(), 3, test::kRealWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(QStringLiteral("slow2")) == TransferStatus::running, test::kRealWaitMs);
        QCOMPARE(c.lastStatus(QStringLiteral("fast")), std::optional(TransferStatus::queued));
        scheduler.advance(60s);
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("fast")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(c.finalPath(QStringLiteral("fast.mp3"))), data);
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("slow%1").arg(i);
            QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(id), std::optional(TransferStatus::waitingToRetry), test::kRealWaitMs);
        }
        // Their back-offs run on the clock (no stall window is left over),
        // and the first that ends tries again.
        QTRY_COMPARE_WITH_TIMEOUT(scheduler.pendingCount(), 3, test::kRealWaitMs);
        QVERIFY(scheduler.nextDueIn() >= std::optional(Millis(30'000)));
        const int before = server.count();
        QVERIFY(scheduler.advanceToNext());
        QTRY_COMPARE_WITH_TIMEOUT(server.count(), before + 1, test::kRealWaitMs);
    }

    // An origin that only trickles, though each attempt leaves a few bytes
    // more, stalls every window: what trickles in is no headway, and the
    // retries still run out.
    void tricklingOriginRunsOutOfRetries() {
        const QByteArray data = randomBytes(20'000, 47);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &request, int) {
            test::ScriptedReply r = wholeFile(data);
            if (request.hasHeader("Range")) {
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                r.status = 206;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(data.size() - 1) + '/' +
                                                       QByteArray::number(data.size())});
                r.body = data.mid(from);
            }
            r.mode = test::ScriptedReply::Mode::Drip;
            r.dripIntervalMs = 20;
            return r;
        });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        c.start();
        c.boot();
        const QString id = QStringLiteral("trickle");
        QVERIFY(test::waitForOrThrow(c.service->enqueue(
            c.task(id, server.baseUrl().toString() + QStringLiteral("/trickle.mp3"), QStringLiteral("trickle.mp3")))));
        const QString part = c.partPath(QStringLiteral("trickle.mp3"));
        int attempts = 0;
        while (attempts < 8) {
            ++attempts;
            const qint64 before = QFileInfo(part).size();
            QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(id) == TransferStatus::running && QFileInfo(part).size() > before,
                                     test::kRealWaitMs);
            scheduler.advance(60s); // a whole window with next to nothing
            QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(id) == TransferStatus::failed ||
                                         (c.lastStatus(id) == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0),
                                     test::kRealWaitMs);
            if (c.lastStatus(id) == TransferStatus::failed) break;
            QVERIFY(scheduler.advanceToNext());
        }
        QCOMPARE(c.lastStatus(id), std::optional(TransferStatus::failed));
        QCOMPARE(attempts, 4); // the first try and three retries
    }

    // A database of the first format opens: its records read as before, and
    // downloads go on in it.
    void olderDatabaseStaysReadable() {
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray data = randomBytes(20'000, 32);
        const QString url = origin.add(QStringLiteral("n.mp3"), data);
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs"))};
        QVERIFY(QDir().mkpath(c.base));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(c.base + QStringLiteral("/vel_transfers.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE tasks (task_id TEXT PRIMARY KEY, grp TEXT NOT NULL, url TEXT NOT NULL,"
                " filename TEXT NOT NULL, directory TEXT NOT NULL, meta TEXT NOT NULL, priority INTEGER NOT NULL,"
                " wifi INTEGER NOT NULL, retries INTEGER NOT NULL, status INTEGER NOT NULL, progress REAL NOT NULL,"
                " expected INTEGER NOT NULL, http_status INTEGER, created_us INTEGER NOT NULL, seq INTEGER NOT NULL,"
                " etag TEXT NOT NULL DEFAULT '', last_modified TEXT NOT NULL DEFAULT '',"
                " durable INTEGER NOT NULL DEFAULT 0, renaming INTEGER NOT NULL DEFAULT 0, file_path TEXT,"
                " moving_to TEXT NOT NULL DEFAULT '', unsignalled INTEGER NOT NULL DEFAULT 0)")));
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi, retries, status,"
                " progress, expected, created_us, seq) VALUES ('old', 'vel_downloads', 'http://h.example/o.mp3',"
                " 'o.mp3', 'vel_downloads', '{}', 5, 0, 3, 5, 0.25, 4000, 1, 1)")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 1")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
        c.start();
        c.boot();
        const auto old = c.record(QStringLiteral("old"));
        QVERIFY(old);
        QCOMPARE(old->status, TransferStatus::canceled);
        QCOMPARE(old->expectedFileSize, 4000);
        QCOMPARE(old->progress, 0.25);
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("n"), url, QStringLiteral("n.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("n")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(c.record(QStringLiteral("n"))->sha256, sha256Hex(data));
        c.start();
        QCOMPARE(c.record(QStringLiteral("n"))->sha256, sha256Hex(data));
    }

    // A data folder that cannot be written (remounted read-only) still lists
    // its finished downloads and finds their files, however the last run
    // left the task database, and without it (lost, the marked files there);
    // nothing there changes, and nothing starts.
    void unwritableDataFolderListsItsDownloads_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("closed") << "closed";
        QTest::newRow("left open by a killed run") << "open";
        QTest::newRow("left open, its index gone") << "no index";
        QTest::newRow("its database lost") << "lost";
        QTest::newRow("its database damaged") << "damaged";
    }
    void unwritableDataFolderListsItsDownloads() {
        QFETCH(QString, left);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray one = randomBytes(30'000, 47);
        const QByteArray two = randomBytes(20'000, 48);
        const QString urlOne = origin.add(QStringLiteral("one.mp3"), one);
        const QString urlTwo = origin.add(QStringLiteral("two.mp3"), two);
        QTemporaryDir state;
        QTemporaryDir killed;
        QString profile = state.path();
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("One")), false, {}, urlOne));
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s2"), QStringLiteral("Two")), false, {}, urlTwo));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")) && filedInMusic(run, QStringLiteral("s2")),
                                     test::kRealWaitMs);
            if (left == QLatin1String("lost") || left == QLatin1String("damaged")) {
                // The database goes, or is damaged, once the run has closed it.
            } else if (left != QLatin1String("closed")) {
                copyTree(state.path(), killed.path());
                profile = killed.path();
                const QString db = profile + QStringLiteral("/docs/vel_transfers.sqlite");
                QVERIFY(QFileInfo(db + QStringLiteral("-wal")).size() > 0);
                if (left == QLatin1String("no index")) QVERIFY(QFile::remove(db + QStringLiteral("-shm")));
            }
        }
        const QString docs = profile + QStringLiteral("/docs");
        if (left == QLatin1String("lost")) {
            for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(docs + QStringLiteral("/vel_transfers.sqlite") + QLatin1String(suffix));
            QVERIFY(!QFileInfo::exists(docs + QStringLiteral("/vel_transfers.sqlite")));
        } else if (left == QLatin1String("damaged")) {
            writeFile(docs + QStringLiteral("/vel_transfers.sqlite"), randomBytes(16'384, 49));
        }
        const QStringList before = contentsOf(docs);
        test::UnwritableFolder unwritable;
        if (const QString why = unwritable.make(docs); !why.isEmpty()) QSKIP(qPrintable(why));
        PrintedLines printed;
        {
            StoreRun run(profile);
            for (const auto &[id, data] : {std::pair{QStringLiteral("s1"), one}, std::pair{QStringLiteral("s2"), two}}) {
                QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, id), test::kRealWaitMs);
                QVERIFY2(run.store.item(id)->filePath->startsWith(profile), qPrintable(*run.store.item(id)->filePath));
                QCOMPARE(readFile(*run.store.item(id)->filePath), data);
            }
            QVERIFY(!test::waitForOrThrow(run.component.enqueue(
                TransferTask{.taskId = QStringLiteral("s3"), .url = urlOne, .filename = QStringLiteral("s3.mp3"),
                             .directory = QStringLiteral("vel_downloads"), .group = QStringLiteral("vel_downloads")})));
        }
        QVERIFY(printed.contains(left == QLatin1String("lost")      ? QStringLiteral("no task database to read there")
                                 : left == QLatin1String("damaged") ? QStringLiteral("cannot be read")
                                                                    : QStringLiteral("open for reading only")));
        QVERIFY(!printed.contains(QStringLiteral("write failed")));
        QCOMPARE(contentsOf(docs), before);
    }

    // Downloads finished by a run killed at once, whose records were only in
    // the task database's journal, and the journal lost (a backup of the
    // database file alone): the next start lists them as finished, in the
    // storage used, and their pages show them downloaded, whether the folder
    // can be written or not, and wherever the files lay (filed into the
    // category folder or still in the task folder). Files of the person's
    // own in the category folders, named as downloads are, stay theirs.
    void finishedDownloadsOutliveTheirJournal_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("filed"); // moved into the category folder before the kill
        QTest::newRow("filed, writable") << false << true;
        QTest::newRow("in the task folder, writable") << false << false;
        QTest::newRow("filed, read-only") << true << true;
        QTest::newRow("in the task folder, read-only") << true << false;
    }
    void finishedDownloadsOutliveTheirJournal() {
        QFETCH(bool, readOnly);
        QFETCH(bool, filed);
        Origin origin;
        QVERIFY(origin.start());
        const QList<std::pair<QString, QByteArray>> songs{{QStringLiteral("s1"), randomBytes(30'000, 63)},
                                                          {QStringLiteral("s2"), randomBytes(20'000, 64)},
                                                          {QStringLiteral("song:3"), randomBytes(25'000, 65)}};
        QStringList urls;
        for (int i = 0; i < songs.size(); ++i) urls.append(origin.add(QStringLiteral("f%1.mp3").arg(i), songs[i].second));
        QTemporaryDir state;
        // An earlier run that ended as it should: its download is in the
        // database file itself.
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(songs[0].first, QStringLiteral("One")), false, {}, urls[0]));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, songs[0].first), test::kRealWaitMs);
        }
        // The person's own files, named as downloads are.
        const QString holiday = state.filePath(QStringLiteral("Downloads/Music/holiday.mp3"));
        const QString clip = state.filePath(QStringLiteral("Downloads/Movies/s9.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(clip).absolutePath()));
        writeFile(holiday, "the person's own song");
        writeFile(clip, "the person's own film");
        // This run finishes two downloads and is killed at once.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{state.path()};
        if (!filed) arguments.append(QStringLiteral("--no-downloads-folder"));
        for (int i = 1; i < songs.size(); ++i) arguments.append(songs[i].first + QLatin1Char('=') + urls[i]);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_child"), arguments);
        QVERIFY(child.waitForStarted());
        const auto killChild = qScopeGuard([&] {
            if (child.state() == QProcess::NotRunning) return;
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        });
        QByteArray said;
        QVERIFY2(QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains("all finished\n") || child.state() == QProcess::NotRunning;
        }, test::kRealWaitMs), said.constData());
        QVERIFY2(said.contains("all finished\n"), said.constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The journal is lost; the database file alone knows only the first.
        const QString docs = state.filePath(QStringLiteral("docs"));
        const QString db = docs + QStringLiteral("/vel_transfers.sqlite");
        QVERIFY(QFileInfo(db + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFile::remove(db + QStringLiteral("-wal")));
        QFile::remove(db + QStringLiteral("-shm"));
        {
            const QString copy = state.filePath(QStringLiteral("alone.sqlite"));
            QVERIFY(QFile::copy(db, copy));
            QSqlDatabase alone = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alone"));
            alone.setDatabaseName(copy);
            QVERIFY(alone.open());
            QSqlQuery q(alone);
            QVERIFY(q.exec(QStringLiteral("SELECT task_id FROM tasks WHERE status = %1").arg(int(TransferStatus::complete))));
            QStringList known;
            while (q.next()) known.append(q.value(0).toString());
            QCOMPARE(known, QStringList{songs[0].first});
            alone.close();
            alone = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("alone"));
            QVERIFY(QFile::remove(copy));
        }
        const QStringList before = contentsOf(docs);
        test::UnwritableFolder unwritable;
        if (readOnly) {
            if (const QString why = unwritable.make(docs); !why.isEmpty()) QSKIP(qPrintable(why));
        }
        {
            StoreRun run(state.path());
            qint64 total = 0;
            for (const auto &[id, data] : songs) {
                QTRY_VERIFY2_WITH_TIMEOUT(run.status(id) == DownloadItemStatus::done && run.store.item(id)->filePath,
                                          qPrintable(id), test::kRealWaitMs);
                QCOMPARE(readFile(*run.store.item(id)->filePath), data);
                total += data.size();
            }
            // Nothing else is listed: no file of the person's own, nothing twice.
            QCOMPARE(run.store.items().size(), songs.size());
            DownloadsController downloads(DownloadsController::Deps{
                .store = &run.store,
                .wifiProbe = [] { return std::optional<bool>(true); },
                .offlineItems = [] { return QList<MediaItem>{}; },
                .watchProgress = [] { return QHash<QString, double>{}; },
                .texts = []() -> const AppLocalizations & {
                    static const AppLocalizationsEn english;
                    return english;
                },
                .exportFolder = [] { return QString(); }});
            QCOMPARE(downloads.totalBytes(), total);
            installDownloadStore(&run.store);
            const auto uninstall = qScopeGuard([] { installDownloadStore(nullptr); });
            TrackDetailScreenState page;
            for (const auto &[id, data] : songs) QCOMPARE(page.downloadStateOf(id), QStringLiteral("done"));
        }
        if (readOnly) QCOMPARE(contentsOf(docs), before);
        QCOMPARE(readFile(holiday), QByteArray("the person's own song"));
        QCOMPARE(readFile(clip), QByteArray("the person's own film"));
        // Listed again once, then kept like any record.
        StoreRun again(state.path());
        for (const auto &[id, data] : songs) QCOMPARE(again.status(id), std::optional(DownloadItemStatus::done));
        QCOMPARE(again.store.items().size(), songs.size());
    }

    // The person's files beside a download: a copy of it made with its
    // attributes, the same file name in another folder given the download's
    // mark, a file given a mark of an id no download has, a plain file in
    // the private task folder. Once the download is deleted in the app, or
    // its record was only in a lost journal, none of them is ever listed;
    // the download itself comes back, and Delete on its row removes it alone.
    void personsFilesAreNeverTakenForADownload_data() {
        QTest::addColumn<QString>("copyName");
        QTest::addColumn<bool>("journalLost"); // else deleted in the app
        QTest::addColumn<bool>("readOnly");    // the data folder, at the start after
        // A backup made with its attributes put back where the deleted
        // download lay, on the number the file system freed with it (ext4
        // gives it to the next file made in the folder).
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("linked"); // the person's name is a hard link, not a copy
        QTest::newRow("a copy, deleted") << "s1 (copy).mp3" << false << false << false << false;
        QTest::newRow("a copy named as a move names, deleted") << "s1 (1).mp3" << false << false << false << false;
        QTest::newRow("a backup put back, deleted") << "s1 (copy).mp3" << false << false << true << false;
        QTest::newRow("a link named as a move names, deleted") << "s1 (1).mp3" << false << false << false << true;
        QTest::newRow("a copy, journal lost") << "s1 (copy).mp3" << true << false << false << false;
        QTest::newRow("a copy named as a move names, journal lost") << "s1 (1).mp3" << true << false << false << false;
        QTest::newRow("a link named as a move names, journal lost") << "s1 (1).mp3" << true << false << false << true;
        QTest::newRow("a copy named as a move names, journal lost, read-only") << "s1 (1).mp3" << true << true << false << false;
    }
    void personsFilesAreNeverTakenForADownload() {
        QFETCH(QString, copyName);
        QFETCH(bool, journalLost);
        QFETCH(bool, readOnly);
        QFETCH(bool, restored);
        QFETCH(bool, linked);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray one = randomBytes(30'000, 81);
        const QByteArray two = randomBytes(20'000, 82);
        const QString urlOne = origin.add(QStringLiteral("one.mp3"), one);
        const QString urlTwo = origin.add(QStringLiteral("two.mp3"), two);
        QTemporaryDir state;
        const QString filed = state.filePath(QStringLiteral("Downloads/Music/s1.mp3"));
        const QString copy = state.filePath(QStringLiteral("Downloads/Music/") + copyName);
        const QString elsewhere = state.filePath(QStringLiteral("Downloads/Movies/s1.mp3"));
        const QString forged = state.filePath(QStringLiteral("Downloads/Music/holiday.mp3"));
        const QString notes = state.filePath(QStringLiteral("docs/vel_downloads/notes.txt"));
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("One")), false, {}, urlOne));
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s2"), QStringLiteral("Two")), false, {}, urlTwo));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")) && filedInMusic(run, QStringLiteral("s2")),
                                     test::kRealWaitMs);
            QCOMPARE(*run.store.item(QStringLiteral("s1"))->filePath, filed);
            if (linked) QCOMPARE(::link(QFile::encodeName(filed).constData(), QFile::encodeName(copy).constData()), 0);
            else QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), filed, copy}), 0);
            if (!transfer::finishedMark(copy)) QSKIP("this file system keeps no extended attributes");
            QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
            writeFile(elsewhere, "the person's own film");
            for (const char *attribute : {"user.velnoria.download", "user.velnoria.placed"}) {
                char value[4096];
                const ssize_t size = ::lgetxattr(QFile::encodeName(filed).constData(), attribute, value, sizeof value);
                if (size > 0) QCOMPARE(::lsetxattr(QFile::encodeName(elsewhere).constData(), attribute, value, size_t(size), 0), 0);
            }
            writeFile(forged, "the person's own song");
            const QByteArray mark = "5 nosuch";
            QCOMPARE(::lsetxattr(QFile::encodeName(forged).constData(), "user.velnoria.download", mark.constData(), size_t(mark.size()), 0), 0);
            writeFile(notes, "the person's notes");
            const QString backup = state.filePath(QStringLiteral("backup.mp3"));
            if (restored) QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), filed, backup}), 0);
            if (!journalLost) {
                test::waitForOrThrow(run.store.del(QStringLiteral("s1")));
                QVERIFY(!QFileInfo::exists(filed));
            }
            if (restored) {
                QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), backup, filed}), 0);
                struct stat after {};
                QCOMPARE(::stat(QFile::encodeName(filed).constData(), &after), 0);
                // The number the deleted file had, as the file system gives
                // it again: the placement's leading number.
                const QByteArray name = QFile::encodeName(filed);
                char value[4096];
                const ssize_t size = ::lgetxattr(name.constData(), "user.velnoria.placed", value, sizeof value);
                QVERIFY(size > 0);
                QByteArray placed(value, size);
                qsizetype digits = 0;
                while (digits < placed.size() && std::isdigit(static_cast<unsigned char>(placed[digits]))) ++digits;
                placed.replace(0, digits, QByteArray::number(qulonglong(after.st_ino)));
                QCOMPARE(::lsetxattr(name.constData(), "user.velnoria.placed", placed.constData(), size_t(placed.size()), 0), 0);
            }
        }
        // The record was only in the journal: the database file alone has none.
        if (journalLost)
            runSql(state.filePath(QStringLiteral("docs/vel_transfers.sqlite")), {QStringLiteral("DELETE FROM tasks WHERE task_id = 's1'")});
        test::UnwritableFolder unwritable;
        if (readOnly) {
            if (const QString why = unwritable.make(state.filePath(QStringLiteral("docs"))); !why.isEmpty()) QSKIP(qPrintable(why));
        }
        {
            StoreRun run(state.path());
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s2")), test::kRealWaitMs);
            QStringList listed;
            for (const DownloadItemPtr &item : run.store.items()) listed.append(item->id + QLatin1Char(' ') + item->filePath.value_or(QString()));
            listed.sort();
            QStringList expected{QStringLiteral("s2 ") + state.filePath(QStringLiteral("Downloads/Music/s2.mp3"))};
            if (journalLost) expected.prepend(QStringLiteral("s1 ") + filed);
            QCOMPARE(listed, expected);
            if (journalLost && !readOnly) {
                test::waitForOrThrow(run.store.del(QStringLiteral("s1")));
                QVERIFY(!QFileInfo::exists(filed));
            }
        }
        QCOMPARE(readFile(copy), one);
        QCOMPARE(readFile(elsewhere), QByteArray("the person's own film"));
        QCOMPARE(readFile(forged), QByteArray("the person's own song"));
        QCOMPARE(readFile(notes), QByteArray("the person's notes"));
        if (restored) QCOMPARE(readFile(filed), one);
        if (readOnly) return;
        // Nor at the start after.
        StoreRun again(state.path());
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(again, QStringLiteral("s2")), test::kRealWaitMs);
        QCOMPARE(again.store.items().size(), 1);
    }

    // A profile copied whole with its attributes (to a new disk, from a
    // backup) keeps its downloads: a start whose records name the files
    // marks them as the files they are now, so they are still found once
    // the journal is lost after.
    void copiedProfileKeepsItsDownloads() {
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray one = randomBytes(30'000, 85);
        const QString urlOne = origin.add(QStringLiteral("one.mp3"), one);
        QTemporaryDir state;
        QTemporaryDir moved;
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("One")), false, {}, urlOne));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        }
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), state.path() + QStringLiteral("/."), moved.path()}), 0);
        const QString filed = moved.filePath(QStringLiteral("Downloads/Music/s1.mp3"));
        if (!transfer::finishedMark(filed)) QSKIP("this file system keeps no extended attributes");
        {
            StoreRun run(moved.path());
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        }
        runSql(moved.filePath(QStringLiteral("docs/vel_transfers.sqlite")), {QStringLiteral("DELETE FROM tasks")});
        StoreRun run(moved.path());
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        QCOMPARE(*run.store.item(QStringLiteral("s1"))->filePath, filed);
        QCOMPARE(readFile(filed), one);
    }

    // A song whose file failed its size check twice (the first failure's
    // one retry met the same short file), in a run killed at once: however
    // the next starts find the task database (as left, or its journal lost),
    // the song is never listed as downloaded and its file is never moved
    // into the person's downloads folder beside the finished songs. Fetched
    // again whole, it is a download like any other.
    void failedFileIsNeverOfferedAsFinished_data() {
        QTest::addColumn<bool>("journalLost");
        QTest::addColumn<bool>("readOnly"); // the data folder, at the first start after
        QTest::newRow("journal kept") << false << false;
        QTest::newRow("journal lost") << true << false;
        QTest::newRow("journal kept, read-only") << false << true;
        QTest::newRow("journal lost, read-only") << true << true;
    }
    void failedFileIsNeverOfferedAsFinished() {
        QFETCH(bool, journalLost);
        QFETCH(bool, readOnly);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray shortSong = randomBytes(28'000, 93);
        const QByteArray whole = randomBytes(30'000, 94);
        const QByteArray good = randomBytes(20'000, 95);
        const QString urlShort = origin.add(QStringLiteral("short.mp3"), shortSong);
        const QString urlWhole = origin.add(QStringLiteral("whole.mp3"), whole);
        const QString urlGood = origin.add(QStringLiteral("good.mp3"), good);
        QTemporaryDir state;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_child"),
                    {state.path(), QStringLiteral("s1@%1=%2").arg(whole.size()).arg(urlShort), QStringLiteral("s2=") + urlGood});
        QVERIFY(child.waitForStarted());
        const auto killChild = qScopeGuard([&] {
            if (child.state() == QProcess::NotRunning) return;
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        });
        QByteArray said;
        QVERIFY2(QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return (said.contains("failed check s1\n") && said.contains("finished s2\n")) ||
                   child.state() == QProcess::NotRunning;
        }, test::kRealWaitMs), said.constData());
        QVERIFY2(said.contains("failed check s1\n") && said.contains("finished s2\n"), said.constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        const QString docs = state.filePath(QStringLiteral("docs"));
        const QString db = docs + QStringLiteral("/vel_transfers.sqlite");
        if (journalLost) {
            QVERIFY(QFileInfo(db + QStringLiteral("-wal")).size() > 0);
            QVERIFY(QFile::remove(db + QStringLiteral("-wal")));
            QFile::remove(db + QStringLiteral("-shm"));
        }
        const QString music = state.filePath(QStringLiteral("Downloads/Music"));
        const QString taskFolder = docs + QStringLiteral("/vel_downloads");
        const QStringList goodOnly{QStringLiteral("s2.mp3")};
        for (int start = 0; start < 2; ++start) {
            test::UnwritableFolder unwritable;
            if (readOnly && start == 0) {
                if (const QString why = unwritable.make(docs); !why.isEmpty()) QSKIP(qPrintable(why));
            }
            StoreRun run(state.path());
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s2")), test::kRealWaitMs);
            const std::optional<DownloadItemStatus> status = run.status(QStringLiteral("s1"));
            QVERIFY2(status != DownloadItemStatus::done, "listed as downloaded");
            if (!journalLost) QCOMPARE(status, std::optional(DownloadItemStatus::integrityFailed));
            installDownloadStore(&run.store);
            const auto uninstall = qScopeGuard([] { installDownloadStore(nullptr); });
            TrackDetailScreenState page;
            QVERIFY(page.downloadStateOf(QStringLiteral("s1")) != QLatin1String("done"));
            // The start's move out of the task folder is asked for once the
            // backfill is over; a call to the component after it is answered
            // once the move is done.
            QTRY_VERIFY_WITH_TIMEOUT(!run.engine.backfillRunning(), test::kRealWaitMs);
            (void)test::waitForOrThrow(run.component.recordForId(QStringLiteral("s1")));
            QCOMPARE(QDir(music).entryList(QDir::Files), goodOnly);
        }
        QCOMPARE(readFile(taskFolder + QStringLiteral("/s1.mp3")), shortSong);
        if (readOnly) return;
        // Downloaded again, whole: in its place, and filed.
        {
            StoreRun run(state.path());
            DownloadItem item = song(QStringLiteral("s1"), QStringLiteral("One"));
            item.expectedBytes = whole.size();
            test::waitForOrThrow(run.store.enqueue(item, false, {}, urlWhole));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
            QCOMPARE(*run.store.item(QStringLiteral("s1"))->filePath, music + QStringLiteral("/s1.mp3"));
            QCOMPARE(readFile(music + QStringLiteral("/s1.mp3")), whole);
        }
        QVERIFY(QDir(taskFolder).entryList(QDir::Files).isEmpty());
        StoreRun again(state.path());
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(again, QStringLiteral("s1")), test::kRealWaitMs);
    }

    // A file found without a record is taken for a download only when its
    // placement proves it is the very file placed: its inode and its birth
    // time. A backup put back where a deleted download lay gets the freed
    // inode on a disk that keeps no birth time; a mark of before marks said
    // which file they were given to proves nothing, under the download's
    // name or a move's numbered one. None of them is listed, so Delete never
    // reaches them, and a download whose record went with a journal is not
    // taken either where nothing can prove it is the same file.
    void foundFileNeedsItsPlacement_data() {
        QTest::addColumn<QString>("disk");     // "loop": no birth times; "withheld": statx gives none; else as it is
        QTest::addColumn<bool>("oldMark");     // the mark has no placement
        QTest::addColumn<QString>("copyName"); // put there with `cp -a`, the download deleted; none: the journal lost
        QTest::newRow("backup put back, disk without birth times") << "loop" << false << "s1.mp3";
        QTest::newRow("backup put back, birth time withheld") << "withheld" << false << "s1.mp3";
        QTest::newRow("journal lost, disk without birth times") << "loop" << false << "";
        QTest::newRow("journal lost, birth time withheld") << "withheld" << false << "";
        QTest::newRow("old mark, backup put back") << "" << true << "s1.mp3";
        QTest::newRow("old mark, copy named as a move names") << "" << true << "s1 (1).mp3";
        QTest::newRow("old mark, journal lost") << "" << true << "";
    }
    void foundFileNeedsItsPlacement() {
        QFETCH(QString, disk);
        QFETCH(bool, oldMark);
        QFETCH(QString, copyName);
        DiskWithoutBirthTimes volume;
        if (disk == QLatin1String("loop")) {
            if (const QString why = volume.make(); !why.isEmpty())
                QSKIP(qPrintable(QStringLiteral("no disk without birth times here (%1); the rows with the birth time withheld "
                                                "test the same")
                                     .arg(why)));
        }
        g_withholdBirthTimes = disk == QLatin1String("withheld");
        const auto restore = qScopeGuard([] { g_withholdBirthTimes = false; });
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray one = randomBytes(30'000, 87);
        const QByteArray two = randomBytes(20'000, 88);
        const QString urlOne = origin.add(QStringLiteral("one.mp3"), one);
        const QString urlTwo = origin.add(QStringLiteral("two.mp3"), two);
        QTemporaryDir state(volume.where.isEmpty() ? QDir::tempPath() + QStringLiteral("/vel-XXXXXX")
                                                   : volume.path() + QStringLiteral("/vel-XXXXXX"));
        QVERIFY(state.isValid());
        const QString filed = state.filePath(QStringLiteral("Downloads/Music/s1.mp3"));
        const QString copy = copyName.isEmpty() ? filed : state.filePath(QStringLiteral("Downloads/Music/") + copyName);
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("One")), false, {}, urlOne));
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s2"), QStringLiteral("Two")), false, {}, urlTwo));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")) && filedInMusic(run, QStringLiteral("s2")),
                                     test::kRealWaitMs);
            QCOMPARE(*run.store.item(QStringLiteral("s1"))->filePath, filed);
            if (!transfer::finishedMark(filed)) QSKIP("this file system keeps no extended attributes");
            const QByteArray name = QFile::encodeName(filed);
            if (oldMark) QCOMPARE(::lremovexattr(name.constData(), "user.velnoria.placed"), 0);
            if (!copyName.isEmpty()) {
                const QString backup = state.filePath(QStringLiteral("backup.mp3"));
                QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), filed, backup}), 0);
                struct stat placed {};
                QCOMPARE(::stat(name.constData(), &placed), 0);
                test::waitForOrThrow(run.store.del(QStringLiteral("s1")));
                QVERIFY(!QFileInfo::exists(filed));
                QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), backup, copy}), 0);
                struct stat after {};
                QCOMPARE(::stat(QFile::encodeName(copy).constData(), &after), 0);
                // The number the deleted file had, as the file system gives
                // it again where it does (ext3 does): the placement holds.
                if (!oldMark && after.st_ino != placed.st_ino) {
                    char value[4096];
                    const ssize_t size = ::lgetxattr(QFile::encodeName(copy).constData(), "user.velnoria.placed", value, sizeof value);
                    QVERIFY(size > 0);
                    QByteArray held(value, size);
                    const qsizetype end = held.indexOf(' ');
                    const qsizetype colon = held.indexOf(':');
                    held.replace(0, colon >= 0 && colon < end ? colon : end, QByteArray::number(qulonglong(after.st_ino)));
                    QCOMPARE(::lsetxattr(QFile::encodeName(copy).constData(), "user.velnoria.placed", held.constData(),
                                         size_t(held.size()), 0),
                             0);
                }
            }
        }
        if (copyName.isEmpty())
            runSql(state.filePath(QStringLiteral("docs/vel_transfers.sqlite")), {QStringLiteral("DELETE FROM tasks WHERE task_id = 's1'")});
        for (int start = 0; start < 2; ++start) {
            StoreRun run(state.path());
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s2")), test::kRealWaitMs);
            QCOMPARE(run.store.items().size(), 1);
            QVERIFY(!run.store.item(QStringLiteral("s1")));
        }
        QCOMPARE(readFile(copy), one);
    }

    // A download killed mid-way whose record was only in the lost journal
    // leaves no partial file behind at the next start, and a new download
    // of the same item takes its own name again.
    void partialFilesNoRecordNamesAreRemoved() {
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray one = randomBytes(30'000, 91);
        const QByteArray two = randomBytes(600'000, 92);
        const QString urlOne = origin.add(QStringLiteral("one.mp3"), one);
        const QString slow = origin.add(QStringLiteral("slow.mp3"), two);
        const QString urlTwo = origin.add(QStringLiteral("two.mp3"), two);
        // Every answer of the slow file stops after a part of it, and stays open.
        origin.fault(QStringLiteral("slow.mp3"), "stall", 100'000, 1000);
        QTemporaryDir state;
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("One")), false, {}, urlOne));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        }
        const QString part = state.filePath(QStringLiteral("docs/vel_downloads.parts/s2.mp3.part"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_child"),
                    {state.path(), QStringLiteral("s2=") + slow});
        QVERIFY(child.waitForStarted());
        const auto killChild = qScopeGuard([&] {
            if (child.state() == QProcess::NotRunning) return;
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        });
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(part).size() > 0 || child.state() == QProcess::NotRunning; },
                                test::kRealWaitMs));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QVERIFY(QFileInfo(part).size() > 0);
        const QString db = state.filePath(QStringLiteral("docs/vel_transfers.sqlite"));
        QVERIFY(QFileInfo(db + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFile::remove(db + QStringLiteral("-wal")));
        QFile::remove(db + QStringLiteral("-shm"));
        PrintedLines printed;
        StoreRun run(state.path());
        QVERIFY(!QFileInfo::exists(part));
        QVERIFY(printed.contains(QStringLiteral("removed 1 partial files that no record named")));
        QVERIFY(!run.store.item(QStringLiteral("s2")));
        test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s2"), QStringLiteral("Two")), false, {}, urlTwo));
        QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s2")), test::kRealWaitMs);
        QCOMPARE(*run.store.item(QStringLiteral("s2"))->filePath, state.filePath(QStringLiteral("Downloads/Music/s2.mp3")));
        QCOMPARE(readFile(*run.store.item(QStringLiteral("s2"))->filePath), two);
        QVERIFY(QDir(state.filePath(QStringLiteral("docs/vel_downloads.parts"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A link or a folder in place of a journal of the task database is set
    // aside like a database that is no file: the finished downloads are
    // listed and downloading goes on, at this start and the next, and no
    // file a link points to changes.
    void journalThatIsNoFileIsSetAside_data() {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<bool>("link"); // else a folder
        QTest::newRow("link as the write-ahead log") << "-wal" << true;
        QTest::newRow("link as the index") << "-shm" << true;
        QTest::newRow("folder as the write-ahead log") << "-wal" << false;
        QTest::newRow("folder as the index") << "-shm" << false;
    }
    void journalThatIsNoFileIsSetAside() {
        QFETCH(QString, journal);
        QFETCH(bool, link);
        Origin origin;
        QVERIFY(origin.start());
        const QByteArray one = randomBytes(30'000, 49);
        const QByteArray two = randomBytes(20'000, 50);
        const QString urlOne = origin.add(QStringLiteral("one.mp3"), one);
        const QString urlTwo = origin.add(QStringLiteral("two.mp3"), two);
        QTemporaryDir state;
        {
            StoreRun run(state.path());
            test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s1"), QStringLiteral("One")), false, {}, urlOne));
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
        }
        const QString docs = state.filePath(QStringLiteral("docs"));
        const QString side = docs + QStringLiteral("/vel_transfers.sqlite") + journal;
        const QString stranger = state.filePath(QStringLiteral("stranger"));
        writeFile(stranger, "someone else's");
        QVERIFY(QFile::setPermissions(stranger, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
        QVERIFY(!QFileInfo::exists(side));
        if (link) QVERIFY(QFile::link(stranger, side));
        else QVERIFY(QDir().mkpath(side + QStringLiteral("/inside")));
        for (int start = 0; start < 2; ++start) {
            StoreRun run(state.path());
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s1")), test::kRealWaitMs);
            QCOMPARE(readFile(*run.store.item(QStringLiteral("s1"))->filePath), one);
            if (start == 0) {
                test::waitForOrThrow(run.store.enqueue(song(QStringLiteral("s2"), QStringLiteral("Two")), false, {}, urlTwo));
            }
            QTRY_VERIFY_WITH_TIMEOUT(filedInMusic(run, QStringLiteral("s2")), test::kRealWaitMs);
            QCOMPARE(readFile(*run.store.item(QStringLiteral("s2"))->filePath), two);
        }
        QCOMPARE(readFile(stranger), QByteArray("someone else's"));
        QCOMPARE(modeOf(stranger), 0644);
        const QFileInfoList aside = QDir(docs).entryInfoList({QStringLiteral("vel_transfers.sqlite") + journal + QStringLiteral(".broken-*")},
                                                             QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(aside.first().isSymLink(), link);
        if (!link) QVERIFY(QFileInfo::exists(aside.first().filePath() + QStringLiteral("/inside")));
        QVERIFY(setAside(docs).isEmpty()); // the database itself stayed
    }

    // The data folder (or the task database alone) removed while a download
    // waits for its retry: the download finishes, and the task database is
    // made again with every record the running process held, so the next
    // start lists the finished downloads.
    void vanishedDatabaseIsMadeAgain_data() {
        QTest::addColumn<bool>("wholeFolder");
        QTest::newRow("data folder") << true;
        QTest::newRow("database files") << false;
    }
    void vanishedDatabaseIsMadeAgain() {
        QFETCH(bool, wholeFolder);
        const QByteArray early = randomBytes(15'000, 51);
        const QByteArray data = randomBytes(60'000, 52);
        int lateTries = 0;
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &request, int) {
            if (request.target.startsWith("/early")) return wholeFile(early);
            test::ScriptedReply r = wholeFile(data);
            if (++lateTries == 1) { // the first try is cut short
                r.sendBytes = data.size() / 2;
                r.closeAfter = true;
            }
            return r;
        });
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        PrintedLines printed;
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs")), .scheduler = &scheduler};
        const QString db = c.base + QStringLiteral("/vel_transfers.sqlite");
        c.start();
        c.boot();
        const QString base = server.baseUrl().toString();
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("early"), base + QStringLiteral("/early.mp3"), QStringLiteral("early.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("early")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("late"), base + QStringLiteral("/late.mp3"), QStringLiteral("late.mp3")))));
        QTRY_VERIFY_WITH_TIMEOUT(c.lastStatus(QStringLiteral("late")) == TransferStatus::waitingToRetry && scheduler.pendingCount() > 0,
                                 test::kRealWaitMs);
        if (wholeFolder) {
            QVERIFY(QDir(c.base).removeRecursively());
        } else {
            for (const char *suffix : {"", "-wal", "-shm"}) QVERIFY(QFile::remove(db + QLatin1String(suffix)));
        }
        QVERIFY(scheduler.advanceToNext());
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("late")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(c.finalPath(QStringLiteral("late.mp3"))), data);
        c.start();
        c.boot();
        const auto late = c.record(QStringLiteral("late"));
        QVERIFY(late);
        QCOMPARE(late->status, TransferStatus::complete);
        QCOMPARE(late->filePath, std::optional(c.finalPath(QStringLiteral("late.mp3"))));
        const auto earlier = c.record(QStringLiteral("early"));
        QVERIFY(earlier);
        QCOMPARE(earlier->status, TransferStatus::complete);
        QVERIFY(earlier->filePath);
        QCOMPARE(QFileInfo::exists(*earlier->filePath), !wholeFolder); // its file went with the folder
        QVERIFY(printed.contains(QStringLiteral("made again")));
        QCOMPARE(modeOf(c.base), 0700);
        QCOMPARE(modeOf(db), 0600);
        // And goes on as any database: a new download is recorded in it.
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("after"), base + QStringLiteral("/early.mp3"), QStringLiteral("after.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("after")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        c.start();
        QCOMPARE(c.record(QStringLiteral("after"))->status, TransferStatus::complete);
    }

    // The service goes away for a while under a film that has 1,760,000 of
    // its 4,000,000 bytes. The transfer's own tries fail, and so does the
    // store's first timed retry; once the service is back, the next retry
    // (at once when the network is seen to come back, else on the back-off
    // clock) goes on from the kept bytes, also under an address signed anew
    // after a restart. Only a file that changed meanwhile starts over, even
    // where the server lies and answers the range from the new file.
    void outageKeepsThePartialFileAndTheRetries_data() {
        QTest::addColumn<bool>("restart");   // paused, app restarted, resumed inside the outage
        QTest::addColumn<bool>("signalled"); // the network is seen to come back
        QTest::addColumn<bool>("changed");   // the file changed meanwhile (server lies on ranges)
        QTest::newRow("same address, next back-off") << false << false << false;
        QTest::newRow("same address, back online") << false << true << false;
        QTest::newRow("fresh address after a restart, next back-off") << true << false << false;
        QTest::newRow("fresh address after a restart, back online") << true << true << false;
        QTest::newRow("changed file, lying server") << false << false << true;
    }
    void outageKeepsThePartialFileAndTheRetries() {
        QFETCH(bool, restart);
        QFETCH(bool, signalled);
        QFETCH(bool, changed);
        const qint64 cut = 1'760'000;
        const QByteArray film = randomBytes(4'000'000, 50);
        const QByteArray recut = randomBytes(4'000'000, 51);
        bool replaced = false;
        int signature = 0;
        test::HttpFixture server;
        QVERIFY(server.start());
        const QString base = server.baseUrl().toString();
        server.setHandler([&](const test::RecordedRequest &request, int) {
            if (request.target.startsWith("/manifest/")) {
                const QByteArray url = (base + QStringLiteral("/film.mp4?sig=%1").arg(++signature)).toUtf8();
                return test::ScriptedReply::json(200, "{\"url\":\"" + url + "\"}");
            }
            const QByteArray &data = replaced ? recut : film;
            const QByteArray tag = replaced ? "\"v2\"" : "\"v1\"";
            test::ScriptedReply r;
            r.headers = {{"Content-Type", "video/mp4"}, {"ETag", tag}};
            const bool ranged = request.hasHeader("Range");
            // An honest server answers a range only for the file the
            // If-Range names; a lying one whatever it holds now.
            if (ranged && (changed || request.header("If-Range") == tag)) {
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                r.status = 206;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(data.size() - 1) + '/' +
                                                       QByteArray::number(data.size())});
                r.body = data.mid(from);
                return r;
            }
            r.body = data;
            // The first answer stops at the cut and waits there.
            if (server.count() == 1) r.sendBytes = cut;
            return r;
        });
        test::FakeConnectivityPort port;
        ConnectivityStatus connectivity(port);
        connectivity.attach();
        ManifestSource source(server.baseUrl());
        QTemporaryDir state;
        const QString id = QStringLiteral("film");
        const QString part = state.filePath(QStringLiteral("docs/vel_downloads.parts/film.mp4.part"));
        auto run = std::make_unique<StoreRun>(state.path(), std::function<bool()>{}, [&] { return &source.provider; },
                                              &connectivity);
        DownloadItem item = song(id, QStringLiteral("Film"));
        item.kind = MediaKind::Movie;
        test::waitForOrThrow(run->store.enqueue(item, false, {}, base + QStringLiteral("/film.mp4?sig=0")));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(part).size(), cut, test::kRealWaitMs);
        if (restart) {
            test::waitForOrThrow(run->store.pause(id));
            QTRY_COMPARE_WITH_TIMEOUT(run->status(id), std::optional(DownloadItemStatus::paused), test::kRealWaitMs);
        }
        // The outage.
        server.stop();
        port.set(false);
        if (restart) {
            run.reset();
            run = std::make_unique<StoreRun>(state.path(), std::function<bool()>{}, [&] { return &source.provider; },
                                             &connectivity);
            QCOMPARE(run->status(id), std::optional(DownloadItemStatus::paused));
            test::waitForOrThrow(run->store.resume(id));
        }
        const int before = server.count();
        auto waiting = [&](int retries) {
            const DownloadItemPtr now = run->store.item(id);
            return now && now->status == DownloadItemStatus::failed && now->retryCount == retries && now->nextRetryAt &&
                   run->scheduler.pendingCount() == 1;
        };
        // The transfer's own tries are refused; the store waits out its first back-off.
        QTRY_VERIFY_WITH_TIMEOUT(waiting(1), test::kRealWaitMs);
        QCOMPARE(QFileInfo(part).size(), cut);
        // Its first retry is refused too (the address, or after a restart the
        // manifest, is out of reach), and the back-off goes on.
        QCOMPARE(run->scheduler.nextDueIn(), std::optional(Millis(30s)));
        run->scheduler.advance(30s);
        QTRY_VERIFY_WITH_TIMEOUT(waiting(2) || (restart && source.failures == 1 && run->status(id) == DownloadItemStatus::failed),
                                 test::kRealWaitMs);
        QVERIFY2(waiting(2), "a refused retry left the item failed with no retry to come");
        QCOMPARE(run->scheduler.nextDueIn(), std::optional(Millis(120s)));
        QCOMPARE(source.failures, restart ? 1 : 0);
        QCOMPARE(QFileInfo(part).size(), cut);
        // The service is back.
        replaced = changed;
        QVERIFY(server.start(server.port()));
        if (signalled) port.set(true);
        else run->scheduler.advance(120s);
        QTRY_COMPARE_WITH_TIMEOUT(run->status(id), std::optional(DownloadItemStatus::done), test::kRealWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(run->store.item(id)->filePath && run->store.item(id)->filePath->contains(QLatin1String("/Movies/")),
                                 test::kRealWaitMs);
        QCOMPARE(readFile(*run->store.item(id)->filePath), changed ? recut : film);
        QList<test::RecordedRequest> files;
        for (const auto &request : server.requests().mid(before)) {
            if (!request.target.startsWith("/manifest/")) files.append(request);
        }
        QVERIFY(!files.isEmpty());
        // The retry asks to go on from the kept bytes, under the tag they came with.
        QCOMPARE(files[0].header("Range"), QByteArray("bytes=1760000-"));
        QCOMPARE(files[0].header("If-Range"), QByteArray("\"v1\""));
        QCOMPARE(files[0].target, restart ? QByteArray("/film.mp4?sig=1") : QByteArray("/film.mp4?sig=0"));
        if (changed) {
            // The range of the new file is not spliced on: the file starts over.
            QCOMPARE(files.size(), 2);
            QVERIFY(!files[1].hasHeader("Range"));
        } else {
            QCOMPARE(files.size(), 1);
        }
    }

    // An origin that drops every connection 100,000 bytes after where it
    // starts still brings the whole file, since each attempt takes it
    // further; one that answers every resume with the same cut-short whole
    // file brings nothing new and uses up the transfer's retries. (The
    // network stack may send a request cut short once more on its own, so
    // requests are counted by what they ask for.)
    void dropsAfterProgressCostNoRetries_data() {
        QTest::addColumn<bool>("honoursRanges");
        QTest::newRow("drops 100,000 bytes after its start") << true;
        QTest::newRow("the same cut-short whole file") << false;
    }
    void dropsAfterProgressCostNoRetries() {
        QFETCH(bool, honoursRanges);
        const QByteArray data = randomBytes(1'000'000, 52);
        test::HttpFixture server;
        QVERIFY(server.start());
        server.setHandler([&](const test::RecordedRequest &request, int) {
            test::ScriptedReply r = wholeFile(data);
            if (honoursRanges && request.hasHeader("Range")) {
                const qint64 from = request.header("Range").mid(6).chopped(1).toLongLong();
                r.status = 206;
                r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(data.size() - 1) + '/' +
                                                       QByteArray::number(data.size())});
                r.body = data.mid(from);
            }
            r.sendBytes = std::min<qint64>(r.body.size(), honoursRanges ? 100'000 : 300'000);
            r.closeAfter = true;
            return r;
        });
        QTemporaryDir state;
        StoreRun run(state.path());
        const QString id = QStringLiteral("drop");
        test::waitForOrThrow(run.store.enqueue(song(id, QStringLiteral("Drop")), false, {},
                                               server.baseUrl().toString() + QStringLiteral("/drop.mp3")));
        QTRY_VERIFY_WITH_TIMEOUT(run.status(id) == DownloadItemStatus::failed || filedInMusic(run, id), test::kRealWaitMs);
        QSet<QByteArray> ranges;
        for (const auto &request : server.requests()) ranges.insert(request.header("Range"));
        if (honoursRanges) {
            QVERIFY(filedInMusic(run, id));
            QCOMPARE(readFile(*run.store.item(id)->filePath), data);
            QVERIFY(!run.sawStatus(id, DownloadItemStatus::failed));
            QSet<QByteArray> expected{QByteArray()};
            for (int at = 100'000; at < 1'000'000; at += 100'000) expected.insert("bytes=" + QByteArray::number(at) + '-');
            QCOMPARE(ranges, expected);
        } else {
            // The first try and the transfer's three retries, then the
            // store's timed retry waits.
            QCOMPARE(ranges, (QSet<QByteArray>{QByteArray(), "bytes=300000-"}));
            QVERIFY2(server.count() <= 2 * 4, qPrintable(QString::number(server.count())));
            QCOMPARE(run.store.item(id)->retryCount, 1);
            QVERIFY(run.store.item(id)->nextRetryAt);
        }
    }

    // The task database holds signed addresses: its folder and files are the
    // user's alone, and files an older version left open are closed at open.
    void databaseIsPrivate() {
        Origin origin;
        QVERIFY(origin.start());
        const QString url = origin.add(QStringLiteral("d.mp3"), randomBytes(10'000, 30));
        QTemporaryDir state;
        Component c{.base = state.filePath(QStringLiteral("docs"))};
        const QString db = c.base + QStringLiteral("/vel_transfers.sqlite");
        auto check = [&] {
            QCOMPARE(modeOf(c.base), 0700);
            for (const QString &path : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")}) {
                QVERIFY2(QFile::exists(path), qPrintable(path));
                QVERIFY2(modeOf(path) == 0600, qPrintable(path + QStringLiteral(" %1").arg(modeOf(path), 0, 8)));
            }
        };
        c.start();
        c.boot();
        QVERIFY(test::waitForOrThrow(c.service->enqueue(c.task(QStringLiteral("d"), url, QStringLiteral("d.mp3")))));
        QTRY_COMPARE_WITH_TIMEOUT(c.lastStatus(QStringLiteral("d")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        check();
        // As an older version left them.
        QVERIFY(QFile::setPermissions(c.base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        for (const QString &path : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")}) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
        }
        c.start();
        c.boot();
        check();
        QCOMPARE(c.record(QStringLiteral("d"))->status, TransferStatus::complete);
    }
};

VEL_TEST_MAIN_CORE(TstTransferHostile)
#include "tst_transfer_hostile.moc"
