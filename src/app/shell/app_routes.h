#pragma once
// The application's route table. It names the pages of every feature and
// their guards, so it lives with the shell; the router reaches it through the
// appRouteTable() slot that start-up fills.

#include "core/navigation/router.h"

namespace vel {

// The application's routes and redirects; the one place that lists them.
void installAppRoutes(Router &router);

// Puts installAppRoutes behind appRouter(); called once at start-up, before
// anything reads the router.
void installAppRouteTable();

} // namespace vel
