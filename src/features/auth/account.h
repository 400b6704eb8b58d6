/*
 * Declares the data and interfaces that the account form works with. A repository delivers an
 * Account, and the controller keeps it as the baseline against which the edited text is compared.
 * A save turns the differences into an AccountUpdate, and its result becomes the next baseline and
 * updates the session. Failures travel as AccountException, whose code and field messages the
 * controller sorts into per-field errors or one general save error.
 */
#pragma once
// The account behind the account page: its model and JSON, the avatar packs,
// the REST and demonstration sources, the validators and the edit form state.

#include "core/network/api_errors.h"
#include "features/auth/auth_repository.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vel {

// A forward declaration is enough here, as the repository stores only a reference.
class ApiClient;

struct AccountMobile {
    int country = 0;
    QString number;
    bool operator==(const AccountMobile &) const = default;
};

struct AccountAvatar {
    QString id;
    std::optional<QString> url;
    bool operator==(const AccountAvatar &) const = default;
};

// A missing name is an empty string, while the other parts are unset when the account has none.
struct Account {
    QString displayName;
    std::optional<QString> username;
    std::optional<AccountMobile> mobile;
    std::optional<AccountAvatar> avatar;
    bool operator==(const Account &) const = default;
};

// Describes a change and not a full account: an unset field means leave it alone. Removing a
// mobile therefore needs its own flag, which is ignored when mobile is set.
struct AccountUpdate {
    std::optional<QString> displayName;
    std::optional<QString> username;
    std::optional<AccountMobile> mobile;
    bool removeMobile = false;
    std::optional<QString> avatarId;
};

struct AccountUpdateResult {
    Account account;
    // Kept as raw JSON because it may lack the tokens of a full session; the controller decides
    // how much of it can be used.
    std::optional<Json> session;
};

struct AvatarOption {
    QString id;
    std::optional<QString> url;
    bool operator==(const AvatarOption &) const = default;
};

struct AvatarPack {
    QString id;
    QString slug;
    // May be empty, so read it through nameFor, which has a fallback for that case. A list also
    // keeps the position of the first entry meaningful.
    QList<std::pair<QString, QString>> names; // language code -> name, in the service's order
    QList<AvatarOption> avatars;
    QString nameFor(const QString &language) const;
};

using FieldMessages = std::vector<std::pair<QString, QStringList>>;

// Copyable, so it can be kept in an optional and dealt with after the handler has ended, where
// co_await is allowed again.
class AccountException : public std::exception {
public:
    AccountException(QString code, FieldMessages fieldMessages = {}, std::optional<QString> message = std::nullopt);
    const QString &code() const { return m_code; }
    // Pairs of request field name and messages. The order counts, because the first message found
    // for a form field is the one shown.
    const FieldMessages &fieldMessages() const { return m_fieldMessages; }
    const std::optional<QString> &message() const { return m_message; }
    // "AccountException(<code>)"
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    // Must stay declared before m_text, which is built from it; members are initialised in
    // declaration order.
    QString m_code;
    FieldMessages m_fieldMessages;
    std::optional<QString> m_message;
    std::string m_text;
};

// JSON of the account answers ("data" unwrapped when it is an object).
Account accountFromJson(const Json &answer);
QList<AvatarPack> avatarPacksFromJson(const Json &answer);
// The counterpart for requests: optional fields that are unset produce no key at all.
Json accountUpdateBody(const AccountUpdate &update);

// The edit controller depends on this interface alone, so either source can stand behind it.
// Implementations should report refusals as AccountException, since other exceptions give the user
// only a generic error.
class AccountRepository {
public:
    virtual ~AccountRepository() = default;
    virtual QCoro::Task<Account> fetchAccount() = 0;
    // The update is passed by value because a reference could dangle while the coroutine is
    // suspended.
    virtual QCoro::Task<AccountUpdateResult> updateAccount(AccountUpdate update) = 0;
    virtual QCoro::Task<QList<AvatarPack>> fetchAvatarPacks() = 0;
};

class RemoteAccountRepository final : public AccountRepository {
public:
    explicit RemoteAccountRepository(ApiClient &client) : m_client(client) {}
    QCoro::Task<Account> fetchAccount() override;
    QCoro::Task<AccountUpdateResult> updateAccount(AccountUpdate update) override;
    QCoro::Task<QList<AvatarPack>> fetchAvatarPacks() override;

private:
    // Not owned; the client must outlive the repository and its running tasks.
    ApiClient &m_client;
};

// Name and username live in the auth repository's session, and the two optionals below last only
// as long as this object.
class DemoAccountRepository final : public AccountRepository {
public:
    explicit DemoAccountRepository(AuthRepository &auth) : m_auth(auth) {}
    QCoro::Task<Account> fetchAccount() override;
    QCoro::Task<AccountUpdateResult> updateAccount(AccountUpdate update) override;
    QCoro::Task<QList<AvatarPack>> fetchAvatarPacks() override;

private:
    Account current() const;
    AuthRepository &m_auth;
    std::optional<AccountMobile> m_mobile;
    std::optional<AccountAvatar> m_avatar;
};

// Gives the remote repository once initAppAccountRepository has run, and the demo one before that.
AccountRepository &appAccountRepository();
void initAppAccountRepository();

// Validators (Persian and Arabic-Indic digits count as digits).
QString toAsciiDigits(const QString &text);
// Spaces, hyphens, brackets and leading zeros are dropped, so an empty result means no number was
// given.
QString normalizeMobileNumber(const QString &text);
QString normalizeUsername(const QString &text);

