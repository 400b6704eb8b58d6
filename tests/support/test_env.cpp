#include "support/test_env.h"

#include "core/utils/clock.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace vel::test {
namespace {
QTemporaryDir *root() {
    static QTemporaryDir *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velnoria-test-XXXXXX"));
    return dir;
}
void cleanup() {
    delete root();
}
} // namespace

void prepareEnvironment() {
    QTemporaryDir *dir = root();
    const QString base = dir->path();
    for (const char *sub : {"cache", "data", "config", "runtime"}) QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toUtf8());
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/runtime")).toUtf8());
    if (qEnvironmentVariableIsEmpty("VEL_TEST_NO_OFFSCREEN") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::atexit(cleanup);
}

QString tempRoot() {
    return root()->path();
}

void settlePostedWork() {
    // A few turns: a resumed coroutine may queue the next step of its caller.
    for (int turn = 0; turn < 16; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void settleScheduledWork() {
    QDeadlineTimer limit(kRealWaitMs);
    // Work resumed by a wait may start the next one (a retry after a pause).
    do {
        (void)waitUntil([] { return systemSchedulerPendingSingleShots() == 0; }, int(limit.remainingTime()));
        settlePostedWork();
    } while (systemSchedulerPendingSingleShots() > 0 && !limit.hasExpired());
    if (systemSchedulerPendingSingleShots() > 0)
        qWarning("%d real wait(s) still under way after %d ms; their work is left suspended",
                 systemSchedulerPendingSingleShots(), kRealWaitMs);
}

} // namespace vel::test

#if defined(__SANITIZE_ADDRESS__)
// In a sanitized test process no library is unloaded before the end. Mesa's
// software rasterizer unloads LLVM when a display closes, and LeakSanitizer
// can then name neither the library nor the function of the blocks LLVM
// keeps to the end (two of 56 bytes, allocated inside it): reported with no
// module, they could not be told from ours. Kept loaded, they are named and
// their entry in lsan.supp applies. Defined here, this takes the place of the
// C library's function for every library of the process.
extern "C" int dlclose(void *) {
    return 0;
}
#endif
