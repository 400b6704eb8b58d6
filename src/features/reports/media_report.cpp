/*
 * Fetches the report form of a media item, collects the answers and sends them. The controller
 * moves through phases: Loading leads to Editing, or to LoadFailed or SignInRequired; submit()
 * goes from Editing to Submitting and ends in Submitted, or back in Editing with an error. The
 * repository builds the paths and turns JSON into a form and a submission into JSON. QML reads the
 * state as plain lists and maps after changed or formChanged. Both coroutines can outlive the
 * controller, so after a wait they look at a guarded pointer before touching members.
 */
#include "features/reports/media_report.h"

#include "app_localizations.h"
#include "core/build_config.h"
#include "core/l10n/l10n_support.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/api_errors.h"
#include "core/utils/async.h"
#include "core/version/semver.h"
#include "features/explore/form_encoding.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "features/auth/auth_support.h"

#include <QDebug>
#include <QPointer>

namespace vel {

QString cutUtf16(const QString &text, qsizetype units) {
    if (text.size() <= units) return text;
    qsizetype end = units;
    // A character outside the basic plane takes two units, and cutting between them would leave
    // half of one. "ab" plus an emoji has 4 units; cut to 3 it would end on the high surrogate, so
    // 2 units are kept.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    return text.left(end);
}

namespace {

// Takes the content from under "data" when that is an object, else the answer itself. The result
// refers into the argument, which must outlive it.
const Json &unwrap(const Json &answer) {
    const auto data = answer.find("data");
    if (data != answer.end() && data->is_object()) return *data;
    return answer;
}

// An array, or nothing for null and absent; another type fails the form.
const Json *listOf(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw JsonError(JsonError::Kind::WrongType, std::string(key), "not a list");
    return &*it;
}

// A word not listed here makes fromJson leave the question out, so a new kind of question does not
// break the form.
std::optional<ReportQuestionType> typeOf(const std::string &word) {
    if (word == "single_choice") return ReportQuestionType::singleChoice;
    if (word == "yes_no") return ReportQuestionType::yesNo;
    if (word == "text") return ReportQuestionType::text;
    return std::nullopt;
}

} // namespace

MediaReportForm MediaReportForm::fromJson(const Json &answer) {
    // An answer that is no object, such as a bare list, gives an empty form and no error, because
    // a key lookup on it finds nothing.
    const Json &o = unwrap(answer);
    MediaReportForm form;
    if (const Json *categories = listOf(o, "categories")) {
        for (const Json &c : *categories) {
            if (!c.is_object()) continue;
            const auto key = c.find("key");
            if (key == c.end() || !key->is_string()) continue;
            const QString k = json::toQString(key->get_ref<const std::string &>());
            // A missing label falls back to the key. A label of another type throws and fails the
            // whole form, whereas an entry without a usable key is merely skipped.
            form.categories.append({k, json::optional<QString>(c, "label").value_or(k)});
        }
    }
    if (const Json *questions = listOf(o, "questions")) {
        for (const Json &q : *questions) {
            if (!q.is_object()) continue;
            // The id, type and prompt come first: a question they rule out is
            // left out whatever the rest of it holds. Of a question kept, the
            // options and the key must have their types, or the form fails.
            const auto id = q.find("id");
            const auto type = q.find("type");
            const auto prompt = q.find("prompt");
            if (id == q.end() || !id->is_number_integer() || type == q.end() || !type->is_string() || prompt == q.end()
                || !prompt->is_string())
                continue;
            const auto kind = typeOf(type->get_ref<const std::string &>());
            const auto idValue = json::lenient<std::int64_t>(q, "id");
            // The integer test above also accepts unsigned values beyond the signed 64-bit range,
            // so the converted id is checked as well.
            if (!kind || !idValue) continue;
            QList<ReportOption> options;
            if (const Json *list = listOf(q, "options")) {
                for (const Json &opt : *list) {
                    if (!opt.is_object()) continue;
                    const auto value = opt.find("value");
                    if (value == opt.end() || !value->is_string()) continue;
                    const QString v = json::toQString(value->get_ref<const std::string &>());
                    options.append({v, json::optional<QString>(opt, "label").value_or(v)});
                }
            }
            // Without options it could never be answered, and if required it would keep
            // canSubmit() false for good.
            if (*kind == ReportQuestionType::singleChoice && options.isEmpty()) continue;
            const auto description = json::lenient<QString>(q, "description");
            (void)json::optional<QString>(q, "key");
            ReportQuestion question;
            question.id = *idValue;
            question.prompt = json::toQString(prompt->get_ref<const std::string &>());
            if (description && !description->trimmed().isEmpty()) question.description = description->trimmed();
            question.type = *kind;
            question.options = std::move(options);
            const auto required = q.find("required");
            // Only a literal true counts; 1 or "true" leaves the question optional.
            question.required = required != q.end() && required->is_boolean() && required->get<bool>();
            form.questions.append(std::move(question));
        }
    }
    return form;
}

Json MediaReportSubmission::toJson() const {
    Json out = Json::object();
    out["category"] = json::toStd(category);
    const QString trimmed = description.trimmed();
    // A blank description is left out, not sent as empty text.
    if (!trimmed.isEmpty()) out["description"] = json::toStd(trimmed);
    Json answersJson = Json::object();
    for (const auto &[id, answer] : answers) {
        // JSON object keys are text, so a yes to question 12 is sent as "12": true. Choices and
        // free text go as strings.
        const std::string key = std::to_string(id);
        if (const auto *text = std::get_if<QString>(&answer)) answersJson[key] = json::toStd(*text);
        else answersJson[key] = std::get<bool>(answer);
    }
    out["answers"] = std::move(answersJson);
    out["platform"] = json::toStd(platform);
    if (appVersion) out["app_version"] = json::toStd(*appVersion);
    return out;
}

QString RemoteMediaReportRepository::path(const QString &mediaId, const QString &segment) {
    // Encoding keeps an id within its own path segment: a slash in it becomes %2F and does not
    // start another segment.
    return QStringLiteral("/media/") + encodeUriComponent(mediaId) + QLatin1Char('/') + segment;
}

QCoro::Task<MediaReportForm> RemoteMediaReportRepository::form(QString mediaId) {
    // The id is taken by value because the coroutine may resume after the caller's string is gone.
    const Json answer = co_await m_client.get(path(mediaId, QStringLiteral("report-form")));
    co_return MediaReportForm::fromJson(answer);
}

QCoro::Task<MediaReportReceipt> RemoteMediaReportRepository::submit(QString mediaId, MediaReportSubmission submission) {
    const Json answer = co_await m_client.post(path(mediaId, QStringLiteral("reports")), submission.toJson(), true);
    const Json &o = unwrap(answer);
    const auto id = o.find("id");
    // Nothing of the answer is kept. The id and status are only checked for their types; a wrong
    // one throws, and the controller then reports the send as failed. An absent or null id passes.
    if (id != o.end() && !id->is_null() && !id->is_number()) throw JsonError(JsonError::Kind::WrongType, "id", "not a number");
    (void)json::optional<std::string>(o, "status");
    co_return MediaReportReceipt{};
}

MediaReportRepository &appMediaReportRepository() {
    static RemoteMediaReportRepository repository(appApiClient());
    return repository;
}

QString reportCategoryLabel(const AppLocalizations &t, const QString &key, const QString &fallback) {
    using Getter = QString (AppLocalizations::*)() const;
    // Keys known here use the application's own translation, even when the service sent a label.
    // The service's label serves only for keys not in the table.
    static const std::pair<const char *, Getter> known[] = {
        {"wont_play", &AppLocalizations::reportCategoryWontPlay},
        {"buffering", &AppLocalizations::reportCategoryBuffering},
        {"audio_video_sync", &AppLocalizations::reportCategoryAudioVideoSync},
        {"wrong_audio_language", &AppLocalizations::reportCategoryWrongAudioLanguage},
        {"subtitle_problem", &AppLocalizations::reportCategorySubtitleProblem},
        {"bad_quality", &AppLocalizations::reportCategoryBadQuality},
        {"wrong_info", &AppLocalizations::reportCategoryWrongInfo},
        {"wrong_cover", &AppLocalizations::reportCategoryWrongCover},
        {"download_problem", &AppLocalizations::reportCategoryDownloadProblem},
        {"inappropriate", &AppLocalizations::reportCategoryInappropriate},
        {"other", &AppLocalizations::reportCategoryOther},
    };
    for (const auto &[k, getter] : known)
        if (key == QLatin1String(k)) return (t.*getter)();
    return fallback;
}

// ---- the sheet's controller

MediaReportController::MediaReportController(QObject *parent)
    : MediaReportController(QString(), appMediaReportRepository(), parent) {}

MediaReportController::MediaReportController(QString mediaId, MediaReportRepository &repository, QObject *parent,
                                             VersionSource version, std::function<QString()> platform)
    : QObject(parent), m_mediaId(std::move(mediaId)), m_repository(repository), m_version(std::move(version)),
      m_platform(std::move(platform)) {
    // An empty source gets the installed version and the build's platform. Construction loads
    // nothing; that waits for loadWhenReady() or reload().
    if (!m_version) m_version = [] { return readInstalledAppVersion(); };
    if (!m_platform) m_platform = [] { return QString::fromLatin1(build::kPlatformName); };
}

MediaReportController::~MediaReportController() { dispose(); }

// Nothing clears the flag again. It silences both signals and makes load() discard its result, but
// a report already being sent still goes out.
void MediaReportController::dispose() { m_disposed = true; }

void MediaReportController::notifyChanged() {
    if (!m_disposed) emit changed();
}

void MediaReportController::notifyFormChanged() {
    if (!m_disposed) emit formChanged();
}

void MediaReportController::setMediaId(const QString &id) {
    if (id == m_mediaId) return;
    m_mediaId = id;
    notifyChanged();
    loadWhenReady();
}

void MediaReportController::loadWhenReady() {
    m_loadWanted = true;
    // May be called before the id is known: it returns here, and setMediaId() calls it again once
    // an id arrives. It starts at most one load; later ones come from reload().
    if (m_loadStarted || m_mediaId.isEmpty() || m_form || m_phase != MediaReportPhase::Loading) return;
    // Set before reload(), because load() emits changed at once and a handler calling back here
    // would still find the Loading phase and no form.
    m_loadStarted = true;
    reload();
}

QCoro::Task<> MediaReportController::load() {
    // Set again on each call, so a retry after a failure shows as loading.
    m_phase = MediaReportPhase::Loading;
    notifyChanged();
    QPointer<MediaReportController> self(this);
    std::optional<MediaReportForm> form;
    bool needsSignIn = false;
    // A copy, since the id can change or the controller vanish during the wait. The handler below
    // runs before self is checked and so uses locals only.
    const QString mediaId = m_mediaId;
    try {
        form = co_await m_repository.form(mediaId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A failure that signing in would cure gets its own phase, so that the sheet can offer
        // signIn() and not just a retry.
        needsSignIn = failureNeedsSignIn(error);
        // The sheet only says that it failed; the log says why.
        qWarning().noquote() << QStringLiteral("[report] the report form of \"%1\" did not load: %2")
                                    .arg(mediaId, describeException(error));
    }
    if (!self || m_disposed) co_return;
    if (form) {
        m_form = std::move(form);
        m_phase = MediaReportPhase::Editing;
    } else {
        m_phase = needsSignIn ? MediaReportPhase::SignInRequired : MediaReportPhase::LoadFailed;
    }
    // Moving out of an optional leaves it engaged, so this still tells whether a form arrived. The
    // signals come after the form and the phase are both set, so a handler sees them together.
    if (form) notifyFormChanged();
    notifyChanged();
}

void MediaReportController::reload() { fireAndForget(load(), QStringLiteral("[report] ")); }

void MediaReportController::signIn() { goSignInFromHere(); }

void MediaReportController::selectCategory(const QString &key) {
    m_category = key;
    notifyChanged();
}

void MediaReportController::setDescription(const QString &text) {
    const QString cut = cutUtf16(text, kDescriptionLimit);
    // Compared after the cut: typing past the limit leaves the kept text the same and announces
    // nothing.
    if (cut == m_description) return;
    m_description = cut;
    notifyChanged();
}

// The pointer leads into m_answers and is good only until setAnswer() next changes the list. Null
// means not answered.
const ReportAnswer *MediaReportController::answerOf(qint64 questionId) const {
    for (const auto &[id, answer] : m_answers)
        if (id == questionId) return &answer;
    return nullptr;
}

void MediaReportController::setAnswer(qint64 questionId, std::optional<ReportAnswer> answer) {
    if (answer) {
        if (auto *text = std::get_if<QString>(&*answer)) {
            // Blank text counts as no answer and removes the entry. canSubmit() relies on this: an
            // entry that exists is a real answer. Other text is kept with its spaces, only cut to
            // the limit.
            if (text->trimmed().isEmpty()) answer.reset();
            else *text = cutUtf16(*text, kAnswerLimit);
        }
    }
    const auto it = std::find_if(m_answers.begin(), m_answers.end(), [&](const auto &entry) { return entry.first == questionId; });
    if (!answer) {
        if (it != m_answers.end()) m_answers.erase(it);
    } else if (it != m_answers.end()) {
        // Replacing in place keeps the entry's position and holds each question to one entry.
        it->second = *answer;
    } else {
        m_answers.emplace_back(questionId, *answer);
    }
    notifyChanged();
}

void MediaReportController::setTextAnswer(qint64 questionId, const QString &text) { setAnswer(questionId, ReportAnswer{text}); }

void MediaReportController::chooseYesNo(qint64 questionId, bool value) {
    const ReportAnswer *current = answerOf(questionId);
    // Choosing the standing value again takes the answer back: with yes stored, choosing yes
    // removes it and choosing no replaces it. The type is tested before std::get, which throws on
    // the other alternative.
    const bool standing = current && std::holds_alternative<bool>(*current) && std::get<bool>(*current) == value;
    setAnswer(questionId, standing ? std::nullopt : std::optional<ReportAnswer>(value));
}

void MediaReportController::chooseOption(qint64 questionId, const QString &value) {
    const ReportAnswer *current = answerOf(questionId);
    // Works like chooseYesNo(), with the option's value as text. A different value replaces the
    // stored one, so one option stands at a time.
    const bool standing = current && std::holds_alternative<QString>(*current) && std::get<QString>(*current) == value;
    setAnswer(questionId, standing ? std::nullopt : std::optional<ReportAnswer>(value));
}

bool MediaReportController::canSubmit() const {
    // Only Editing allows sending, which rules out a second send while one runs and another after
    // success. A form without required questions needs just a category.
    if (m_phase != MediaReportPhase::Editing || !m_category || !m_form) return false;
    for (const ReportQuestion &q : m_form->questions)
        if (q.required && !answerOf(q.id)) return false;
    return true;
}

QCoro::Task<bool> MediaReportController::submit() {
    if (!canSubmit()) co_return false;
    // Set before the first wait, so a second press meanwhile fails canSubmit().
    m_phase = MediaReportPhase::Submitting;
    m_submitError = MediaReportSubmitError::None;
    notifyChanged();
    QPointer<MediaReportController> self(this);
    std::optional<QString> version;
    // The version is optional: if it cannot be read, the report goes without it.
    try {
        version = co_await m_version();
    } catch (...) {
    }
    // Only destruction stops the report here. If the sheet was merely disposed during the wait, it
    // is still sent.
    if (!self) co_return false;
    if (version) version = cutUtf16(*version, kVersionLimit);
    // Built after the version is known, so an edit made during that wait is included; later edits
    // are not, as this copy is what gets sent. canSubmit() made sure of the category.
    MediaReportSubmission submission{*m_category, m_description, m_answers, m_platform(), version};
    std::optional<MediaReportSubmitError> error;
    try {
        (void)co_await m_repository.submit(m_mediaId, std::move(submission));
    } catch (const ApiException &e) {
        // 429 is HTTP's "Too Many Requests", told apart so that the user can be asked to wait.
        error = e.statusCode() == 429 ? MediaReportSubmitError::RateLimited : MediaReportSubmitError::Failed;
    } catch (...) {
        error = MediaReportSubmitError::Failed;
    }
    // The caller still learns the outcome when the sheet is gone; only the local error is read for
    // it.
    if (!self || m_disposed) co_return !error;
    if (error) {
        m_submitError = *error;
        // Back to Editing with category, description and answers untouched, so the user can send
        // again. The error stays until the next attempt clears it.
        m_phase = MediaReportPhase::Editing;
    } else {
        m_phase = MediaReportPhase::Submitted;
    }
    notifyChanged();
    co_return !error;
}

void MediaReportController::send() { fireAndForget(submit(), QStringLiteral("[report] ")); }

QVariantList MediaReportController::categoriesForQml() const {
    QVariantList out;
    if (!m_form) return out;
    const AppLocalizations &texts = currentLocalizations();
    // Labels are looked up at each read and so follow the current language.
    for (const ReportCategory &c : m_form->categories)
        out.append(QVariantMap{{QStringLiteral("key"), c.key}, {QStringLiteral("label"), reportCategoryLabel(texts, c.key, c.label)}});
    return out;
}

QVariantList MediaReportController::questionsForQml() const {
    QVariantList out;
    if (!m_form) return out;
    // Indexed by the numeric value of the question type, so the order must match the enum and a
    // new type needs its word here.
    static const char *types[] = {"singleChoice", "yesNo", "text"};
    for (const ReportQuestion &q : m_form->questions) {
        QVariantList options;
        for (const ReportOption &o : q.options)
            options.append(QVariantMap{{QStringLiteral("value"), o.value}, {QStringLiteral("label"), o.label}});
        out.append(QVariantMap{{QStringLiteral("id"), q.id},
                               {QStringLiteral("prompt"), q.prompt},
                               {QStringLiteral("description"), q.description.value_or(QString())},
                               {QStringLiteral("type"), QString::fromLatin1(types[static_cast<int>(q.type)])},
                               {QStringLiteral("required"), q.required},
                               {QStringLiteral("options"), options}});
    }
    return out;
}

QVariantMap MediaReportController::answersForQml() const {
    QVariantMap out;
    // The map's keys must be text, so QML looks an answer up by the id as a string. Values keep
    // their type, bool or text, and an unanswered question has no entry.
    for (const auto &[id, answer] : m_answers)
        out.insert(QString::number(id), std::holds_alternative<bool>(answer) ? QVariant(std::get<bool>(answer))
                                                                             : QVariant(std::get<QString>(answer)));
    return out;
}

} // namespace vel
