/*
 * Turns the service's account JSON into the model types and back, supplies a remote and a demo
 * source for them, and holds the rules for form input. A remote call sends its request, turns a
 * network-layer failure into an AccountException, and only then reads the answer with the tolerant
 * parsers. Those parsers drop incomplete parts instead of failing. The demo source keeps mobile
 * and avatar in memory and takes name and username from the current session. One remote repository
 * at most is installed at start-up; until then callers get the demo one.
 */
#include "features/auth/account.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"

#include <QRegularExpression>

namespace vel {

namespace {

// A value written as text; a null or missing value is nothing.
std::optional<QString> textForm(const Json &object, std::string_view key) {
    // Ids may arrive as numbers: 42 comes out as "42" through dump(), while a string is taken
    // without its JSON quotes.
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return json::toQString(it->get_ref<const std::string &>());
    return json::toQString(it->dump());
}

// Folds blank text into "missing", so "  " and an absent key look the same to callers and " a "
// becomes "a".
std::optional<QString> nonBlank(std::optional<QString> value) {
    if (!value) return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Returns a reference into the argument, so the answer must outlive the result. A "data" that is
// an array or null does not count as a wrapper, and the answer itself comes back.
const Json &unwrapped(const Json &answer) {
    if (answer.is_object()) {
        const auto it = answer.find("data");
        if (it != answer.end() && it->is_object()) return *it;
    }
    return answer;
}

// Accepts 98 and " 98 " alike. A fraction such as 98.0 or text such as "98x" gives nothing.
std::optional<int> integerOf(const Json &value) {
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        // The check comes before the cast, so a value like 3000000000 is refused and not cut down
        // to a different int.
        if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const int v = json::toQString(value.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return v;
    }
    return std::nullopt;
}

// Decimal text without a leading zero that a JSON reader holds exactly as a
// number (up to 2^53 - 1); anything else travels as text.
bool isSafeInteger(const QString &id) {
    // Sixteen digits at most always fit in an unsigned 64-bit integer, so the conversion below
    // cannot overflow. The pattern also rejects "007", whose zeros would be lost as a number.
    static const QRegularExpression canonical(QStringLiteral("^(0|[1-9][0-9]{0,15})$"));
    if (!canonical.match(id).hasMatch()) return false;
    // 9007199254740993 passes the pattern but exceeds the limit, so it is sent as text.
    return id.toULongLong() <= 9007199254740991ULL;
}

} // namespace

// Tries an exact, case-sensitive match, then "en", then the first name in the list. With only "fa"
// and "de" present, asking for "fr" gives the "fa" name. The slug is used only when there are no
// names.
QString AvatarPack::nameFor(const QString &language) const {
    for (const auto &[code, name] : names)
        if (code == language) return name;
    for (const auto &[code, name] : names)
        if (code == QLatin1String("en")) return name;
    if (names.isEmpty()) return slug;
    return names.first().second;
}

// The text is built from m_code because the code parameter has already been moved from by then.
AccountException::AccountException(QString code, FieldMessages fieldMessages, std::optional<QString> message)
    : m_code(std::move(code)), m_fieldMessages(std::move(fieldMessages)), m_message(std::move(message)),
      m_text("AccountException(" + m_code.toStdString() + ")") {}

// Never reports a malformed answer: an answer that is not an object yields an account with an
// empty name and nothing else set.
Account accountFromJson(const Json &answer) {
    const Json &o = unwrapped(answer);
    Account a;
    a.displayName = textForm(o, "display_name").value_or(QString()).trimmed();
    a.username = nonBlank(textForm(o, "username"));
    if (o.is_object()) {
        if (auto m = o.find("mobile"); m != o.end() && m->is_object()) {
            const std::optional<int> country = m->contains("country") ? integerOf((*m)["country"]) : std::nullopt;
            const std::optional<QString> number = nonBlank(textForm(*m, "number"));
            // A mobile needs both halves. With an unreadable country or a blank number the whole
            // mobile is left unset.
            if (country && number) a.mobile = AccountMobile{*country, *number};
        }
        if (auto av = o.find("avatar"); av != o.end() && av->is_object()) {
            // The id decides whether there is an avatar; the url may be missing.
            if (auto id = nonBlank(textForm(*av, "id"))) a.avatar = AccountAvatar{*id, nonBlank(textForm(*av, "url"))};
        }
    }
    return a;
}

// Reads the list from "items" first and from "data" only when "items" is not an array. With
// neither, the result is an empty list and not an error.
QList<AvatarPack> avatarPacksFromJson(const Json &answer) {
    QList<AvatarPack> packs;
    const Json *list = nullptr;
    if (answer.is_object()) {
        if (auto it = answer.find("items"); it != answer.end() && it->is_array()) list = &*it;
        else if (auto d = answer.find("data"); d != answer.end() && d->is_array()) list = &*d;
    }
    if (!list) return packs;
    for (const Json &e : *list) {
        if (!e.is_object()) continue;
        AvatarPack p;
        p.id = textForm(e, "id").value_or(QString()).trimmed();
        const std::optional<QString> slug = textForm(e, "slug");
        // The id stands in only for a missing or null slug; a slug that is present but blank stays
        // empty.
        p.slug = slug ? slug->trimmed() : p.id;
        const auto name = e.find("name");
        // Names come in two shapes: an object of language to text, or one plain value that is
        // filed under "en". An object whose values are all blank leaves names empty, and nameFor
        // then answers with the slug.
        if (name != e.end() && name->is_object()) {
            for (auto it = name->begin(); it != name->end(); ++it) {
                const QString value = it->is_string() ? json::toQString(it->get<std::string>())
                                                      : (it->is_null() ? QString() : json::toQString(it->dump()));
                if (!value.trimmed().isEmpty()) p.names.append({json::toQString(it.key()), value.trimmed()});
            }
        } else if (auto text = nonBlank(textForm(e, "name"))) {
            p.names.append({QStringLiteral("en"), *text});
        } else {
            p.names.append({QStringLiteral("en"), p.slug});
        }
        if (auto avatars = e.find("avatars"); avatars != e.end() && avatars->is_array()) {
            for (const Json &a : *avatars) {
                if (!a.is_object()) continue;
                // An avatar without an id could not be selected or sent back, so it is skipped
                // while the rest of the pack is kept.
                if (auto id = nonBlank(textForm(a, "id"))) p.avatars.append({*id, nonBlank(textForm(a, "url"))});
            }
        }
        packs.append(p);
    }
    return packs;
}

// Writes only the keys that are to change, so an untouched field is absent from the body.
Json accountUpdateBody(const AccountUpdate &update) {
    Json body = Json::object();
    if (update.displayName) body["display_name"] = json::toStd(*update.displayName);
    if (update.username) body["username"] = json::toStd(*update.username);
    // A new mobile takes precedence over removeMobile. Removal is sent as explicit nulls, which
    // differ from leaving the keys out.
    if (update.mobile) {
        body["mobile_country"] = update.mobile->country;
        body["mobile_number"] = json::toStd(update.mobile->number);
    } else if (update.removeMobile) {
        body["mobile_country"] = nullptr;
        body["mobile_number"] = nullptr;
    }
    if (update.avatarId) {
        // An id of "42" is sent as the number 42, while "007" or "demo-neon-1" is sent as a
        // string.
        if (isSafeInteger(*update.avatarId)) body["avatar_id"] = update.avatarId->toLongLong();
        else body["avatar_id"] = json::toStd(*update.avatarId);
    }
    return body;
}

namespace {

// Carries the code over unchanged, since the edit controller chooses its reaction by it.
AccountException accountFailure(const ApiException &e) {
    FieldMessages messages;
    if (e.details()) messages = *e.details();
    std::optional<QString> message = e.message();
    // An empty message becomes no message, so later code needs to test only whether one is
    // present.
    if (message && message->isEmpty()) message.reset();
    return AccountException(e.code(), std::move(messages), std::move(message));
}

} // namespace

// The guard is spelled out in each operation: a co_await may not sit in a handler.
#define VEL_ACCOUNT_GUARD(call, out)                                                      \
    std::optional<AccountException> failure;                                              \
    try {                                                                                 \
        out = co_await call;                                                              \
    } catch (const ApiException &e) {                                                     \
        failure = accountFailure(e);                                                      \
    } catch (const NetworkException &) {                                                  \
        failure = AccountException(QStringLiteral("NETWORK"));                            \
    }                                                                                     \
    if (failure) throw *failure;

QCoro::Task<Account> RemoteAccountRepository::fetchAccount() {
    Json answer;
    // The guard declares a local called failure, so it can appear once per function scope. Parsing
    // comes after it and runs only when the request succeeded.
    VEL_ACCOUNT_GUARD(m_client.get(QStringLiteral("/account")), answer)
    co_return accountFromJson(answer);
}

// Takes the update by value, so the coroutine owns it while suspended.
QCoro::Task<AccountUpdateResult> RemoteAccountRepository::updateAccount(AccountUpdate update) {
    Json body = accountUpdateBody(update);
    Json answer;
    VEL_ACCOUNT_GUARD(m_client.patch(QStringLiteral("/account"), std::move(body)), answer)
    AccountUpdateResult result{accountFromJson(answer), std::nullopt};
    // The session is looked for beside the account fields first, then next to "data". Both
    // {"data":{"session":{}}} and {"data":{},"session":{}} are therefore understood.
    const Json &o = unwrapped(answer);
    if (o.is_object())
        if (auto s = o.find("session"); s != o.end() && s->is_object()) result.session = *s;
    if (!result.session && answer.is_object())
        if (auto s = answer.find("session"); s != answer.end() && s->is_object()) result.session = *s;
    co_return result;
}

QCoro::Task<QList<AvatarPack>> RemoteAccountRepository::fetchAvatarPacks() {
    Json answer;
    VEL_ACCOUNT_GUARD(m_client.get(QStringLiteral("/avatar-packs")), answer)
    co_return avatarPacksFromJson(answer);
}

#undef VEL_ACCOUNT_GUARD

// Dereferences the session without a test, so callers must first make sure that one exists.
Account DemoAccountRepository::current() const {
    const Session s = *m_auth.currentSession();
    return Account{s.displayName, s.username, m_mobile, m_avatar};
}

QCoro::Task<Account> DemoAccountRepository::fetchAccount() {
    if (!m_auth.currentSession()) throw AccountException(QStringLiteral("UNAUTHENTICATED"));
    co_return current();
}

// Checks run before anything is stored, so a refused username or avatar leaves the remembered
// mobile and avatar as they were.
QCoro::Task<AccountUpdateResult> DemoAccountRepository::updateAccount(AccountUpdate update) {
    if (!m_auth.currentSession()) throw AccountException(QStringLiteral("UNAUTHENTICATED"));
    // These two names are always refused, which lets the form's username-taken path be tried
    // without a service.
    if (update.username && (*update.username == QLatin1String("taken") || *update.username == QLatin1String("vel")))
        throw AccountException(QStringLiteral("USERNAME_TAKEN"),
                               {{QStringLiteral("username"), {QStringLiteral("The username has already been taken.")}}});
    if (update.avatarId) {
        std::optional<AvatarOption> found;
        const QList<AvatarPack> packs = co_await fetchAvatarPacks();
        // Only ids from the demo packs are accepted: "demo-neon-4" is found, but "demo-neon-5" is
        // not, since that pack has four avatars.
        for (const AvatarPack &p : packs)
            for (const AvatarOption &o : p.avatars)
                if (o.id == *update.avatarId) found = o;
        if (!found) throw AccountException(QStringLiteral("VALIDATION_FAILED"));
        m_avatar = AccountAvatar{found->id, found->url};
    }
    if (update.mobile) m_mobile = update.mobile;
    else if (update.removeMobile) m_mobile.reset();
    Account account = current();
    // Name and username go only into the returned account. A later fetch shows them once the
    // caller has written them to the session, which the edit controller does after a save.
    if (update.displayName) account.displayName = *update.displayName;
    if (update.username) account.username = update.username->isEmpty() ? std::nullopt : update.username;
    co_return AccountUpdateResult{account, std::nullopt};
}

QCoro::Task<QList<AvatarPack>> DemoAccountRepository::fetchAvatarPacks() {
    // Builds ids from the slug: "neon" gives the pack "demo-neon" with avatars "demo-neon-1" to
    // "demo-neon-4". They are the same on each call, so an id picked earlier can still be found
    // during an update.
    auto pack = [](const char *slug, const char *en, const QString &fa, int count) {
        AvatarPack p;
        p.id = QStringLiteral("demo-") + QString::fromLatin1(slug);
        p.slug = QString::fromLatin1(slug);
        p.names = {{QStringLiteral("en"), QString::fromLatin1(en)}, {QStringLiteral("fa"), fa}};
        for (int i = 1; i <= count; ++i) p.avatars.append({p.id + QLatin1Char('-') + QString::number(i), std::nullopt});
        return p;
    };
    co_return QList<AvatarPack>{pack("classics", "Classics", QStringLiteral("کلاسیک"), 6),
                                pack("neon", "Neon", QStringLiteral("نئون"), 4),
                                pack("legends", "Legends", QStringLiteral("اسطوره‌ها"), 4)};
}

namespace {

// Holds the one slot for the remote repository. Being a function-local static, it is created on
// first use and does not depend on the initialisation order of other globals.
std::unique_ptr<RemoteAccountRepository> &installedAccounts() {
    static std::unique_ptr<RemoteAccountRepository> repository;
    return repository;
}

} // namespace

// The choice is made on each call. A reference obtained before initAppAccountRepository keeps
// pointing at the demo repository, so initialise before handing references out.
AccountRepository &appAccountRepository() {
    if (installedAccounts()) return *installedAccounts();
    static DemoAccountRepository demo(appAuthRepository());
    return demo;
}

// Repeated calls change nothing, so references to the installed repository stay valid.
void initAppAccountRepository() {
    if (!installedAccounts()) installedAccounts() = std::make_unique<RemoteAccountRepository>(appApiClient());
}

// Each digit maps to one ASCII digit by its offset in its block: U+06F5 is 5 past U+06F0 and
// becomes '5'. The length is unchanged, and other characters pass through.
QString toAsciiDigits(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

// Makes spellings of one number comparable: "(0912) 345-6789" becomes "9123456789". Text of zeros
// only becomes empty, which callers treat as no number. A "+" is kept, so validateMobile refuses
// it.
QString normalizeMobileNumber(const QString &text) {
    QString out;
    for (QChar c : toAsciiDigits(text))
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('(') && c != QLatin1Char(')')) out.append(c);
    qsizetype zeros = 0;
    while (zeros < out.size() && out[zeros] == QLatin1Char('0')) ++zeros;
    return out.mid(zeros);
}

QString normalizeUsername(const QString &text) {
    return text.trimmed().toLower();
}

std::optional<AccountFieldError> validateAccountName(const QString &name) {
    const QString t = name.trimmed();
    if (t.isEmpty()) return AccountFieldError::NameRequired;
    // The length is counted in UTF-16 units after trimming, so a character outside the basic plane
    // counts as two.
    if (t.size() > 60) return AccountFieldError::NameTooLong;
    return std::nullopt;
}

// Checks the normalised form, so "  Sara.K " is judged as "sara.k". Leaving the field empty is
// fine for an account that has no username yet, but an existing one may not be blanked.
std::optional<AccountFieldError> validateUsername(const QString &text, bool hadUsername) {
    // One end character, 1 to 28 middle ones and another end character make 3 to 30 in total. Dots
    // and underscores may stand only inside: "a.b" passes, ".ab" does not.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9](?:[a-z0-9._]{1,28}[a-z0-9])$"));
    const QString u = normalizeUsername(text);
    if (u.isEmpty()) return hadUsername ? std::optional(AccountFieldError::UsernameRequired) : std::nullopt;
    if (u.size() < 3) return AccountFieldError::UsernameTooShort;
    if (u.size() > 30) return AccountFieldError::UsernameTooLong;
    if (!pattern.match(u).hasMatch()) return AccountFieldError::UsernameInvalid;
    return std::nullopt;
}

// "+98" and " 98 " both give 98. The range is not checked here, so 0 or 5000 is returned as it is;
// validateMobile applies the limits.
std::optional<int> parseCountryCode(const QString &country) {
    const QString t = toAsciiDigits(country).remove(QLatin1Char('+')).trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<AccountFieldError> validateMobile(const QString &country, const QString &number) {
    const QString n = normalizeMobileNumber(number);
    // Without a number there is nothing to check, whatever the country field holds. The form uses
    // this state to remove a mobile.
    if (n.isEmpty()) return std::nullopt;
    const std::optional<int> code = parseCountryCode(country);
    // The country is tested before the number, so when both are wrong only the country error is
    // reported.
    if (!code || *code < 1 || *code > 999) return AccountFieldError::MobileCountryInvalid;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6,14}$"));
    if (!digits.match(n).hasMatch()) return AccountFieldError::MobileNumberInvalid;
    return std::nullopt;
}

} // namespace vel
