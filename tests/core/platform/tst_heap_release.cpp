#include "core/platform/heap_release.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QFile>

#include <memory>
#include <vector>

using namespace vel;

namespace {

// Resident kB of this process.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestHeapRelease : public QObject {
    Q_OBJECT

private slots:
    // A page change, then a track change a moment later: one trim, once both
    // have settled, never at the moment of the change.
    void requestsSettleIntoOneTrim() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        int released = 0;
        {
            HeapTrimmer trimmer([&] { ++released; }, &scheduler);
            trimmer.request();
            scheduler.advance(HeapTrimmer::kSettle / 2);
            trimmer.request();
            scheduler.advance(HeapTrimmer::kSettle - Millis(1));
            QCOMPARE(released, 0);
            scheduler.advance(Millis(1));
            QCOMPARE(released, 1);
            QCOMPARE(trimmer.trims(), 1);
            scheduler.advance(HeapTrimmer::kSettle * 4);
            QCOMPARE(released, 1);
            trimmer.request();
        }
        // A trimmer that goes leaves nothing behind to run.
        scheduler.advance(HeapTrimmer::kSettle * 2);
        QCOMPARE(released, 1);
    }

    // Blocks freed between blocks still in use stay resident until the
    // trimmer hands their pages back.
    void freedBlocksBetweenLiveOnesLeaveTheProcess() {
#if !defined(__GLIBC__)
        QSKIP("the allocator's own trim is the C library's");
#endif
        constexpr int kBlocks = 4096;
        constexpr size_t kBlock = 16 * 1024; // below the allocator's mmap threshold: inside its heap
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(kBlocks);
        for (int i = 0; i < kBlocks; ++i) {
            blocks.emplace_back(new char[kBlock]);
            std::fill_n(blocks.back().get(), kBlock, char(i));
        }
        for (int i = 0; i < kBlocks; ++i) {
            if (i % 64 != 63) blocks[i].reset();
        }
        const qint64 held = residentKb();
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        HeapTrimmer trimmer({}, &scheduler);
        trimmer.request();
        scheduler.advance(HeapTrimmer::kSettle);
        const qint64 after = residentKb();
        // About 63 MB were freed between the kept blocks.
        QVERIFY2(held - after > 40 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(held).arg(after)));
    }
};

VEL_TEST_MAIN_CORE(TestHeapRelease)
#include "tst_heap_release.moc"
