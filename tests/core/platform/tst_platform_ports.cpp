/*
 * Checks what the app may ask of the platform: opening links, the capabilities of this build and
 * the wording for unavailable settings, legal page addresses, and the ports behind fullscreen and
 * safe areas. Most checks call the small pieces directly. One installs fakes into a PlatformPorts
 * object and follows calls, properties and change signals through it. The last compares two ways
 * of asking for reduced motion and puts the environment back afterwards.
 */
#include "app_localizations.h"
#include "core/build_config.h"
#include "core/l10n/app_language.h"
#include "core/platform/external_link_port.h"
#include "core/platform/fake_ports.h"
#include "core/platform/platform_appearance.h"
#include "core/platform/platform_ports.h"
#include "support/test_env.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace vel;

class TestPlatformPorts : public QObject {
    Q_OBJECT

private slots:
    void opensOnlyWebLinksWithAHost_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://velnoria.example/fa/tos/" << true;
        QTest::newRow("http with port and query") << "http://127.0.0.1:8080/a?b=c" << true;
        // The scheme is matched without regard to case.
        QTest::newRow("upper-case scheme") << "HTTPS://velnoria.example" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mailto") << "mailto:a@b.example" << false;
        QTest::newRow("custom scheme") << "vlc://x.example/a" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/fa/tos/" << false;
        QTest::newRow("space in scheme") << "ht tp://velnoria.example" << false;
        QTest::newRow("empty") << "" << false;
        // Scheme and host are fine here, so those two alone do not admit a link: the text after
        // them gets it refused.
        QTest::newRow("shell text") << "https://x.example/`rm -rf`; echo" << false;
    }
    void opensOnlyWebLinksWithAHost() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        FakeLauncher launcher;
        LauncherExternalLinkPort port(launcher.function());
        QCOMPARE(port.openExternal(url), opened);
        // A refused link must not reach the launcher at all. A false answer alone would not show
        // that, since the launcher itself can also say no.
        QCOMPARE(launcher.launched.size(), opened ? 1 : 0);
    }

    void launcherRefusalOrFailureIsFalse() {
        FakeLauncher refusing;
        refusing.answer = false;
        LauncherExternalLinkPort refused(refusing.function());
        QVERIFY(!refused.openExternal(QStringLiteral("https://a.example")));
        // The launcher did receive the link, so this false is its own answer and not the port's
        // filter.
        QCOMPARE(refusing.launched.size(), 1);
        // An exception from the launcher must stop at the port, whose callers see a plain false.
        LauncherExternalLinkPort throwing([](const QUrl &) -> bool { throw std::runtime_error("no handler"); });
        QVERIFY(!throwing.openExternal(QStringLiteral("https://a.example")));
    }

    void capabilitiesOfThisPlatform() {
        const PlatformCapabilities caps = kPlatformCapabilities;
        QVERIFY(!caps.hasPush);
        QVERIFY(!caps.hasAnalytics);
        QVERIFY(caps.hasShareAnalyticsSetting);
        QVERIFY(caps.shareAnalyticsCoversErrorReportsOnly);
        // Exactly when the build names an OAuth client (the local profile may).
        QCOMPARE(caps.canGoogleSignIn, vel::build::kOAuthClientId[0] != '\0');
        QVERIFY(!PlatformPorts::instance().pendingTabSupported());
        // With the setting offered on this platform, the stored choice passes through unchanged in
        // both directions.
        QVERIFY(resolveDiagnosticsOptIn(true));
        QVERIFY(!resolveDiagnosticsOptIn(false));
    }

    void unavailableRowReasons() {
        const auto en = lookupAppLocalizations(QStringLiteral("en"));
        const auto fa = lookupAppLocalizations(QStringLiteral("fa"));
        QCOMPARE(SettingsAvailability::reasonFor(SettingsRowId::NotificationsPush, *en),
                 QStringLiteral("Not available on this platform — push notifications are not supported here."));
        QVERIFY(SettingsAvailability::reasonFor(SettingsRowId::NotificationsPush, *fa)->startsWith(QStringLiteral("در این پلتفرم")));
        // No reason means that the row is available.
        QCOMPARE(SettingsAvailability::reasonFor(SettingsRowId::DownloadsQuality, *en), std::nullopt);
        QCOMPARE(SettingsAvailability::reasonFor(SettingsRowId::PrivacyShareAnalytics, *en), std::nullopt);
        // A changed copy stands in for another platform. Calls that pass no capabilities use those
        // of this build, so the same row can be checked both ways.
        PlatformCapabilities without = kPlatformCapabilities;
        without.hasShareAnalyticsSetting = false;
        QCOMPARE(SettingsAvailability::reasonFor(SettingsRowId::PrivacyShareAnalytics, *en, without),
                 QStringLiteral("Not available on this platform — analytics reporting is not supported here."));
        QVERIFY(SettingsAvailability::shareAnalyticsDescription(*en).startsWith(QStringLiteral("Controls the error")));
        // The description depends on this flag alone here: when sharing covers more than error
        // reports, the text must also mention usage events.
        without.shareAnalyticsCoversErrorReportsOnly = false;
        QCOMPARE(SettingsAvailability::shareAnalyticsDescription(*en, without),
                 QStringLiteral("Sends usage events and crash reports to help us improve VELNORIA."));
    }

    void legalLinks_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("privacy");
        QTest::newRow("en") << "en" << "https://w.example/en/tos/" << "https://w.example/en/privacy/";
        QTest::newRow("fa") << "fa" << "https://w.example/fa/tos/" << "https://w.example/fa/privacy/";
        // A language without its own legal pages gets the Persian ones, not the English.
        QTest::newRow("de uses fa") << "de" << "https://w.example/fa/tos/" << "https://w.example/fa/privacy/";
    }
    void legalLinks() {
        QFETCH(QString, language);
        QFETCH(QString, terms);
        QFETCH(QString, privacy);
        const QString origin = QStringLiteral("https://w.example");
        QCOMPARE(LegalLinks::termsUrl(language, origin), terms);
        QCOMPARE(LegalLinks::privacyUrl(language, origin), privacy);
    }

    void portsFollowWhatIsInstalled() {
        // Declared before the ports that follow it, so it is still there when they are destroyed.
        AppLanguage language;
        language.setCode(QStringLiteral("en"));
        PlatformPorts ports(language);
        // With nothing installed the getters fall back to "not supported" and zero insets, so
        // callers need no check of their own.
        QVERIFY(!ports.fullscreenSupported());
        QCOMPARE(ports.safeAreaTop(), 0.0);
        QCOMPARE(ports.safeAreaLeft(), 0.0);

        QSignalSpy fullscreenChanged(&ports, &PlatformPorts::fullscreenChanged);
        auto *fullscreen = new FakeFullscreenPort();
        ports.setFullscreenPort(fullscreen);
        QVERIFY(ports.fullscreenSupported());
        // Installing the port already signals once, because support for fullscreen has changed.
        // The toggle below brings the count to two.
        QCOMPARE(fullscreenChanged.count(), 1);
        ports.toggleFullscreen();
        QVERIFY(ports.property("fullscreen").toBool());
        QCOMPARE(fullscreenChanged.count(), 2);
        // Writing the property must reach the port itself, which is why the fake is asked and not
        // the property.
        ports.setProperty("fullscreen", false);
        QVERIFY(!fullscreen->isFullscreen());

        QSignalSpy safeAreaChanged(&ports, &PlatformPorts::safeAreaChanged);
        auto *insets = new FakeSafeAreaInsetSource();
        ports.setSafeAreaInsetSource(insets);
        // Unlike the fullscreen port, installing this source signals nothing. The first signal
        // comes when the insets change.
        QCOMPARE(safeAreaChanged.count(), 0);
        insets->setInsets(QMarginsF(1, 2, 3, 4));
        QCOMPARE(safeAreaChanged.count(), 1);
        // QMarginsF takes left, top, right, bottom, so the bottom inset is the fourth number.
        QCOMPARE(ports.safeAreaBottom(), 4.0);

        FakeLauncher launcher;
        ports.setExternalLinkPort(std::make_unique<LauncherExternalLinkPort>(launcher.function()));
        QVERIFY(ports.openExternal(QStringLiteral("https://a.example/x")));
        QVERIFY(!ports.openExternal(QStringLiteral("file:///x")));
        // Exactly one link arrived: the file link was refused before the launcher was called.
        QCOMPARE(launcher.launched, QList<QUrl>{QUrl(QStringLiteral("https://a.example/x"))});

        QSignalSpy languageChanged(&ports, &PlatformPorts::languageChanged);
        QVERIFY(ports.termsUrl().contains(QStringLiteral("/en/tos/")));
        language.setCode(QStringLiteral("fa"));
        // The ports object is told of the change by the language object, and the next termsUrl()
        // already points to the new language.
        QCOMPARE(languageChanged.count(), 1);
        QVERIFY(ports.termsUrl().endsWith(QStringLiteral("/fa/tos/")));
        // Here an available row gives an empty string, where reasonFor gives no value.
        QCOMPARE(ports.unavailableReason(SettingsRowId::DownloadsQuality), QString());
        QVERIFY(!ports.unavailableReason(SettingsRowId::NotificationsPush).isEmpty());
    }

    // The motion request asked ahead on a worker thread is the answer asked
    // in place; the explicit switch wins either way.
    void motionRequestAskedAheadAnswersTheSame() {
        // A null array means the variable was not set, which differs from set but empty. The guard
        // keeps that difference, and it also runs when a failing check returns early from the
        // test.
        const QByteArray saved = qgetenv("VELNORIA_REDUCED_MOTION");
        const auto restore = qScopeGuard([&] {
            if (saved.isNull()) qunsetenv("VELNORIA_REDUCED_MOTION");
            else qputenv("VELNORIA_REDUCED_MOTION", saved);
        });
        // "1" forces reduced motion on. With an empty value the answer may depend on the machine,
        // so the test then only requires both objects to agree.
        for (const char *switchValue : {"1", ""}) {
            qputenv("VELNORIA_REDUCED_MOTION", switchValue);
            LinuxPlatformAppearance asked;
            LinuxPlatformAppearance ahead;
            ahead.prefetchReducedMotion();
            // Asking ahead twice is allowed and must not change the answer.
            ahead.prefetchReducedMotion();
            QCOMPARE(ahead.reducedMotion(), asked.reducedMotion());
            if (qstrcmp(switchValue, "1") == 0) QVERIFY(ahead.reducedMotion());
        }
    }
};

VEL_TEST_MAIN_CORE(TestPlatformPorts)
#include "tst_platform_ports.moc"