namespace AccountEnums {
Q_NAMESPACE
QML_ELEMENT
enum class AccountEditStatus { Loading, Ready, Error };
Q_ENUM_NS(AccountEditStatus)
enum class AccountField { Name, Username, Mobile };
Q_ENUM_NS(AccountField)
enum class AccountFieldError {
    NameRequired,
    NameTooLong,
    UsernameRequired,
    UsernameTooShort,
    UsernameTooLong,
    UsernameInvalid,
    MobileCountryInvalid,
    MobileNumberInvalid,
    // No validator returns this; it is set only when the service refuses the name.
    UsernameTaken
};
Q_ENUM_NS(AccountFieldError)
enum class AccountSaveError { Generic, Network };
Q_ENUM_NS(AccountSaveError)
} // namespace AccountEnums

using AccountEnums::AccountEditStatus;
using AccountEnums::AccountField;
using AccountEnums::AccountFieldError;
using AccountEnums::AccountSaveError;

// The validators return nothing for acceptable input. They normalise internally, so raw field text
// can be passed.
std::optional<AccountFieldError> validateAccountName(const QString &name);
std::optional<AccountFieldError> validateUsername(const QString &text, bool hadUsername);
std::optional<AccountFieldError> validateMobile(const QString &country, const QString &number);
// The country field as a calling code: ASCII digits, "+" removed, trimmed.
std::optional<int> parseCountryCode(const QString &country);

// Holds the raw text of the form next to the last loaded account. All properties share the changed
// signal, so one emission makes bindings read them again. Field errors are not properties and are
// asked for through fieldError and serverMessage.
class AccountEditController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the account page")
    Q_PROPERTY(vel::AccountEnums::AccountEditStatus status READ status NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString mobileCountry READ mobileCountry WRITE setMobileCountry NOTIFY changed)
    Q_PROPERTY(QString mobileNumber READ mobileNumber WRITE setMobileNumber NOTIFY changed)
    Q_PROPERTY(QString saveMessage READ saveMessageText NOTIFY changed)
    Q_PROPERTY(int saveError READ saveErrorValue NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString pickedAvatarId READ pickedAvatarId NOTIFY changed)
public:
    // Both repositories are kept by reference and must outlive the controller.
    AccountEditController(AuthRepository &auth, AccountRepository &accounts, QObject *parent = nullptr);

    AccountEditStatus status() const { return m_status; }
    bool saving() const { return m_saving; }
    const std::optional<Account> &baseline() const { return m_baseline; }
    const std::optional<AvatarOption> &pickedAvatar() const { return m_picked; }
    QString pickedAvatarId() const { return m_picked ? m_picked->id : QString(); }
    const std::optional<AccountSaveError> &saveError() const { return m_saveError; }
    // Gives QML a plain number: -1 for no error, 0 for Generic, 1 for Network. Reordering the enum
    // would change these values.
    int saveErrorValue() const { return m_saveError ? static_cast<int>(*m_saveError) : -1; }
    const std::optional<QString> &saveMessage() const { return m_saveMessage; }
    QString saveMessageText() const { return m_saveMessage.value_or(QString()); }
    QString name() const { return m_name; }
    QString username() const { return m_username; }
    QString mobileCountry() const { return m_country; }
    QString mobileNumber() const { return m_number; }
    void setName(const QString &v) { setField(m_name, v); }
    void setUsername(const QString &v) { setField(m_username, v); }
    void setMobileCountry(const QString &v) { setField(m_country, v); }
    void setMobileNumber(const QString &v) { setField(m_number, v); }

    std::optional<AccountFieldError> fieldError(AccountField field) const;
    std::optional<QString> serverMessage(AccountField field) const;
    bool dirty() const;
    bool canSave() const;

    QCoro::Task<> load();
    // Yields true only when the repository accepted the update; local validation errors and
    // refusals yield false.
    QCoro::Task<bool> save();
    void pickAvatar(const AvatarOption &option);
    // Silences the controller without deleting it: changed is no longer emitted and the setters do
    // nothing.
    void dispose();

signals:
    void changed();

private:
    void setField(QString &field, const QString &value);
    void notify();
    void applyBaseline(const Account &account);
    bool nameChanged() const;
    bool usernameChanged() const;
    bool mobileChanged() const;
    bool avatarChanged() const;
    // The pick is passed in because it is the one that was sent, while m_picked may have moved on
    // during the request.
    void storeSession(const AccountUpdateResult &result, bool avatarChanged, const std::optional<AvatarOption> &picked);
    void mapFailure(const AccountException &e);
    void mapFieldMessages(const FieldMessages &messages);

    AuthRepository &m_auth;
    AccountRepository &m_accounts;
    AccountEditStatus m_status = AccountEditStatus::Loading;
    // Unset until a load succeeds, and then every change test answers false. A later failed load
    // leaves the old value in place.
    std::optional<Account> m_baseline;
    // Set only while the choice differs from the baseline avatar.
    std::optional<AvatarOption> m_picked;
    bool m_saving = false;
    std::optional<AccountSaveError> m_saveError;
    std::optional<QString> m_saveMessage;
    QString m_name, m_username, m_country, m_number;
    // Errors known by kind are kept here; texts supplied by the service go into m_serverMessages.
    // Any edit of a field empties both.
    QMap<AccountField, AccountFieldError> m_fieldErrors;
    QMap<AccountField, QString> m_serverMessages;
    bool m_disposed = false;
};

} // namespace vel
