#include "core/storage/preferences_store.h"
#include "core/utils/logging.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest/QtTest>

using namespace vel;

class TestPreferencesStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void typesSurviveReopen();
    void readingAsAnotherTypeGivesNothing();
    void writesOfOneTurnShareOneTransaction();
    void removeAndOverwrite();
    void damagedFileIsSetAside();
    void unwritableFolderKeepsValuesInMemory();
    void killedWriterLosesNoCommittedValue();
    void inMemoryStore();

private:
    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    QString m_dir;
    int m_n = 0;
};

void TestPreferencesStore::init() {
    m_dir = test::tempRoot() + QStringLiteral("/prefs-") + QString::number(++m_n);
    QDir().mkpath(m_dir);
}

void TestPreferencesStore::typesSurviveReopen() {
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        auto s = PreferencesStore::open(file);
        QVERIFY(s->isPersistent());
        s->setInt(QStringLiteral("settings.storage_cap_bytes"), Q_INT64_C(10737418240));
        s->setString(QStringLiteral("digits"), QStringLiteral("12"));
        s->setBool(QStringLiteral("settings.autoplay_next"), false);
        s->setDouble(QStringLiteral("volume"), 0.25);
        s->setStringList(QStringLiteral("explore.recentSearches"), {QStringLiteral("سلام"), QString(), QStringLiteral("a\"b")});
        s->setStringList(QStringLiteral("empty"), {});
        s->setString(QStringLiteral("a/b"), QStringLiteral("slash is not a group"));
    } // destructor commits
    auto s = PreferencesStore::open(file);
    QCOMPARE(s->getInt(QStringLiteral("settings.storage_cap_bytes")), std::optional<qint64>(Q_INT64_C(10737418240)));
    // Written as text, stays text: "12" is not the integer 12.
    QCOMPARE(s->getString(QStringLiteral("digits")), std::optional<QString>(QStringLiteral("12")));
    QVERIFY(!s->getInt(QStringLiteral("digits")));
    QCOMPARE(s->getBool(QStringLiteral("settings.autoplay_next")), std::optional<bool>(false));
    QCOMPARE(s->getDouble(QStringLiteral("volume")), std::optional<double>(0.25));
    QCOMPARE(*s->getStringList(QStringLiteral("explore.recentSearches")),
             (QStringList{QStringLiteral("سلام"), QString(), QStringLiteral("a\"b")}));
    QCOMPARE(*s->getStringList(QStringLiteral("empty")), QStringList{});
    QCOMPARE(*s->getString(QStringLiteral("a/b")), QStringLiteral("slash is not a group"));
    QCOMPARE(s->keysWithPrefix(QStringLiteral("settings.")).size(), 2);
}

void TestPreferencesStore::readingAsAnotherTypeGivesNothing() {
    auto s = PreferencesStore::inMemory();
    s->setInt(QStringLiteral("i"), 1);
    s->setBool(QStringLiteral("b"), true);
    QVERIFY(!s->getBool(QStringLiteral("i")));
    QVERIFY(!s->getInt(QStringLiteral("b")));
    QVERIFY(!s->getDouble(QStringLiteral("i")));
    QVERIFY(!s->getString(QStringLiteral("missing")));
    QCOMPARE(PreferencesStore::typeOf(*s->value(QStringLiteral("i"))), PreferencesStore::Type::Integer);
}

void TestPreferencesStore::writesOfOneTurnShareOneTransaction() {
    const QString file = path(QStringLiteral("p.sqlite"));
    auto s = PreferencesStore::open(file);
    for (int i = 0; i < 200; ++i) s->setInt(QStringLiteral("k%1").arg(i), i);
    QVERIFY(s->hasPendingWrites());
    // Nothing is on disk before the turn ends...
    {
        auto other = PreferencesStore::open(file);
        QVERIFY(!other->contains(QStringLiteral("k0")));
    }
    // ...and all of it after.
    QTRY_VERIFY(!s->hasPendingWrites());
    auto other = PreferencesStore::open(file);
    QCOMPARE(other->keys().size(), 200);
}

