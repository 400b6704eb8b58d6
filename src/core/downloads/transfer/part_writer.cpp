/*
 * Passes each chunk of a body through two queues, one emptied into the file and one into the hash,
 * while a third thread syncs the file on request. One mutex guards the queues, byte counts and
 * flags; writing, hashing, syncing and the callbacks run with it released, so a slow disk does not
 * hold up the hash. Callers wait on m_drained, which the write and hash threads signal after each
 * chunk.
 */
#include "core/downloads/transfer/part_writer.h"

#include "core/downloads/transfer/transfer_files.h"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

namespace vel {

namespace {

// Taken from the network but not yet written or hashed; past it the worker
// waits, and so does the socket.
constexpr qint64 kMaxQueuedBytes = 32 * 1024 * 1024;
// The disk is asked to start writing back every this many bytes, so the
// sync at the end finds little left to do.
constexpr std::int64_t kWritebackBytes = 8 * 1024 * 1024;

} // namespace

// The threads start here, which works because they are declared last: members are built in
// declaration order, so the mutex, queues and flags already exist.
PartWriter::PartWriter(std::shared_ptr<void> hash, int fd, std::int64_t start, Callbacks callbacks)
    : m_hash(std::move(hash)), m_fd(fd), m_length(start), m_kicked(start), m_callbacks(std::move(callbacks)),
      m_writeThread([this] { writeLoop(); }), m_hashThread([this] { hashLoop(); }),
      m_syncThread([this] { syncLoop(); }) {}

// The descriptor is closed after the joins, so no thread can still be using it. A callback must
// not destroy the writer, since a thread cannot join itself.
PartWriter::~PartWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        m_hashQueue.clear();
    }
    m_wake.notify_all();
    m_drained.notify_all();
    m_syncWake.notify_all();
    m_writeThread.join();
    m_hashThread.join();
    m_syncThread.join();
    if (m_fd >= 0) ::close(m_fd);
}

void PartWriter::add(QByteArray chunk, bool sync) {
    std::unique_lock lock(m_mutex);
    // The limit is tested before the chunk is counted, so one chunk may overshoot it: with 31 MiB
    // queued a 2 MiB chunk still enters, and the next one waits.
    m_drained.wait(lock, [this] {
        return m_stop || (m_queuedBytes < kMaxQueuedBytes && m_hashQueuedBytes < kMaxQueuedBytes);
    });
    if (m_stop || m_failed) return;
    m_queuedBytes += chunk.size();
    m_hashQueuedBytes += chunk.size();
    m_hashQueue.push_back(chunk);
    m_queue.push_back({std::move(chunk), sync});
    // The write and hash threads share this condition, so both have to be woken.
    m_wake.notify_all();
}

std::int64_t PartWriter::drain() {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: the last chunk has left it while it is still being written,
    // which m_busy shows.
    m_drained.wait(lock, [this] { return m_stop || (m_queue.empty() && !m_busy); });
    return m_length;
}

QByteArray PartWriter::finish() {
    std::unique_lock lock(m_mutex);
    // The hash must be idle as well, since its state is read here. Hashing goes on after a failed
    // write, so the digest matches the file only while failure() is 0.
    m_drained.wait(lock, [this] {
        return m_stop || (m_queue.empty() && !m_busy && m_hashQueue.empty() && !m_hashing);
    });
    return transfer::sha256Result(m_hash);
}

int PartWriter::failure() {
    std::lock_guard lock(m_mutex);
    return m_failed ? (m_error != 0 ? m_error : EIO) : 0;
}

void PartWriter::writeLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) return;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // After a failure chunks are still taken out but not written, so the byte count falls and
        // waiting callers are released.
        const bool failedBefore = m_failed;
        lock.unlock();
        bool ok = true;
        int error = 0;
        if (!failedBefore && m_callbacks.diskFull && m_callbacks.diskFull()) {
            ok = false;
            error = ENOSPC;
        } else if (!failedBefore) {
            for (qsizetype done = 0; done < item.chunk.size();) {
                // A write may take only part: if 60 of 100 bytes go out, the next round starts at
                // 60 with 40 left.
                const ssize_t n = ::write(m_fd, item.chunk.constData() + done, size_t(item.chunk.size() - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ok = false;
                    // A write that returns 0 sets no errno, so it is reported as a full disk.
                    error = n < 0 ? errno : ENOSPC;
                    break;
                }
                done += n;
            }
        }
        lock.lock();
        m_busy = false;
        m_queuedBytes -= item.chunk.size();
        if (!failedBefore && ok) {
            m_length += item.chunk.size();
            // Started at 5 MiB, this first fires once the length reaches 13 MiB. It only starts
            // the writeback; durability is reported by the sync thread alone.
            if (m_length - m_kicked >= kWritebackBytes) {
                ::sync_file_range(m_fd, m_kicked, m_length - m_kicked, SYNC_FILE_RANGE_WRITE);
                m_kicked = m_length;
            }
            if (item.sync) {
                m_syncWanted = m_length;
                m_syncWake.notify_one();
            }
        }
        const bool justFailed = !failedBefore && !ok;
        if (justFailed) {
            m_failed = true;
            m_error = error;
        }
        m_drained.notify_all();
        if (justFailed && m_callbacks.failed) {
            // Released so that the callback can call failure() without a deadlock. Waiters were
            // woken first, so drain() may return before the callback has run.
            lock.unlock();
            m_callbacks.failed(error);
            lock.lock();
        }
    }
}

void PartWriter::hashLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_hashQueue.empty(); });
        if (m_stop) return;
        const QByteArray chunk = std::move(m_hashQueue.front());
        m_hashQueue.pop_front();
        m_hashing = true;
        lock.unlock();
        // Runs unlocked, as only this thread feeds the hash, in the order the chunks were added.
        transfer::sha256Add(m_hash, chunk.constData(), chunk.size());
        lock.lock();
        m_hashing = false;
        m_hashQueuedBytes -= chunk.size();
        m_drained.notify_all();
    }
}

void PartWriter::syncLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_syncWake.wait(lock, [this] { return m_stop || m_syncWanted >= 0; });
        if (m_stop) return;
        // Taken and cleared under the lock, so a request made during the sync gets another round.
        // If 8 and then 16 MiB are asked for meanwhile, one sync serves both and reports 16.
        const std::int64_t length = std::exchange(m_syncWanted, -1);
        lock.unlock();
        // Everything up to `length` was written before the request.
        if (m_fd >= 0 && ::fdatasync(m_fd) == 0 && m_callbacks.durable) m_callbacks.durable(length);
        lock.lock();
    }
}

} // namespace vel
