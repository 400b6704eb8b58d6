#pragma once
// An asynchronous store of JSON records grouped in named stores. Records are
// copied going in and coming out, so callers never share state with the store.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <vector>

namespace vel {

class AppKvStore {
public:
    virtual ~AppKvStore() = default;
    virtual QCoro::Task<> put(QString store, QString key, Json record) = 0;
    // A missing key is no error.
    virtual QCoro::Task<> del(QString store, QString key) = 0;
    // The records in the order their keys were first stored.
    virtual QCoro::Task<std::vector<Json>> all(QString store) = 0;
};

// Kept in memory for the life of the process.
class AppKvStoreMemory final : public AppKvStore {
public:
    QCoro::Task<> put(QString store, QString key, Json record) override;
    QCoro::Task<> del(QString store, QString key) override;
    QCoro::Task<std::vector<Json>> all(QString store) override;

private:
    // Each store is an ordered object keyed by record key, so a replaced key
    // keeps its place.
    std::map<QString, Json> m_stores;
};

} // namespace vel
