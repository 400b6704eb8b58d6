#pragma once
// The value in which the media path reports a failure, and how libmpv's error
// texts are sorted into codes the player can present and recovery can act on.

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <string>

namespace vel {

// A namespace rather than enums of the gadget: QML reads lower-case names on a
// namespace type as enum values.
namespace PlaybackErrorEnums {
Q_NAMESPACE
QML_ELEMENT

enum class PlaybackErrorKind { transient, unsupportedContainer };
Q_ENUM_NS(PlaybackErrorKind)

enum class PlaybackErrorCode { decode, http4xx, http5xx, network, noUrl, timeout, unknown, unsupportedContainer };
Q_ENUM_NS(PlaybackErrorCode)
} // namespace PlaybackErrorEnums

using PlaybackErrorEnums::PlaybackErrorCode;
using PlaybackErrorEnums::PlaybackErrorKind;

QString playbackErrorKindName(PlaybackErrorKind kind);
QString playbackErrorCodeName(PlaybackErrorCode code);

class PlaybackError {
    Q_GADGET
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(vel::PlaybackErrorEnums::PlaybackErrorKind kind READ kind CONSTANT)
    Q_PROPERTY(vel::PlaybackErrorEnums::PlaybackErrorCode code READ code CONSTANT)

public:
    // Qt's variant and signal machinery needs an empty value.
    PlaybackError() = default;
    PlaybackError(QString message, PlaybackErrorCode code, PlaybackErrorKind kind = PlaybackErrorKind::transient)
        : m_message(std::move(message)), m_kind(kind), m_code(code) {}

    const QString &message() const { return m_message; }
    PlaybackErrorKind kind() const { return m_kind; }
    PlaybackErrorCode code() const { return m_code; }

    // "PlaybackError(<kind>/<code>: <message>)"
    Q_INVOKABLE QString toString() const;

    bool operator==(const PlaybackError &) const = default;

private:
    QString m_message;
    PlaybackErrorKind m_kind = PlaybackErrorKind::transient;
    PlaybackErrorCode m_code = PlaybackErrorCode::unknown;
};

size_t qHash(const PlaybackError &error, size_t seed = 0) noexcept;

// Sorts an engine error text into a code; the first rule that matches wins:
// an HTTP status 4xx/5xx after "http" or "error", then time-outs, network
// failures, unknown formats, decoder failures, else unknown.
PlaybackErrorCode classifyNativePlaybackError(const QString &text);

// What the asynchronous engine operations fail with.
class PlaybackFailure : public std::exception {
public:
    explicit PlaybackFailure(PlaybackError error);
    const PlaybackError &error() const { return m_error; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    PlaybackError m_error;
    std::string m_text;
};

// `text` with the query and fragment cut off every URL in it, plus every
// occurrence of `knownQuery` (the query of the address being played, which
// libraries sometimes print without its scheme). Signed stream addresses carry
// their credentials in the query, and error texts reach logs and the screen.
QString redactUrlQueries(QString text, const QString &knownQuery = {});

} // namespace vel
