#pragma once
// Suggestions while the user types: from the sample catalog (this class) or
// the service (RemoteSuggestRepository).

#include "features/explore/search_models.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vel {

class ApiClient;

class SuggestRepository {
public:
    static constexpr int kLimit = 8;
    virtual ~SuggestRepository() = default;
    virtual QCoro::Task<QList<SuggestItem>> suggest(QString query);
    static QList<SuggestItem> suggestNow(const QString &query);
};

class RemoteSuggestRepository final : public SuggestRepository {
public:
    explicit RemoteSuggestRepository(ApiClient &client) : m_client(client) {}
    // One GET of "/search/suggest?q=…&limit=8"; failures reach the caller.
    QCoro::Task<QList<SuggestItem>> suggest(QString query) override;
    static QList<SuggestItem> suggestionsFromJson(const Json &answer);

private:
    ApiClient &m_client;
};

SuggestRepository *appSuggestRepository();
QCoro::Task<> initAppSuggestRepository();
// Puts `repository` in the slot the installer fills, as the installer would
// with another API client (the end-to-end tests' own, on the emulator).
void installAppSuggestRepository(std::unique_ptr<SuggestRepository> repository);
SuggestRepository &suggestRepository();

} // namespace vel
