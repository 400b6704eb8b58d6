#pragma once
// Problem reports on a title: the form the service defines per title, the
// report a user sends, their data source, and the sheet's controller.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace vel {

class ApiClient;
class AppLocalizations;

enum class ReportQuestionType { singleChoice, yesNo, text };

struct ReportOption {
    QString value;
    QString label;
};

struct ReportQuestion {
    qint64 id = 0;
    QString prompt;
    std::optional<QString> description;
    ReportQuestionType type = ReportQuestionType::text;
    QList<ReportOption> options;
    bool required = false;
};

struct ReportCategory {
    QString key;
    QString label;
};

struct MediaReportForm {
    QList<ReportCategory> categories;
    QList<ReportQuestion> questions;
    // Throws JsonError where the form is unusable as a whole.
    static MediaReportForm fromJson(const Json &answer);
};

using ReportAnswer = std::variant<QString, bool>;
// Insertion-ordered: a changed answer keeps its place.
using ReportAnswers = std::vector<std::pair<qint64, ReportAnswer>>;

struct MediaReportSubmission {
    QString category;
    QString description;
    ReportAnswers answers;
    QString platform;
    std::optional<QString> appVersion;
    Json toJson() const;
};

struct MediaReportReceipt {};

class MediaReportRepository {
public:
    virtual ~MediaReportRepository() = default;
    virtual QCoro::Task<MediaReportForm> form(QString mediaId) = 0;
    virtual QCoro::Task<MediaReportReceipt> submit(QString mediaId, MediaReportSubmission submission) = 0;
};

class RemoteMediaReportRepository final : public MediaReportRepository {
public:
    explicit RemoteMediaReportRepository(ApiClient &client) : m_client(client) {}
    QCoro::Task<MediaReportForm> form(QString mediaId) override;
    QCoro::Task<MediaReportReceipt> submit(QString mediaId, MediaReportSubmission submission) override;
    // "/media/" + the id as one encoded component + "/" + segment.
    static QString path(const QString &mediaId, const QString &segment);

private:
    ApiClient &m_client;
};

MediaReportRepository &appMediaReportRepository();

// The client's own label for a known key, else the service's.
QString reportCategoryLabel(const AppLocalizations &texts, const QString &key, const QString &fallback);

// Cuts to at most `units` UTF-16 code units without splitting a surrogate pair.
QString cutUtf16(const QString &text, qsizetype units);

namespace ReportEnums {
Q_NAMESPACE
QML_ELEMENT
// SignInRequired: the service keeps its form for signed-in users.
enum class MediaReportPhase { Loading, LoadFailed, Editing, Submitting, Submitted, SignInRequired };
Q_ENUM_NS(MediaReportPhase)
enum class MediaReportSubmitError { None, RateLimited, Failed };
Q_ENUM_NS(MediaReportSubmitError)
} // namespace ReportEnums
using ReportEnums::MediaReportPhase;
using ReportEnums::MediaReportSubmitError;

class MediaReportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mediaId READ mediaId WRITE setMediaId NOTIFY changed)
    Q_PROPERTY(vel::ReportEnums::MediaReportPhase phase READ phase NOTIFY changed)
    Q_PROPERTY(vel::ReportEnums::MediaReportSubmitError submitError READ submitError NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY changed)
    // The form's own lists change only with the form (and the language of
    // its labels), never with a choice: the chips and fields built from them
    // stay, and so does the focus on the one chosen or typed into.
    // [{key, label}]
    Q_PROPERTY(QVariantList categories READ categoriesForQml NOTIFY formChanged)
    // [{id, prompt, description, type ("text"|"yesNo"|"singleChoice"), required, options: [{value, label}]}]
    Q_PROPERTY(QVariantList questions READ questionsForQml NOTIFY formChanged)
    // Question id (as text) → the answer (text or bool); absent when unanswered.
    Q_PROPERTY(QVariantMap answers READ answersForQml NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
public:
    using VersionSource = std::function<QCoro::Task<std::optional<QString>>()>;
    static constexpr qsizetype kDescriptionLimit = 2000;
    static constexpr qsizetype kAnswerLimit = 500;
    static constexpr qsizetype kVersionLimit = 32;

    // Over the app's repository; the page sets the media id, then load().
    explicit MediaReportController(QObject *parent = nullptr);
    MediaReportController(QString mediaId, MediaReportRepository &repository, QObject *parent = nullptr,
                          VersionSource version = {}, std::function<QString()> platform = {});
    ~MediaReportController() override;

    QString mediaId() const { return m_mediaId; }
    void setMediaId(const QString &id);
    MediaReportPhase phase() const { return m_phase; }
    MediaReportSubmitError submitError() const { return m_submitError; }
    const std::optional<MediaReportForm> &form() const { return m_form; }
    QString selectedCategory() const { return m_category.value_or(QString()); }
    const ReportAnswers &answers() const { return m_answers; }
    QString description() const { return m_description; }
    bool canSubmit() const;
    QVariantList categoriesForQml() const;
    QVariantList questionsForQml() const;
    QVariantMap answersForQml() const;

    QCoro::Task<> load();
    // The sheet is up: the form loads as soon as the media id is known (the
    // sheet's properties may reach it after it is made), and only once.
    Q_INVOKABLE void loadWhenReady();
    QCoro::Task<bool> submit();
    Q_INVOKABLE void selectCategory(const QString &key);
    Q_INVOKABLE void setDescription(const QString &text);
    void setAnswer(qint64 questionId, std::optional<ReportAnswer> answer);
    Q_INVOKABLE void setTextAnswer(qint64 questionId, const QString &text);
    // Yes or no; choosing the standing answer clears it.
    Q_INVOKABLE void chooseYesNo(qint64 questionId, bool value);
    // Choosing the standing option clears it.
    Q_INVOKABLE void chooseOption(qint64 questionId, const QString &value);
    Q_INVOKABLE void reload();
    // The sign-in page, returning to the current location afterwards.
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void send();
    Q_INVOKABLE void dispose();

signals:
    void changed();
    void formChanged();

private:
    void notifyChanged();
    void notifyFormChanged();
    const ReportAnswer *answerOf(qint64 questionId) const;

    QString m_mediaId;
    MediaReportRepository &m_repository;
    VersionSource m_version;
    std::function<QString()> m_platform;
    MediaReportPhase m_phase = MediaReportPhase::Loading;
    std::optional<MediaReportForm> m_form;
    std::optional<QString> m_category;
    ReportAnswers m_answers;
    QString m_description;
    MediaReportSubmitError m_submitError = MediaReportSubmitError::None;
    bool m_disposed = false;
    bool m_loadWanted = false;
    bool m_loadStarted = false;
};

} // namespace vel
