#include "app/bootstrap/gate_view_model.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vel;

class TestGateViewModel : public QObject {
    Q_OBJECT

private slots:
    // The device's language when the app has it, else Persian; a stored
    // "en" or "fa" replaces it once, anything else is ignored.
    void languageChoice_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("stored"); // "!" : the read fails
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::newRow("german device, nothing stored") << "de" << "" << "fa" << "fa";
        QTest::newRow("english device, persian stored") << "en" << "fa" << "en" << "fa";
        QTest::newRow("persian device, english stored") << "fa" << "en" << "fa" << "en";
        QTest::newRow("stored value not ours") << "en" << "de" << "en" << "en";
        QTest::newRow("read fails") << "en" << "!" << "en" << "en";
    }
    void languageChoice() {
        QFETCH(QString, device);
        QFETCH(QString, stored);
        QFETCH(QString, first);
        QFETCH(QString, then);
        GateViewModel::Dependencies deps;
        deps.deviceLanguage = device;
        deps.storedLanguage = [stored]() -> std::optional<QString> {
            if (stored == QLatin1String("!")) throw std::runtime_error("unreadable");
            if (stored.isEmpty()) return std::nullopt;
            return stored;
        };
        GateViewModel gate(deps);
        QCOMPARE(gate.languageCode(), first);
        QSignalSpy changed(&gate, &GateViewModel::changed);
        gate.loadPersistedLanguage();
        QCOMPARE(gate.languageCode(), then);
        QCOMPARE(gate.rightToLeft(), then == QLatin1String("fa"));
        QCOMPARE(changed.count(), first == then ? 0 : 1);
        // Texts follow the gate's own language, not the app's.
        QCOMPARE(gate.texts().value(QStringLiteral("retry")).toString(),
                 then == QLatin1String("fa") ? QStringLiteral("تلاش دوباره") : QStringLiteral("Retry"));
        // So does the window title the gate gives while it shows.
        QCOMPARE(gate.texts().value(QStringLiteral("windowTitle")).toString(),
                 then == QLatin1String("fa") ? QStringLiteral("ولنوریا") : QStringLiteral("VELNORIA"));
    }
};

VEL_TEST_MAIN_CORE(TestGateViewModel)
#include "tst_gate_view_model.moc"