void TestPreferencesStore::removeAndOverwrite() {
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        auto s = PreferencesStore::open(file);
        s->setString(QStringLiteral("gone"), QStringLiteral("x"));
        s->setString(QStringLiteral("kept"), QStringLiteral("1"));
        QVERIFY(s->flush());
        s->remove(QStringLiteral("gone"));
        s->setInt(QStringLiteral("kept"), 2); // a new type replaces the old
        s->setString(QStringLiteral("temp"), QStringLiteral("t"));
        s->remove(QStringLiteral("temp")); // set and removed in one turn
    }
    auto s = PreferencesStore::open(file);
    QCOMPARE(s->keys(), QStringList{QStringLiteral("kept")});
    QCOMPARE(s->getInt(QStringLiteral("kept")), std::optional<qint64>(2));
}

void TestPreferencesStore::damagedFileIsSetAside() {
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x5a'));
    }
    setPrintSink([](const QString &) {});
    auto s = PreferencesStore::open(file);
    setPrintSink(nullptr);
    QVERIFY(s->isPersistent());
    QVERIFY(s->keys().isEmpty());
    QVERIFY(!s->setAsidePath().isEmpty());
    QVERIFY(QFile::exists(s->setAsidePath()));
    QCOMPARE(QFileInfo(s->setAsidePath()).size(), 8192);
    s->setBool(QStringLiteral("fresh"), true);
    s.reset();
    QCOMPARE(PreferencesStore::open(file)->getBool(QStringLiteral("fresh")), std::optional<bool>(true));
}

void TestPreferencesStore::unwritableFolderKeepsValuesInMemory() {
    // A regular file where the folder should be: no database can be made there,
    // even by root.
    const QString dir = path(QStringLiteral("not-a-folder"));
    {
        QFile f(dir);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    setPrintSink([](const QString &) {});
    auto s = PreferencesStore::open(dir + QStringLiteral("/p.sqlite"));
    setPrintSink(nullptr);
    QVERIFY(!s->isPersistent());
    s->setInt(QStringLiteral("x"), 1);
    QCOMPARE(s->getInt(QStringLiteral("x")), std::optional<qint64>(1));
}

void TestPreferencesStore::killedWriterLosesNoCommittedValue() {
    const QString file = path(QStringLiteral("p.sqlite"));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(VEL_PREFS_WRITER), {file});
    QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
    qint64 lastCommitted = -1;
    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    while (lastCommitted < 40 && timer.elapsed() < 20000) {
        child.waitForReadyRead(200);
        buffer += child.readAllStandardOutput();
        qsizetype nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            if (line.startsWith("committed ")) lastCommitted = line.mid(10).toLongLong();
        }
    }
    QVERIFY2(lastCommitted >= 40, "the writer did not get going");
    child.kill(); // SIGKILL: no destructor, no flush, likely mid-transaction
    child.waitForFinished(5000);
    buffer += child.readAllStandardOutput();
    for (const QByteArray &line : buffer.split('\n'))
        if (line.startsWith("committed ")) lastCommitted = line.mid(10).toLongLong();

    auto s = PreferencesStore::open(file);
    QVERIFY(s->setAsidePath().isEmpty());
    const qint64 last = *s->getInt(QStringLiteral("last"));
    QVERIFY(last >= lastCommitted);
    for (qint64 i = 0; i <= last; ++i) {
        const QString n = QString::number(i);
        QCOMPARE(s->getInt(QStringLiteral("int.") + n), std::optional<qint64>(i));
        QCOMPARE(s->getString(QStringLiteral("text.") + n), std::optional<QString>(QStringLiteral("value ") + n));
        QCOMPARE(s->getStringList(QStringLiteral("list.") + n), std::optional<QStringList>(QStringList{n, n}));
    }
    // The batch after `last` was either committed whole or not at all.
    QVERIFY(!s->contains(QStringLiteral("int.%1").arg(last + 1)));
    QVERIFY(s->getString(QStringLiteral("big"))->endsWith(QString::number(last)));
}

void TestPreferencesStore::inMemoryStore() {
    auto s = PreferencesStore::inMemory();
    QVERIFY(!s->isPersistent());
    s->setString(QStringLiteral("a"), QStringLiteral("b"));
    QVERIFY(s->flush());
    QCOMPARE(*s->getString(QStringLiteral("a")), QStringLiteral("b"));
}

VEL_TEST_MAIN_CORE(TestPreferencesStore)
#include "tst_preferences_store.moc"
