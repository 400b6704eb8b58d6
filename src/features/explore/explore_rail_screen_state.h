/*
 * Gives QML a read-only view of the rail named by railKey. All properties share one changed
 * signal, so a new key or new controller data refreshes them together.
 */
#pragma once
// The page of one explore rail ("/explore/rail/<key>"): every item of the
// rail with that key, filtered for the viewing profile.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vel {

class ExploreController;
class ExploreRepository;
class MediaItem;

class ExploreRailScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString railKey READ railKey WRITE setRailKey NOTIFY changed)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
public:
    enum class Status { Loading, Error, Empty, Content };
    Q_ENUM(Status)

    struct Dependencies {
        // Not owned. Null, like an empty callback below, means the app-wide default.
        ExploreRepository *explore = nullptr;
        std::function<bool()> authenticated;
        std::function<void(const MediaItem &)> openItem;
        std::function<void()> back;
    };

    explicit ExploreRailScreenState(QObject *parent = nullptr);
    ExploreRailScreenState(Dependencies dependencies, QObject *parent = nullptr);
    // Defined in the .cpp, where ExploreController is a complete type; the unique_ptr could not
    // delete it from here.
    ~ExploreRailScreenState() override;

    QString railKey() const { return m_key; }
    void setRailKey(const QString &key);
    Status status() const;
    QString title() const;
    QVariantList items() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openItem(int index);
    // Back in the history, else "/explore".
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    // Null when no rail has the key. The struct keyword declares Rail in namespace vel, so this
    // header needs no include for it.
    const struct Rail *rail() const;

    Dependencies m_d;
    std::unique_ptr<ExploreController> m_controller;
    QString m_key;
};

} // namespace vel
