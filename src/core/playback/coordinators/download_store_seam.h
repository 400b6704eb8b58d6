#pragma once
// What playback's coordinators use of downloads: the store and the rule that
// picks episodes to fetch ahead (which lives with the downloads).

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/downloads/download_store.h"
#include "core/downloads/prefetch_policy.h"
#include "core/settings/settings_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

