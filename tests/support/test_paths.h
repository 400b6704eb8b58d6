#pragma once
// Where the tests find this build's emulator and preferences writer, the
// sample media and keys that scripts/setup made, and the Qt Quick tests. The
// folders are defined in one generated file (vel_test_paths.cpp), so a
// checkout elsewhere compiles that one file anew and every test from the cache.
#include <QString>

namespace vel::test {
QString emulatorBinary();
// The app itself, for tests that start it as a person would.
QString appBinary();
QString preferencesWriterBinary();
// The sample media folder, or a file in it when `relative` is given.
QString mediaPath(const QString &relative = {});
// A file in the folder of the emulator's keys and certificate.
QString keysPath(const QString &relative);
const char *qmlTestDir();
} // namespace vel::test
