/*
 * Tracks where each HTTP request on a connection begins and ends, so that an oversized or
 * malformed one is refused before the server has gathered it. Each readyRead hands a peeked copy
 * of the bytes to follow, which steps a state machine through head, body, chunks and trailers;
 * readLine gathers lines that arrive in pieces. At the end of a head or a chunk size line, endHead
 * or endChunkSize picks the next state. One call may finish one request and start the next. A
 * refusal is final: the state stays Refused and later input is discarded.
 */
#include "request_guard.h"

#include "emulator_http.h"

#include "core/utils/logging.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

namespace vel::emulator {
namespace {

// The request line and headers, or a chunked body's trailers. QHttpServer's
// parser gives up at 80 KiB anyway; the guard must hold no more than this.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// Bounds a chunk's size line, extension and line ending included, and the line end after its data.
constexpr qsizetype kMaxChunkLineBytes = 1024;
// After a refusal the connection is read and thrown away for this long, so a
// client still sending its body reads the answer instead of a reset.
constexpr std::chrono::milliseconds kDrainTime{1000};

constexpr qint64 kSaturated = std::numeric_limits<qint64>::max();

// Digits in `base`; saturates, so an absurd size still reads as too large.
std::optional<qint64> parseNumber(QByteArrayView text, int base) {
    // Empty text is an error, not zero, so a Content-Length without a value is refused.
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // Tests before multiplying, so nothing overflows. In base 10, 922337203685477580 followed
        // by 7 gives exactly the maximum; followed by 8 it exceeds the bound of 922337203685477579
        // and saturates. Once saturated, further digits leave it so.
        value = value > (kSaturated - digit) / base ? kSaturated : value * base + digit;
    }
    return value;
}

// Covers the statuses that refuse is called with; a new one needs its phrase here.
QByteArrayView reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    default: return "Error";
    }
}

const QByteArray kTooLarge = "request bodies are limited to " + QByteArray::number(kMaxRequestBodyBytes) + " bytes";

} // namespace

void RequestGuard::attach(QTcpSocket *socket) {
    new RequestGuard(socket);
}

RequestGuard::RequestGuard(QTcpSocket *socket) : QObject(socket), m_socket(socket) {
    connect(socket, &QIODevice::readyRead, this, &RequestGuard::onReadyRead);
}

void RequestGuard::onReadyRead() {
    if (m_state == State::Refused) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // The peeked copy lives until follow returns. Nothing may keep a view of it, which is why
    // readLine copies into m_line.
    follow(m_socket->peek(m_socket->bytesAvailable()));
}

void RequestGuard::follow(QByteArrayView data) {
    while (!data.isEmpty()) {
        switch (m_state) {
        // endHead and endChunkSize can refuse without telling the loop; this case is what stops it
        // then.
        case State::Refused: return;
        case State::Head:
        case State::Trailers: {
            // The limit is what earlier lines of this head or trailer section have left over.
            const Line line = readLine(data, kMaxHeadBytes - m_headBytes);
            if (line == Line::TooLong) return refuse(431, "headers_too_large", "the request's headers are too large");
            if (line == Line::Partial) return;
            // The 2 stands for the CR LF that readLine removed.
            m_headBytes += m_line.size() + 2;
            if (!m_line.isEmpty()) {
                if (m_state == State::Head) m_head.append(m_line);
            } else if (m_state == State::Trailers) {
                m_headBytes = 0;
                m_state = State::Head;
            } else if (!m_head.isEmpty()) {
                endHead();
            } // else an empty line before a request line, which HTTP lets a client send
            // readLine appends to m_line, so without this the next line would be glued to this
            // one.
            m_line.clear();
            break;
        }
        case State::Body:
        case State::ChunkData: {
            // With 10 bytes left, 4 arriving leave 6; if 9 then arrive, 6 end the body and 3 go on
            // to the next state.
            const qint64 taken = std::min<qint64>(m_left, data.size());
            data = data.sliced(taken);
            m_left -= taken;
            if (m_left == 0) m_state = m_state == State::Body ? State::Head : State::ChunkEnd;
            break;
        }
        case State::ChunkSize:
        case State::ChunkEnd: {
            const Line line = readLine(data, kMaxChunkLineBytes);
            if (line == Line::TooLong) return refuse(400, "bad_request", "malformed chunked body");
            if (line == Line::Partial) return;
            // ChunkEnd expects only the line end after the data, so any text there means the chunk
            // was longer than its stated size.
            if (m_state == State::ChunkSize) endChunkSize();
            else if (!m_line.isEmpty()) return refuse(400, "bad_request", "malformed chunked body");
            else m_state = State::ChunkSize;
            m_line.clear();
            break;
        }
        }
    }
}

