#pragma once
// The two failures every remote data source handles: the service answered
// with an error status (ApiException), or no usable answer arrived
// (NetworkException). Neither ever carries a token or a request body.

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vel {

// Field errors of a failed form, in the order the service gave them.
using ApiErrorDetails = std::vector<std::pair<QString, QStringList>>;

class ApiException : public std::exception {
public:
    ApiException(int statusCode, QString code, std::optional<QString> message,
                 std::optional<ApiErrorDetails> details = std::nullopt, std::optional<Json> body = std::nullopt);

    int statusCode() const { return m_statusCode; }
    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<ApiErrorDetails> &details() const { return m_details; }
    const std::optional<Json> &body() const { return m_body; }
    // The first message of the first field that has one.
    std::optional<QString> firstDetailMessage() const;
    // "ApiException(<status> <code>)"
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    int m_statusCode;
    QString m_code;
    std::optional<QString> m_message;
    std::optional<ApiErrorDetails> m_details;
    std::optional<Json> m_body;
    std::string m_text;
};

class NetworkException : public std::exception {
public:
    explicit NetworkException(QString cause);
    const QString &cause() const { return m_cause; }
    // "NetworkException(<cause>)"
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_cause;
    std::string m_text;
};

// An answer that can never be used as it stands: asking again would bring the
// same, so the client does not retry it. A NetworkException to every caller.
class BrokenAnswerException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

// The answer would not fit the call's limit (its declared length or the bytes
// that arrived passed it), so the request was abandoned before the rest came.
class AnswerTooLargeException final : public BrokenAnswerException {
public:
    AnswerTooLargeException(qint64 limitBytes, const QString &request);
    qint64 limitBytes() const { return m_limitBytes; }

private:
    qint64 m_limitBytes;
};

enum class RefreshOutcome { Refreshed, Rejected, Unavailable };

} // namespace vel
