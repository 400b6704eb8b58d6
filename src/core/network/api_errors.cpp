/*
 * Builds each exception's text in its constructor, so what() only returns a pointer into a string
 * the exception owns and can be noexcept.
 */
#include "core/network/api_errors.h"

namespace vel {

ApiException::ApiException(int statusCode, QString code, std::optional<QString> message,
                           std::optional<ApiErrorDetails> details, std::optional<Json> body)
    : m_statusCode(statusCode), m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details)),
      m_body(std::move(body)) {
    // Reads the members because the parameters were moved from above.
    m_text = "ApiException(" + std::to_string(m_statusCode) + " " + m_code.toStdString() + ")";
}

std::optional<QString> ApiException::firstDetailMessage() const {
    if (!m_details) return std::nullopt;
    // Fields without messages are passed over: "a" with none, then "b" with "x" and "y", gives
    // "x".
    for (const auto &[field, messages] : *m_details)
        if (!messages.isEmpty()) return messages.first();
    return std::nullopt;
}

NetworkException::NetworkException(QString cause) : m_cause(std::move(cause)) {
    m_text = "NetworkException(" + m_cause.toStdString() + ")";
}

AnswerTooLargeException::AnswerTooLargeException(qint64 limitBytes, const QString &request)
    : BrokenAnswerException(QStringLiteral("answer larger than %1 bytes (%2)").arg(limitBytes).arg(request)),
      m_limitBytes(limitBytes) {}

} // namespace vel
