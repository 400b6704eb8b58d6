#pragma once
// Every test process runs with its own temporary XDG folders, so nothing a test
// writes reaches the user's data and no two tests see each other's files.

#include <QtTest/QtTest>

namespace vel::test {
// Points XDG_CACHE_HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and HOME's app folders at
// a fresh temporary folder (removed at exit) and selects the offscreen platform
// unless the test runs under Xvfb. Call before the application object exists.
void prepareEnvironment();
// The temporary root made by prepareEnvironment().
QString tempRoot();
// Delivers what the last test and its fixtures left queued (work released
// by an owner that went, replies failed by an engine's destructor), so it
// runs to its end before the process does instead of staying suspended.
void settlePostedWork();
// Lets the real waits still under way end (the system scheduler's single
// shots: a sample source's latency, a retry pause of the app's API client),
// within the real-wait limit, then settles what they posted. For a harness
// whose last test leaves the app's own objects legitimately mid-wait.
void settleScheduledWork();
} // namespace vel::test

// QTEST_GUILESS_MAIN / QTEST_MAIN with the environment prepared first.
#define VEL_TEST_MAIN_WITH(AppClass, TestClass)             \
    int main(int argc, char **argv) {                       \
        vel::test::prepareEnvironment();                    \
        AppClass app(argc, argv);                           \
        app.setApplicationName(QStringLiteral("Velnoria")); \
        int status = 0;                                     \
        {                                                   \
            TestClass tc;                                   \
            QTEST_SET_MAIN_SOURCE_PATH                      \
            status = QTest::qExec(&tc, argc, argv);         \
        }                                                   \
        vel::test::settlePostedWork();                      \
        return status;                                      \
    }
#define VEL_TEST_MAIN_CORE(TestClass) VEL_TEST_MAIN_WITH(QCoreApplication, TestClass)
#define VEL_TEST_MAIN_GUI(TestClass) VEL_TEST_MAIN_WITH(QGuiApplication, TestClass)
