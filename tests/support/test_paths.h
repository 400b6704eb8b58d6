#pragma once
// VEL_EMULATOR_BIN, VEL_PREFS_WRITER, VEL_MEDIA_DIR, VEL_KEYS_DIR and
// VEL_QML_TEST_DIR for this build. Include it only where a path is used: every
// file that does is compiled anew in a checkout elsewhere.
#include "vel_test_paths.h"
