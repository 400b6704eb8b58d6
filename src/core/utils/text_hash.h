#pragma once
// The one text hash behind every art seed (items, artists, sessions, profiles)
// and the few sample buckets chosen by id: the same on every run and every
// machine, so placeholder artwork seeded by it never changes.

#include <QString>

#include <cstdint>

namespace vel {

std::int64_t stableTextHash(const QString &text);

} // namespace vel
