// The CA bundle that gives libmpv the API client's trust: the system's CAs
// plus the build's extra CA, written to the cache folder for the user only.
#include "core/network/api_config.h"
#include "core/network/service_ca_bundle.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;

namespace {

// On Unix, Qt reports the current user's rights beside the owner's, so a file with mode 0600
// yields all four flags. The tests compare for equality, so one group or other bit is enough to
// fail them.
constexpr QFileDevice::Permissions kUserOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

// Tests that need an extra CA skip themselves when the build names none; the others run in either
// kind of build.
class TstServiceCaBundle : public QObject {
    Q_OBJECT

private slots:
    void bundleHoldsTheSystemCasAndTheExtraCa() {
        const QList<QSslCertificate> extra = buildExtraCaCertificates();
        if (extra.isEmpty()) QSKIP("this build names no extra CA");
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QString file = mediaCaFileIn(cache.path(), extra);
        QCOMPARE(file, serviceCaBundlePath(cache.path()));
        // The slash is part of the prefix, so a sibling folder whose name merely begins with the
        // cache folder's name does not match.
        QVERIFY(file.startsWith(cache.path() + QLatin1Char('/')));
        const QList<QSslCertificate> written = QSslCertificate::fromPath(file, QSsl::Pem);
        // With 140 system CAs and 1 extra, 141 certificates must be read back. The count catches
        // surplus entries, and the two loops catch missing ones.
        QCOMPARE(written.size(), system.size() + extra.size());
        for (const QSslCertificate &certificate : extra) QVERIFY(written.contains(certificate));
        for (const QSslCertificate &certificate : system) QVERIFY(written.contains(certificate));
        QCOMPARE(QFileInfo(file).permissions(), kUserOnly);
    }

    // The API client trusts the same: the system's CAs stay trusted beside the
    // extra one (Qt stops loading them on demand once a CA is added).
    void apiClientTrustsTheSameCertificates() {
        const QList<QSslCertificate> extra = buildExtraCaCertificates();
        if (extra.isEmpty()) QSKIP("this build names no extra CA");
        const QList<QSslCertificate> trusted = serviceSslConfiguration().caCertificates();
        // List equality also compares order, so the SSL configuration must hold the certificates
        // in the same sequence as serviceCaCertificates() returns them.
        QCOMPARE(trusted, serviceCaCertificates(extra));
        // More entries than the extra list holds means that other CAs are present beside it.
        QVERIFY(trusted.size() > extra.size());
        for (const QSslCertificate &certificate : extra) QVERIFY(trusted.contains(certificate));
    }

    // With an empty extra list there is nothing to add, so the system file's own path is returned
    // and the cache folder stays empty.
    void withoutAnExtraCaTheSystemBundleIsUsed() {
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        QCOMPARE(mediaCaFileIn(cache.path(), {}), systemCaBundleFile());
        QVERIFY(QDir(cache.path()).isEmpty());
    }

    // A bundle left readable by others, with stale content, is replaced whole.
    void anOlderFileIsReplacedForTheUserOnly() {
        const QList<QSslCertificate> extra = buildExtraCaCertificates();
        if (extra.isEmpty()) QSKIP("this build names no extra CA");
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QString file = serviceCaBundlePath(cache.path());
        // The temporary folder starts out empty, so the bundle's parent folder has to exist before
        // the old file can be placed in it.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        {
            // The inner scope closes the file, so "stale" is on disk before the bundle is written
            // over it.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("stale");
        }
        // Sets mode 0644 explicitly, so the starting rights do not depend on the umask of the test
        // run.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
        QCOMPARE(mediaCaFileIn(cache.path(), extra), file);
        QCOMPARE(QFileInfo(file).permissions(), kUserOnly);
        QVERIFY(QSslCertificate::fromPath(file, QSsl::Pem).contains(extra.first()));
        // Nothing but the bundle: no temporary file left behind.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
    }

    void anUnwritableCacheFallsBackToTheSystemBundle() {
        const QList<QSslCertificate> extra = buildExtraCaCertificates();
        if (extra.isEmpty()) QSKIP("this build names no extra CA");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A file where the cache folder should be: no folder can be made under it.
        const QString blocker = root.filePath(QStringLiteral("cache"));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The expected message has to be registered before the call that logs it. Qt Test also
        // fails the test if the warning never comes, so this line checks that the fallback is
        // reported.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^cannot write the CA bundle for https media to .*"
                                                               "falls back to the system CA file")));
        QCOMPARE(mediaCaFileIn(blocker, extra), systemCaBundleFile());
        // The file in the way must survive; the fallback may not delete it to make room for a
        // folder.
        QVERIFY(QFileInfo(blocker).isFile());
    }

    // An empty list is an error and not an empty bundle: the call returns false, fills in the
    // error text and creates no file.
    void writeRefusesAnEmptyList() {
        QTemporaryDir cache;
        QString error;
        QVERIFY(!writeCaBundle(cache.filePath(QStringLiteral("x.pem")), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(cache.filePath(QStringLiteral("x.pem"))));
    }

    // The app's own: in the cache location (the test's XDG_CACHE_HOME), worked
    // out once.
    void serviceMediaCaFileIsInTheCacheLocation() {
        const QString file = serviceMediaCaFile();
        if (buildExtraCaCertificates().isEmpty()) {
            QCOMPARE(file, systemCaBundleFile());
            return;
        }
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Makes sure that the run works in its own cache folder and not in the real one of the
        // user who starts it.
        QVERIFY2(cache.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QLatin1Char('/')), qPrintable(cache));
        QCOMPARE(file, serviceCaBundlePath(cache));
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(QFileInfo(file).permissions(), kUserOnly);
        // The second call must return the same path without writing again, which would show as a
        // newer modification time.
        const QDateTime written = QFileInfo(file).lastModified();
        QCOMPARE(serviceMediaCaFile(), file);
        QCOMPARE(QFileInfo(file).lastModified(), written);
    }
};

VEL_TEST_MAIN_CORE(TstServiceCaBundle)
#include "tst_service_ca_bundle.moc"
