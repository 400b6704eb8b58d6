// Desktop notifications of downloads over a private session bus with a fake
// notification service: one Notify per finished item, with the file name.
#include "core/downloads/download_notifier.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest/QtTest>

using namespace vel;

namespace {

// The class info gives the exported slots the standard interface name. Without it Qt would derive
// one from the class name, and calls to the standard interface would not reach Notify.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;

public slots:
    // The types and their order must match the standard Notify call, because Qt picks the slot by
    // its D-Bus signature.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout) {
        Q_UNUSED(app) Q_UNUSED(replaces) Q_UNUSED(icon) Q_UNUSED(actions) Q_UNUSED(hints) Q_UNUSED(timeout)
        received.append(summary + QLatin1Char('|') + body);
        // The id returned for the first notification is 1, as the protocol does not allow 0.
        return uint(received.size());
    }
};

} // namespace

// Qt Test runs the cases in the order they are declared, and the first one needs a bus on which
// nobody has taken the service name yet.
class TstDownloadNotifications : public QObject {
    Q_OBJECT

private slots:
    void unavailableWithoutAService() {
        FreedesktopNotifications desktop;
        QVERIFY(!desktop.available());
        desktop.notify(QStringLiteral("t"), QStringLiteral("b")); // nothing to reach, nothing thrown
    }

    void finishedItemSendsOneNotify() {
        // A named connection of its own keeps the fake service apart from the default session
        // connection.
        QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"));
        QVERIFY(service.isConnected());
        FakeNotificationService fake;
        // The object is exported before the name is claimed, so whoever sees the name also finds
        // the object.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        DownloadNotifier notifier(store, std::make_shared<FreedesktopNotifications>());
        notifier.configureLocalNotifications(QStringLiteral("Download complete"), QStringLiteral("Download failed"));
        DownloadItem film;
        film.id = film.mediaId = QStringLiteral("m1");
        film.kind = MediaKind::Movie;
        test::waitForOrThrow(store.enqueue(film, false, {}, QStringLiteral("https://cdn.example/m1.mp4")));
        QTest::qWait(0);
        engine.sendStatus({QStringLiteral("m1"), EngineTaskStatus::complete, std::nullopt, false,
                           QStringLiteral("/home/u/Downloads/Movies/m1<&>.mp4")});
        QTRY_COMPARE(fake.received.size(), 1);
        // Only the last path segment is shown, and it is escaped because a notification body may
        // contain markup.
        QCOMPARE(fake.received.first(), QStringLiteral("Download complete|m1&lt;&amp;&gt;.mp4"));
        // Leaves time for a wrongly repeated notification to arrive before the count is checked
        // again.
        QTest::qWait(100);
        QCOMPARE(fake.received.size(), 1);
        service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
};

VEL_TEST_MAIN_CORE(TstDownloadNotifications)
#include "tst_download_notifications.moc"
