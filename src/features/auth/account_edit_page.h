#pragma once
// The account edit page and its picture sheet over AccountEditController:
// the texts of the controller's errors in the language in force, the
// preview picture, and the packs the sheet lists.

#include "core/utils/lifetime.h"
#include "features/auth/account.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vel {

// The art seed of a picture: stable for an id across runs (qHash is seeded
// per process, so it is not used here).
qint64 avatarArtSeed(const QString &id);
QString accountFieldErrorText(AccountFieldError error);

class AccountEditPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "ready" or "error".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString mobileCountry READ mobileCountry NOTIFY changed)
    Q_PROPERTY(QString mobileNumber READ mobileNumber NOTIFY changed)
    // The message under each field and whether it is an error (else a hint).
    Q_PROPERTY(QString nameMessage READ nameMessage NOTIFY changed)
    Q_PROPERTY(bool nameMessageIsError READ nameMessageIsError NOTIFY changed)
    Q_PROPERTY(QString usernameMessage READ usernameMessage NOTIFY changed)
    Q_PROPERTY(bool usernameMessageIsError READ usernameMessageIsError NOTIFY changed)
    Q_PROPERTY(QString mobileMessage READ mobileMessage NOTIFY changed)
    Q_PROPERTY(bool mobileMessageIsError READ mobileMessageIsError NOTIFY changed)
    Q_PROPERTY(QString saveErrorText READ saveErrorText NOTIFY changed)
    // "picked", "account", "session" or "placeholder"; the URL and seed for
    // the first two.
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(QString previewUrl READ previewUrl NOTIFY changed)
    Q_PROPERTY(qint64 previewSeed READ previewSeed NOTIFY changed)
    Q_PROPERTY(QString currentAvatarId READ currentAvatarId NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
public:
    // Over the app's account and authentication sources.
    explicit AccountEditPageModel(QObject *parent = nullptr);
    AccountEditPageModel(AuthRepository &auth, AccountRepository &accounts, QObject *parent = nullptr);
    ~AccountEditPageModel() override;

    AccountEditController &controller() { return *m_controller; }
    QString status() const;
    bool saving() const { return m_controller->saving(); }
    bool canSave() const { return m_controller->canSave(); }
    QString name() const { return m_controller->name(); }
    QString username() const { return m_controller->username(); }
    QString mobileCountry() const { return m_controller->mobileCountry(); }
    QString mobileNumber() const { return m_controller->mobileNumber(); }
    QString nameMessage() const { return fieldMessage(AccountField::Name).first; }
    bool nameMessageIsError() const { return fieldMessage(AccountField::Name).second; }
    QString usernameMessage() const { return fieldMessage(AccountField::Username).first; }
    bool usernameMessageIsError() const { return fieldMessage(AccountField::Username).second; }
    QString mobileMessage() const { return fieldMessage(AccountField::Mobile).first; }
    bool mobileMessageIsError() const { return fieldMessage(AccountField::Mobile).second; }
    QString saveErrorText() const;
    QString previewSource() const;
    QString previewUrl() const;
    qint64 previewSeed() const;
    QString currentAvatarId() const;
    QString email() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void retry() { start(); }
    Q_INVOKABLE void setName(const QString &text) { m_controller->setName(text); }
    Q_INVOKABLE void setUsername(const QString &text) { m_controller->setUsername(text); }
    Q_INVOKABLE void setMobileCountry(const QString &text) { m_controller->setMobileCountry(text); }
    Q_INVOKABLE void setMobileNumber(const QString &text) { m_controller->setMobileNumber(text); }
    // Does nothing unless the form can be saved; on success a toast and the
    // account hub.
    Q_INVOKABLE void save();
    // A picture chosen in the sheet.
    Q_INVOKABLE void pickAvatar(const QString &id, const QString &url);
    Q_INVOKABLE void back();

    // The save itself, for callers that await the outcome.
    QCoro::Task<bool> runSave();

signals:
    void changed();
    void saved();

private:
    std::pair<QString, bool> fieldMessage(AccountField field) const;

    AuthRepository &m_auth;
    // Shared with the running load or save, which may outlive the page.
    std::shared_ptr<AccountEditController> m_controller;
    LifeToken m_life;
};

class AvatarPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "failed", "empty" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    // [{ name, avatars: [{ id, url, seed, label, selected }] }], packs
    // without pictures left out.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString currentId READ currentId WRITE setCurrentId NOTIFY changed)
public:
    explicit AvatarPickerModel(QObject *parent = nullptr);
    AvatarPickerModel(AccountRepository &accounts, QObject *parent = nullptr);
    ~AvatarPickerModel() override;

    QString state() const;
    QVariantList sections() const;
    QString currentId() const { return m_currentId; }
    void setCurrentId(const QString &id);

    Q_INVOKABLE void load();
    QCoro::Task<> runLoad();

signals:
    void changed();

private:
    AccountRepository &m_accounts;
    std::optional<QList<AvatarPack>> m_packs;
    bool m_failed = false;
    QString m_currentId;
    int m_generation = 0;
    LifeToken m_life;
};

} // namespace vel
