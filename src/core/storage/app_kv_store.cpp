/*
 * Keeps each named store as one JSON object in memory. The coroutines finish without suspending,
 * so a call is complete when it returns.
 */
#include "core/storage/app_kv_store.h"

namespace vel {

QCoro::Task<> AppKvStoreMemory::put(QString store, QString key, Json record) {
    Json &records = m_stores[store];
    // A store's first record finds a null value here, which becomes an object.
    if (!records.is_object()) records = Json::object();
    records[key.toStdString()] = std::move(record);
    co_return;
}

QCoro::Task<> AppKvStoreMemory::del(QString store, QString key) {
    auto it = m_stores.find(store);
    if (it != m_stores.end()) it->second.erase(key.toStdString());
    co_return;
}

QCoro::Task<std::vector<Json>> AppKvStoreMemory::all(QString store) {
    std::vector<Json> out;
    auto it = m_stores.find(store);
    if (it != m_stores.end())
        for (const auto &[key, record] : it->second.items()) out.push_back(record);
    co_return out;
}

} // namespace vel