RequestGuard::Line RequestGuard::readLine(QByteArrayView &data, qsizetype limit) {
    const qsizetype feed = data.indexOf('\n');
    const qsizetype taken = feed < 0 ? data.size() : feed + 1;
    // Checked before appending, so m_line never grows past the limit: with 1000 bytes held and a
    // limit of 1024, 30 more are refused.
    if (m_line.size() + taken > limit) return Line::TooLong;
    m_line.append(data.first(taken));
    data = data.sliced(taken);
    if (feed < 0) return Line::Partial;
    m_line.chop(1);
    // A bare line feed also ends a line. A CR that came in an earlier packet is already in m_line
    // and is removed here too.
    if (m_line.endsWith('\r')) m_line.chop(1);
    return Line::Complete;
}

void RequestGuard::endHead() {
    std::optional<qint64> length;
    bool chunked = false;
    // The request line is m_head[0]; QHttpServer judges it.
    for (qsizetype i = 1; i < m_head.size(); ++i) {
        const QByteArray &line = m_head[i];
        const qsizetype colon = line.indexOf(':');
        // A folded line or a name with spaces could hide a length from the
        // guard that the server then reads; neither is valid HTTP.
        if (colon <= 0 || line.left(colon).contains(' ') || line.left(colon).contains('\t'))
            return refuse(400, "bad_request", "malformed header line");
        const QByteArrayView name = QByteArrayView(line).first(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const auto parsed = parseNumber(value, 10);
            // A repeated length is accepted if the values agree: 5 and 5 pass, 5 and 6 do not, nor
            // does a list such as "5, 5".
            if (!parsed || (length && *length != *parsed))
                return refuse(400, "bad_request", "malformed Content-Length");
            length = parsed;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            if (chunked || value.compare("chunked", Qt::CaseInsensitive) != 0)
                return refuse(501, "unsupported_transfer_coding", "only a chunked transfer coding is supported");
            chunked = true;
        }
    }
    // The two could put the end of the body in different places, and the guard and the server must
    // agree on it.
    if (chunked && length) return refuse(400, "bad_request", "both Content-Length and a chunked body");
    if (length && *length > kMaxRequestBodyBytes) return refuse(413, "payload_too_large", kTooLarge.toStdString());

    m_head.clear();
    m_headBytes = 0;
    // With no body, or a length of 0, the state stays Head and the next line belongs to a new
    // request.
    if (chunked) {
        m_bodyBytes = 0;
        m_state = State::ChunkSize;
    } else if (length && *length > 0) {
        m_left = *length;
        m_state = State::Body;
    }
}

void RequestGuard::endChunkSize() {
    const qsizetype extension = m_line.indexOf(';');
    // "1a;name=value" is cut to "1a" and read as 26.
    const auto size = parseNumber(QByteArrayView(m_line).first(extension < 0 ? m_line.size() : extension).trimmed(), 16);
    if (!size) return refuse(400, "bad_request", "malformed chunked body");
    if (*size == 0) {
        m_headBytes = 0;
        m_state = State::Trailers;
        return;
    }
    // Subtracting keeps a saturated size from overflowing a sum. After 1000000 bytes a chunk of
    // 48576 still fits and one of 48577 is refused.
    if (*size > kMaxRequestBodyBytes - m_bodyBytes) return refuse(413, "payload_too_large", kTooLarge.toStdString());
    m_bodyBytes += *size;
    m_left = *size;
    m_state = State::ChunkData;
}

void RequestGuard::refuse(int status, std::string_view code, std::string_view message) {
    m_state = State::Refused;
    qCInfo(lcEmulator) << "refused a request with" << status << "-" << QByteArrayView(message.data(), qsizetype(message.size()));
    // The server must see no more of this connection, nor finish the request it
    // holds part of; what it kept for that request is let go.
    disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    connect(m_socket, &QIODevice::readyRead, this, &RequestGuard::onReadyRead);
    if (m_socket->isTransactionStarted()) m_socket->commitTransaction();
    m_socket->skip(m_socket->bytesAvailable());

    const QByteArray body = errorBody(code, message);
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status).toByteArray() +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
    // With the guard as context, the timer dies with the socket that owns it, so the captured
    // pointer is not used after deletion.
    QTimer::singleShot(kDrainTime, this, [socket = m_socket] { socket->disconnectFromHost(); });
}

} // namespace vel::emulator
