/*
 * Turns the state of an AccountEditController into strings and flags that QML can bind to, and
 * lists avatar packs for a picker. Getters compute their result on each read, so one changed
 * signal is enough to refresh texts, preview and sections after an edit, a session event or a
 * language switch. Slow work runs as coroutines handed to fireAndForget; they share ownership of
 * the controller or test a LifeWatch before touching the model again. A save that succeeds shows a
 * toast, emits saved and returns to "/auth".
 */
#include "features/auth/account_edit_page.h"

#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"

#include <QVariantMap>

#include "app_localizations.h"

namespace vel {

namespace account_edit_detail {
const QString kPrefix = QStringLiteral("[account] ");
} // namespace account_edit_detail

using namespace account_edit_detail;

// One UTF-16 unit is mixed in per step and the final mask drops the top bit: "a" hashes to
// 3826002220 and comes out as 1678518572. An empty id would give 18652613, so a caller that wants
// 0 for "no picture" has to test for it first.
qint64 avatarArtSeed(const QString &id) {
    // FNV-1a over the UTF-16 code units, kept non-negative.
    quint32 h = 2166136261u;
    for (QChar c : id) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return qint64(h & 0x7fffffffu);
}

QString accountFieldErrorText(AccountFieldError error) {
    const AppLocalizations &t = currentLocalizations();
    switch (error) {
    case AccountFieldError::NameRequired: return t.accountEditErrNameRequired();
    case AccountFieldError::NameTooLong: return t.accountEditErrNameTooLong();
    case AccountFieldError::UsernameRequired: return t.accountEditErrUsernameRequired();
    case AccountFieldError::UsernameTooShort: return t.accountEditErrUsernameTooShort();
    case AccountFieldError::UsernameTooLong: return t.accountEditErrUsernameTooLong();
    case AccountFieldError::UsernameInvalid: return t.accountEditErrUsernameInvalid();
    case AccountFieldError::MobileCountryInvalid: return t.accountEditErrMobileCountry();
    case AccountFieldError::MobileNumberInvalid: return t.accountEditErrMobileNumber();
    case AccountFieldError::UsernameTaken: return t.accountEditErrUsernameTaken();
    }
    return {};
}

AccountEditPageModel::AccountEditPageModel(QObject *parent)
    : AccountEditPageModel(appAuthRepository(), appAccountRepository(), parent) {}

AccountEditPageModel::AccountEditPageModel(AuthRepository &auth, AccountRepository &accounts, QObject *parent)
    : QObject(parent), m_auth(auth), m_controller(std::make_shared<AccountEditController>(auth, accounts)) {
    connect(m_controller.get(), &AccountEditController::changed, this, &AccountEditPageModel::changed);
    // The messages are texts of the language in force.
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &AccountEditPageModel::changed);
    // The e-mail line and the session's picture follow the session.
    connect(&auth, &AuthRepository::authState, this, &AccountEditPageModel::changed);
}

AccountEditPageModel::~AccountEditPageModel() {
    // The watches end first, then the controller is cut off before dispose(), so nothing it emits
    // while closing reaches a model under destruction. The controller object itself may live on in
    // a load or save that shares it.
    m_life.end();
    disconnect(m_controller.get(), nullptr, this, nullptr);
    m_controller->dispose();
}

QString AccountEditPageModel::status() const {
    switch (m_controller->status()) {
    case AccountEditStatus::Loading: return QStringLiteral("loading");
    case AccountEditStatus::Ready: return QStringLiteral("ready");
    case AccountEditStatus::Error: return QStringLiteral("error");
    }
    return QStringLiteral("loading");
}

// The first match wins: the controller's field error, then the server's message, then a neutral
// hint. A username that is too short shows its length error even if a server message is held for
// the same field; the hint returns once both are gone.
std::pair<QString, bool> AccountEditPageModel::fieldMessage(AccountField field) const {
    if (const auto error = m_controller->fieldError(field)) return {accountFieldErrorText(*error), true};
    if (const auto message = m_controller->serverMessage(field)) return {*message, true};
    const AppLocalizations &t = currentLocalizations();
    switch (field) {
    case AccountField::Name: return {QString(), false};
    case AccountField::Username: return {t.accountEditUsernameHint(), false};
    case AccountField::Mobile: return {t.accountEditMobileHint(), false};
    }
    return {QString(), false};
}

QString AccountEditPageModel::saveErrorText() const {
    const auto &error = m_controller->saveError();
    if (!error) return {};
    const AppLocalizations &t = currentLocalizations();
    // A network failure ignores any stored save message. Other failures prefer that message, with
    // an empty one counted as none.
    if (*error == AccountSaveError::Network) return t.accountEditSaveNetwork();
    if (const auto &message = m_controller->saveMessage(); message && !message->isEmpty()) return *message;
    return t.accountEditSaveGeneric();
}

// The order picked, then account, must stay the same in previewUrl and currentAvatarId, or the
// page would pair one picture's source with another's URL or seed.
QString AccountEditPageModel::previewSource() const {
    if (m_controller->pickedAvatar()) return QStringLiteral("picked");
    const auto &baseline = m_controller->baseline();
    if (baseline && baseline->avatar) return QStringLiteral("account");
    if (m_auth.currentSession()) return QStringLiteral("session");
    return QStringLiteral("placeholder");
}

QString AccountEditPageModel::previewUrl() const {
    // A picked picture without a URL yields an empty string here and does not fall through to the
    // account's URL, which belongs to a different picture.
    if (const auto &picked = m_controller->pickedAvatar()) return picked->url.value_or(QString());
    const auto &baseline = m_controller->baseline();
    if (baseline && baseline->avatar) return baseline->avatar->url.value_or(QString());
    return {};
}

