/*
 * Runs the edit form from loading through editing to saving. A load fills the text fields from the
 * account, and the change tests compare their normalised text with that baseline, so different
 * spelling alone is no edit. A save validates, sends only the differences, then updates the
 * session and makes the returned account the new baseline. Saving needs a successful load first.
 * Work after an await depends on the controller still existing, which a guarded pointer tells.
 */
#include "features/auth/account.h"
#include <QPointer>

namespace vel {

AccountEditController::AccountEditController(AuthRepository &auth, AccountRepository &accounts, QObject *parent)
    : QObject(parent), m_auth(auth), m_accounts(accounts) {}

// All change signals go through here, so a request that ends after dispose() no longer reaches the
// page.
void AccountEditController::notify() {
    if (!m_disposed) emit changed();
}

void AccountEditController::setField(QString &field, const QString &value) {
    // Returning on an equal value keeps a binding that writes back the same text from emitting
    // again and from wiping the errors on show.
    if (m_disposed || field == value) return;
    field = value;
    // An edit clears the errors of all fields, not only its own, because they describe the
    // previous save attempt.
    m_fieldErrors.clear();
    m_serverMessages.clear();
    notify();
}

std::optional<AccountFieldError> AccountEditController::fieldError(AccountField field) const {
    const auto it = m_fieldErrors.constFind(field);
    if (it == m_fieldErrors.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> AccountEditController::serverMessage(AccountField field) const {
    const auto it = m_serverMessages.constFind(field);
    if (it == m_serverMessages.constEnd()) return std::nullopt;
    return *it;
}

// Replaces the form's contents, including unsaved text and the picked avatar, so nothing is dirty
// right after a load with normalised values.
void AccountEditController::applyBaseline(const Account &account) {
    m_baseline = account;
    m_picked.reset();
    m_name = account.displayName;
    m_username = account.username.value_or(QString());
    // Without a mobile the country field starts at 98, which counts as no change while the number
    // stays empty.
    m_country = QString::number(account.mobile ? account.mobile->country : 98);
    m_number = account.mobile ? account.mobile->number : QString();
}

// Outer spaces do not count: "Sara " against "Sara" is no change.
bool AccountEditController::nameChanged() const {
    return m_baseline && m_name.trimmed() != m_baseline->displayName;
}

// A missing username equals an empty field, so an untouched form for an account without one is not
// dirty.
bool AccountEditController::usernameChanged() const {
    return m_baseline && normalizeUsername(m_username) != m_baseline->username.value_or(QString());
}

// Compares meaning and not text: "+98" with "0912 123 4567" equals a stored 98 and "9121234567".
// With an empty number, only the loss of an existing mobile is a change, and the country is
// ignored.
bool AccountEditController::mobileChanged() const {
    if (!m_baseline) return false;
    const QString number = normalizeMobileNumber(m_number);
    if (number.isEmpty()) return m_baseline->mobile.has_value();
    const auto &m = m_baseline->mobile;
    return !(m && m->number == number && parseCountryCode(m_country) == std::optional<int>(m->country));
}

bool AccountEditController::avatarChanged() const {
    if (!m_baseline || !m_picked) return false;
    return !m_baseline->avatar || m_baseline->avatar->id != m_picked->id;
}

bool AccountEditController::dirty() const {
    return nameChanged() || usernameChanged() || mobileChanged() || avatarChanged();
}

// Refusing while m_saving is set keeps a second save from starting during the first.
bool AccountEditController::canSave() const {
    return dirty() && !m_saving && m_status == AccountEditStatus::Ready;
}

QCoro::Task<> AccountEditController::load() {
    // The controller may be deleted while the request is suspended. The pointer then turns null,
    // and it lives in the coroutine frame, so it can still be read.
    const QPointer<AccountEditController> self(this);
    m_status = AccountEditStatus::Loading;
    notify();
    std::optional<Account> account;
    try {
        account = co_await m_accounts.fetchAccount();
        if (!self) co_return;
    } catch (const std::exception &) {
        account.reset();
    }
    // The outcome is settled here for both paths; a failure changes only the status and leaves the
    // form text alone.
    if (account) {
        applyBaseline(*account);
        m_status = AccountEditStatus::Ready;
    } else {
        m_status = AccountEditStatus::Error;
    }
    notify();
}

void AccountEditController::pickAvatar(const AvatarOption &option) {
    // Picking the avatar the account already has withdraws the pick, so going back to it makes the
    // form clean again.
    if (m_baseline && m_baseline->avatar && m_baseline->avatar->id == option.id) m_picked.reset();
    else m_picked = option;
    m_saveError.reset();
    m_saveMessage.reset();
    notify();
}

void AccountEditController::dispose() {
    // Set first, and the fields are cleared directly instead of through setField, which would
    // refuse from now on.
    m_disposed = true;
    m_name.clear();
    m_username.clear();
    m_country.clear();
    m_number.clear();
}

QCoro::Task<bool> AccountEditController::save() {
    const QPointer<AccountEditController> self(this);
    // Passing this also proves that m_baseline is set, since dirty() is false without it. The
    // dereference in the username check relies on that.
    if (!canSave()) co_return false;
    m_saveError.reset();
    m_saveMessage.reset();
    m_fieldErrors.clear();
    m_serverMessages.clear();
    // All three checks run before the result is judged, so the user sees every field error at
    // once.
    if (auto e = validateAccountName(m_name)) m_fieldErrors.insert(AccountField::Name, *e);
    if (auto e = validateUsername(m_username, m_baseline->username.has_value())) m_fieldErrors.insert(AccountField::Username, *e);
    if (auto e = validateMobile(m_country, m_number)) m_fieldErrors.insert(AccountField::Mobile, *e);
    if (!m_fieldErrors.isEmpty()) {
        notify();
        co_return false;
    }
    AccountUpdate update;
    if (nameChanged()) update.displayName = m_name.trimmed();
    if (usernameChanged()) update.username = normalizeUsername(m_username);
    if (mobileChanged()) {
        const QString number = normalizeMobileNumber(m_number);
        // The country can be dereferenced because validateMobile has already accepted it for a
        // number that is not empty.
        if (number.isEmpty()) update.removeMobile = true;
        else update.mobile = AccountMobile{*parseCountryCode(m_country), number};
    }
    // Both values are taken before the await, as the user may pick another avatar while the
    // request is running.
    const bool avatarWasChanged = avatarChanged();
    const std::optional<AvatarOption> picked = m_picked;
    if (avatarWasChanged) update.avatarId = picked->id;

    // Must be set before the await, so that canSave() answers false as soon as control returns to
    // the page.
    m_saving = true;
    notify();
    std::optional<AccountUpdateResult> result;
    std::optional<AccountException> refused;
    try {
        result = co_await m_accounts.updateAccount(std::move(update));
        if (!self) co_return false;
    } catch (const AccountException &e) {
        // The refusal is copied out and mapped after the handler, next to the success path.
        refused = e;
    } catch (const std::exception &) {
        m_saveError = AccountSaveError::Generic;
    }
    if (result) {
        storeSession(*result, avatarWasChanged, picked);
        applyBaseline(result->account);
    } else if (refused) {
        mapFailure(*refused);
    }
    // Cleared after success and failure alike; otherwise canSave() would stay false and block
    // further attempts.
    m_saving = false;
    notify();
    co_return result.has_value();
}

// Uses a complete session from the answer as it stands. Otherwise it carries the changed account
// data into the current session.
void AccountEditController::storeSession(const AccountUpdateResult &result, bool avatarWasChanged,
                                         const std::optional<AvatarOption> &picked) {
    if (result.session) {
        const Json &s = *result.session;
        // Each contains() test must come before its lookup, because reading a missing key of a
        // const JSON object is undefined. A session with only one token, or an empty one, does not
        // count as complete.
        const bool tokens = s.contains("access_token") && s["access_token"].is_string() &&
                            !s["access_token"].get_ref<const std::string &>().empty() && s.contains("refresh_token") &&
                            s["refresh_token"].is_string() && !s["refresh_token"].get_ref<const std::string &>().empty();
        if (tokens) {
            std::optional<Session> renewed;
            try {
                renewed = sessionFromJson(s);
            } catch (const JsonError &) {
                // An unreadable session is not a failed save: the account data is still carried
                // over below.
                renewed.reset();
            }
            if (renewed) {
                m_auth.updateSession([renewed](const Session &) { return *renewed; });
                return;
            }
        }
    }
    const Account account = result.account;
    std::optional<QString> avatarUrl;
    // The address comes from the first source that has one: the answer's session, the returned
    // account, then the option the user picked.
    if (avatarWasChanged) {
        if (result.session) {
            if (auto url = json::lenient<QString>(*result.session, "avatar_url"); url && !url->trimmed().isEmpty())
                avatarUrl = url->trimmed();
        }
        if (!avatarUrl && account.avatar && account.avatar->url) avatarUrl = account.avatar->url;
        if (!avatarUrl && picked && picked->url) avatarUrl = picked->url;
    }
    // The function captures copies and works on the session handed to it, so fields that are not
    // changed keep their current values.
    m_auth.updateSession([account, avatarUrl](const Session &current) {
        Session::Changes changes;
        // An empty returned name leaves the session's name as it is, whereas a missing username
        // clears the one in the session.
        if (!account.displayName.isEmpty()) changes.displayName = account.displayName;
        if (account.username) changes.username = account.username;
        else changes.clearUsername = true;
        changes.avatarUrl = avatarUrl;
        return current.copyWith(changes);
    });
}

// Translates request field names to form fields and ignores unknown ones. The two mobile names
// share one field, so if both have messages the one listed first is kept.
void AccountEditController::mapFieldMessages(const FieldMessages &messages) {
    for (const auto &[name, list] : messages) {
        if (list.isEmpty()) continue;
        std::optional<AccountField> field;
        if (name == QLatin1String("display_name")) field = AccountField::Name;
        else if (name == QLatin1String("username")) field = AccountField::Username;
        else if (name == QLatin1String("mobile_country") || name == QLatin1String("mobile_number"))
            field = AccountField::Mobile;
        if (field && !m_serverMessages.contains(*field)) m_serverMessages.insert(*field, list.first());
    }
}

void AccountEditController::mapFailure(const AccountException &e) {
    const QString &code = e.code();
    if (code == QLatin1String("USERNAME_TAKEN")) {
        // Messages for other fields are kept, but the username text is removed afterwards, so that
        // field shows the known error kind instead of the service's wording.
        mapFieldMessages(e.fieldMessages());
        m_serverMessages.remove(AccountField::Username);
        m_fieldErrors.insert(AccountField::Username, AccountFieldError::UsernameTaken);
    } else if (code == QLatin1String("NETWORK")) {
        m_saveError = AccountSaveError::Network;
    } else if (code == QLatin1String("VALIDATION_FAILED") || code == QLatin1String("VALIDATION_ERROR")) {
        mapFieldMessages(e.fieldMessages());
        // Reached when no message belongs to a visible field, for example one for "avatar_id"
        // alone. Its first text then becomes the general save message, ahead of the exception's
        // own message, so the refusal is still explained.
        if (m_serverMessages.isEmpty()) {
            m_saveError = AccountSaveError::Generic;
            m_saveMessage = e.message();
            for (const auto &[name, list] : e.fieldMessages())
                if (!list.isEmpty()) {
                    m_saveMessage = list.first();
                    break;
                }
        }
    } else {
        m_saveError = AccountSaveError::Generic;
        m_saveMessage = e.message();
    }
}

} // namespace vel
