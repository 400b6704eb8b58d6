// Every test process routes as the app does: the route table that main()
// installs is behind appRouter() from the moment the application object
// exists, whichever page, controller or QML view reaches the router first.
#include "app/shell/app_routes.h"

#include <QCoreApplication>

namespace {
void installRouteTableAtStart() { vel::installAppRouteTable(); }
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installRouteTableAtStart)