qint64 AccountEditPageModel::previewSeed() const {
    const QString id = currentAvatarId();
    return id.isEmpty() ? 0 : avatarArtSeed(id);
}

QString AccountEditPageModel::currentAvatarId() const {
    if (const auto &picked = m_controller->pickedAvatar()) return picked->id;
    const auto &baseline = m_controller->baseline();
    if (baseline && baseline->avatar) return baseline->avatar->id;
    return {};
}

QString AccountEditPageModel::email() const {
    const std::optional<Session> session = m_auth.currentSession();
    return session ? session->email : QString();
}

namespace account_edit_detail {
// The by-value parameter lives in the coroutine frame and keeps the controller alive until the
// load ends. With a reference, destroying the page during the load could leave it dangling.
QCoro::Task<> loadKeepingAlive(std::shared_ptr<AccountEditController> controller) {
    co_await controller->load();
}
} // namespace account_edit_detail

void AccountEditPageModel::start() { fireAndForget(loadKeepingAlive(m_controller), kPrefix); }

void AccountEditPageModel::save() {
    // runSave makes no such check of its own, so code that awaits it directly skips this gate.
    if (!m_controller->canSave()) return;
    fireAndForget(runSave(), kPrefix);
}

QCoro::Task<bool> AccountEditPageModel::runSave() {
    const LifeWatch alive = m_life.watch();
    // A local copy, because m_controller goes away with the page while the save may still be
    // running.
    const std::shared_ptr<AccountEditController> controller = m_controller;
    auto saving = controller->save();
    const bool ok = co_await std::move(saving);
    // A page destroyed during the save also gives false, even if the save succeeded: there is then
    // no model left to emit saved, and no toast or navigation follows.
    if (!ok || !alive) co_return false;
    chrome::ChromeToasts::instance().success(currentLocalizations().accountEditSaved());
    // Nothing after this signal uses a member of the model.
    emit saved();
    // The saved form is never to be come back to: its entry goes back to
    // the account page.
    appHistory().returnTo(appRouter(), QStringLiteral("/auth"));
    co_return true;
}

void AccountEditPageModel::pickAvatar(const QString &id, const QString &url) {
    if (id.isEmpty()) return;
    // An empty URL from QML becomes nullopt, so "no URL" has one form in the controller;
    // previewUrl turns it back into an empty string.
    m_controller->pickAvatar(AvatarOption{id, url.isEmpty() ? std::nullopt : std::optional<QString>(url)});
}

void AccountEditPageModel::back() { appBack(appRouter(), QStringLiteral("/auth"), appHistory()); }

AvatarPickerModel::AvatarPickerModel(QObject *parent) : AvatarPickerModel(appAccountRepository(), parent) {}
AvatarPickerModel::AvatarPickerModel(AccountRepository &accounts, QObject *parent)
    : QObject(parent), m_accounts(accounts) {
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &AvatarPickerModel::changed);
}
AvatarPickerModel::~AvatarPickerModel() { m_life.end(); }

QString AvatarPickerModel::state() const {
    if (m_failed) return QStringLiteral("failed");
    // No packs means loading, which is also the answer before the first load(). Packs that are all
    // without pictures give "empty", not "ready".
    if (!m_packs) return QStringLiteral("loading");
    for (const AvatarPack &pack : *m_packs)
        if (!pack.avatars.isEmpty()) return QStringLiteral("ready");
    return QStringLiteral("empty");
}

QVariantList AvatarPickerModel::sections() const {
    QVariantList out;
    if (!m_packs || m_failed) return out;
    const AppLocalizations &t = currentLocalizations();
    const QString language = t.localeName();
    for (const AvatarPack &pack : *m_packs) {
        if (pack.avatars.isEmpty()) continue;
        const QString name = pack.nameFor(language);
        QVariantList avatars;
        // Counted anew for each pack and raised before use, so the labels in every section start
        // at 1.
        int position = 0;
        for (const AvatarOption &option : pack.avatars) {
            ++position;
            avatars.append(QVariantMap{
                {QStringLiteral("id"), option.id},
                {QStringLiteral("url"), option.url.value_or(QString())},
                {QStringLiteral("seed"), avatarArtSeed(option.id)},
                {QStringLiteral("label"), t.avatarPickerTileLabel(QString::number(position), name)},
                {QStringLiteral("selected"), !m_currentId.isEmpty() && option.id == m_currentId},
            });
        }
        out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("avatars"), avatars}});
    }
    return out;
}

void AvatarPickerModel::setCurrentId(const QString &id) {
    // Without this test, writing the same id again would make every bound section rebuild for
    // nothing.
    if (id == m_currentId) return;
    m_currentId = id;
    emit changed();
}

void AvatarPickerModel::load() { fireAndForget(runLoad(), kPrefix); }

QCoro::Task<> AvatarPickerModel::runLoad() {
    const LifeWatch alive = m_life.watch();
    // Marks this run as the newest. If load() is called twice, the runs hold 1 and 2; when the
    // first one's reply arrives, 1 no longer equals 2 and it is dropped.
    const int generation = ++m_generation;
    m_failed = false;
    m_packs.reset();
    // Sent before the wait so the sheet leaves its old packs or failure and shows "loading".
    emit changed();
    std::optional<QList<AvatarPack>> packs;
    try {
        packs = co_await m_accounts.fetchAvatarPacks();
    } catch (const std::exception &) {
        packs.reset();
    }
    // The life test has to come first, since m_generation is a member and may be read only while
    // the model exists.
    if (!alive || generation != m_generation) co_return;
    if (packs) m_packs = std::move(packs);
    else m_failed = true;
    emit changed();
}

} // namespace vel
