// The app's download sheets as the detail download reaches them from C++:
// the quality sheet of the window's modal stack answers with the picked file
// and runs the browser callback before it closes; the method sheet answers
// with the picked method or nothing.
#include "app/app_fonts.h"
#include "app/bootstrap/detail_download_hooks.h"
#include "core/l10n/app_language.h"
#include "core/utils/async.h"
#include "support/test_env.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

class PromptsHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString picked MEMBER m_picked NOTIFY answered)
    Q_PROPERTY(QString beforeClose MEMBER m_beforeClose NOTIFY answered)
    Q_PROPERTY(int answers MEMBER m_answers NOTIFY answered)
public:
    Q_INVOKABLE void askQuality() {
        QList<vel::DownloadQuality> options{{QStringLiteral("SD - 480p"), QStringLiteral("https://d.example/sd.mp4"), 1048576},
                                            {QStringLiteral("HD - 720p"), QStringLiteral("https://d.example/hd.mp4"), std::nullopt}};
        vel::fireAndForget(quality(options), QStringLiteral("prompts test: "));
    }
    Q_INVOKABLE void askMethod() { vel::fireAndForget(method(), QStringLiteral("prompts test: ")); }
    Q_INVOKABLE void reset() {
        m_picked.clear();
        m_beforeClose.clear();
        m_answers = 0;
        emit answered();
    }

signals:
    void answered();

private:
    QCoro::Task<> quality(QList<vel::DownloadQuality> options) {
        const auto prompts = vel::appDownloadPrompts();
        const auto picked = co_await prompts.pickQuality(options, [this](const vel::DownloadQuality &q) {
            m_beforeClose = q.label;
        });
        m_picked = picked ? picked->label : QStringLiteral("none");
        ++m_answers;
        emit answered();
    }
    QCoro::Task<> method() {
        const auto prompts = vel::appDownloadPrompts();
        const auto choice = co_await prompts.chooseMethod();
        m_picked = choice ? QString::number(static_cast<int>(choice->method)) : QStringLiteral("none");
        ++m_answers;
        emit answered();
    }

    QString m_picked;
    QString m_beforeClose;
    int m_answers = 0;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { vel::loadAppFonts(); }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral(":/"));
        engine->rootContext()->setContextProperty(QStringLiteral("testPrompts"), &m_hook);
    }

private:
    PromptsHook m_hook;
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    vel::appLanguage().setCode(QStringLiteral("en"));
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "download_prompts", VEL_PROMPTS_QML_DIR, &setup);
}

#include "tst_download_prompts.moc"
