#pragma once
// The client side of the service's Telegram endpoints: minting a link code,
// reading and removing the link, and asking for one song to be sent. Every
// failure surfaces as a TelegramShareException with its reason.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include "core/utils/lifetime.h"

namespace vel {

class ApiClient;
class ApiException;

struct TelegramLinkCode {
    QString code;
    QString deepLink;
    QDateTime expiresAt;
    QString botUsername;
    // Nothing when "code", "deep_link" or a parsable "expires_at" is missing.
    static std::optional<TelegramLinkCode> tryParse(const Json &object);
    bool operator==(const TelegramLinkCode &) const = default;
};

struct TelegramLinkStatus {
    bool linked = false;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QDateTime> linkedAt;
    std::optional<QString> botUsername;
    static TelegramLinkStatus fromJson(const Json &object);
    static const TelegramLinkStatus &notLinked();
    bool operator==(const TelegramLinkStatus &) const = default;
};

struct TelegramShare {
    QString deepLink;
    // Throws JsonError when "deep_link", "expires_at" or "bot_username" is
    // neither text nor null.
    static TelegramShare fromJson(const Json &object);
};

struct TelegramQueued {};
struct TelegramLegacyLink {
    TelegramShare share;
};
using TelegramSendResult = std::variant<TelegramQueued, TelegramLegacyLink>;

enum class TelegramShareFailure { signInRequired, audioOnly, unavailable, ageRestricted, notFound, notLinked, dailyCap, rateLimited, failed };
QString toString(TelegramShareFailure failure);

class TelegramShareException : public std::exception {
public:
    explicit TelegramShareException(TelegramShareFailure failure);
    TelegramShareFailure failure() const { return m_failure; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    TelegramShareFailure m_failure;
    std::string m_text;
};

class TelegramShareRepository {
public:
    virtual ~TelegramShareRepository() = default;
    virtual QCoro::Task<TelegramLinkCode> createLinkCode() = 0;
    virtual QCoro::Task<TelegramLinkStatus> linkStatus() = 0;
    virtual QCoro::Task<> unlink() = 0;
    virtual QCoro::Task<TelegramSendResult> sendDirect(QString mediaId) = 0;
};

class RemoteTelegramShareRepository final : public TelegramShareRepository {
public:
    explicit RemoteTelegramShareRepository(ApiClient &client) : m_client(client) {}
    QCoro::Task<TelegramLinkCode> createLinkCode() override;
    QCoro::Task<TelegramLinkStatus> linkStatus() override;
    QCoro::Task<> unlink() override;
    QCoro::Task<TelegramSendResult> sendDirect(QString mediaId) override;

    // The reason a service error stands for.
    static TelegramShareFailure failureFor(const ApiException &error);
    // "/media/" + the id as one encoded path component + "/telegram-share".
    static QString sharePath(const QString &mediaId);

private:
    ApiClient &m_client;
    LifeToken m_life;
};

// Created over the app's client on first read, kept for the process.
TelegramShareRepository &appTelegramShareRepository();
// Puts `repository` in place of the one over the app's API client (null
// goes back to that one); for a window test facing the service emulator.
// Controllers keep the one they were created with.
void installAppTelegramShareRepository(std::unique_ptr<TelegramShareRepository> repository);

} // namespace vel
