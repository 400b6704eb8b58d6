#pragma once
// The writer of a partial file during one attempt of a transfer.

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vel {

// Writes a body into its partial file, hashes it and, when asked, makes it
// durable, each on a thread of its own: the thread that takes the bytes from
// the network only hands them on, so it is back for the next ones at once.
// The callbacks run on the writer's threads.
class PartWriter {
public:
    struct Callbacks {
        // A sync made the file safe up to this length.
        std::function<void(std::int64_t length)> durable;
        // A write failed (a full disk) with this errno; later chunks are dropped.
        std::function<void(int error)> failed;
        // Tests: answers true while writes are to fail as on a full disk.
        std::function<bool()> diskFull;
    };
    // Writes at the file's current position through `fd` (owned), where the
    // file holds `start` bytes that `hash` already covers.
    PartWriter(std::shared_ptr<void> hash, int fd, std::int64_t start, Callbacks callbacks);
    ~PartWriter(); // drops what is queued and stops
    PartWriter(const PartWriter &) = delete;
    PartWriter &operator=(const PartWriter &) = delete;

    // With `sync`, the file is synced up to the end of `chunk` once it is
    // written (requests not yet served merge into the latest). Waits while
    // much is queued (a disk slower than the network).
    void add(QByteArray chunk, bool sync);
    // Waits until every chunk is written; the length of the file then.
    std::int64_t drain();
    // Waits like drain(); the SHA-256 of the whole file. Once.
    QByteArray finish();
    // The errno of the write that failed; 0 while none has.
    int failure();

private:
    struct Item {
        QByteArray chunk;
        bool sync = false;
    };
    void writeLoop();
    void hashLoop();
    void syncLoop();

    std::shared_ptr<void> m_hash;
    int m_fd;
    std::int64_t m_length;
    std::int64_t m_kicked;     // written back from here on is not yet asked for
    Callbacks m_callbacks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::condition_variable m_syncWake;
    std::deque<Item> m_queue;
    std::deque<QByteArray> m_hashQueue;
    qint64 m_queuedBytes = 0;     // not yet written
    qint64 m_hashQueuedBytes = 0; // not yet hashed
    bool m_busy = false;
    bool m_hashing = false;
    bool m_failed = false;
    int m_error = 0;
    std::int64_t m_syncWanted = -1;
    bool m_stop = false;
    std::thread m_writeThread;
    std::thread m_hashThread;
    std::thread m_syncThread;
};

} // namespace vel
