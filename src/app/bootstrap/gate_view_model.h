#pragma once
// What the start-up gate shows for the configuration's state, in the gate's
// own language (the device's when it is English or Persian, else Persian;
// replaced once by the stored language setting), and the user's operations
// on the bootstrap controller. The app's settings do not exist yet.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class BootstrapController;
class PreferencesStore;
struct UpdateDecision;

class GateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the process entry")
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool offlineAction READ offlineAction NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    Q_PROPERTY(bool updating READ updating NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    // The gate's texts in its own language, by their table names.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // What the update screen draws, ready to show: formatted versions, the
    // picked release note, the progress and error texts, the two links.
    Q_PROPERTY(QVariantMap update READ update NOTIFY changed)
public:
    enum class View { Splash, Panel, Update };
    Q_ENUM(View)

    struct Dependencies {
        BootstrapController *controller = nullptr;
        // The device's language code; empty: the system locale's.
        QString deviceLanguage;
        // "settings.language_code" as stored, or none; empty function: the
        // app's preferences.
        std::function<std::optional<QString>()> storedLanguage;
    };

    explicit GateViewModel(Dependencies deps, QObject *parent = nullptr);

    // The controller, when it is made after the gate's first frame.
    void setController(BootstrapController *controller);

    // Reads the stored language once; a value other than "en" or "fa" is
    // ignored.
    void loadPersistedLanguage();

    QString languageCode() const { return m_language; }
    bool rightToLeft() const { return m_language == QLatin1String("fa"); }
    View view() const;
    QString statusText() const;
    bool offlineAction() const;
    bool mandatory() const;
    bool updating() const;
    qreal progress() const;
    QVariantMap texts() const;
    QVariantMap update() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void continueOffline();
    Q_INVOKABLE void startUpdate();
    Q_INVOKABLE void skipUpdate();
    Q_INVOKABLE void cancelUpdate();
    // Only the two site links reach the system browser; the port's answer
    // changes nothing on screen.
    Q_INVOKABLE void openLink(const QString &url);

    static QString deviceOrFallback(const QString &deviceLanguage);

signals:
    void changed();

private:
    std::optional<UpdateDecision> shownDecision() const;

    Dependencies m_deps;
    QString m_language;
};

} // namespace vel
