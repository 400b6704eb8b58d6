// Child process for the crash test: writes batches to a preferences file as fast
// as it can and reports each committed batch on stdout until it is killed.
#include "core/storage/preferences_store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    auto store = vel::PreferencesStore::open(QString::fromLocal8Bit(argv[1]));
    const QString big(64 * 1024, QLatin1Char('x'));
    for (qint64 i = 0;; ++i) {
        const QString n = QString::number(i);
        store->setInt(QStringLiteral("int.") + n, i);
        store->setString(QStringLiteral("text.") + n, QStringLiteral("value ") + n);
        store->setStringList(QStringLiteral("list.") + n, {n, n});
        store->setString(QStringLiteral("big"), big + n); // rewritten each batch
        store->setInt(QStringLiteral("last"), i);
        if (!store->flush()) return 3;
        std::printf("committed %lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}
