# The heavy headers every file pulls in, precompiled once per kind of target.
# Listed here as <system> headers rather than through a header of ours, so the
# generated precompiled-header source names no folder of this checkout and a
# clone elsewhere reuses the cache.
set(VEL_PCH_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash>
  <QtCore/QDateTime> <QtCore/QTimer> <QtCore/QVariant> <QtCore/QUrl>
  <functional> <memory> <optional> <string> <vector>
  <nlohmann/json.hpp> <QCoro/QCoroTask>)
set(VEL_PCH_UI ${VEL_PCH_CORE}
  <QtGui/QGuiApplication> <QtQml/QQmlEngine> <QtQuick/QQuickItem>)
# Nearly every test includes <QtTest/QtTest> (the whole of QtCore) and many
# reach the network or SQL modules: parsed once here, a test file compiles a
# third faster than with a lean header set.
set(VEL_PCH_TEST <QtTest/QtTest> <QtNetwork/QtNetwork> <QtSql/QtSql> <QCoro/QCoroNetworkReply>)
