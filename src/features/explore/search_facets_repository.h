#pragma once
// The facets a tab can filter by: from the sample catalog (this class) or the
// service (RemoteSearchFacetsRepository).

#include "features/explore/search_models.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vel {

class ApiClient;

class SearchFacetsRepository {
public:
    virtual ~SearchFacetsRepository() = default;
    virtual QCoro::Task<QList<SearchFacet>> fetch(QString tab);
    static QList<SearchFacet> facetsNow(const QString &tab);
};

class RemoteSearchFacetsRepository final : public SearchFacetsRepository {
public:
    explicit RemoteSearchFacetsRepository(ApiClient &client) : m_client(client) {}
    // One GET of "/search/facets?tab=…"; failures reach the caller.
    QCoro::Task<QList<SearchFacet>> fetch(QString tab) override;
    // Throws JsonError when the answer is malformed (options are read later).
    static QList<SearchFacet> facetsFromJson(const Json &answer);

private:
    ApiClient &m_client;
};

// The slug of a name: lower-cased and trimmed, every run of other characters
// than a-z and 0-9 one hyphen, no hyphen at either end.
QString genreSlug(const QString &name);

SearchFacetsRepository *appSearchFacetsRepository();
QCoro::Task<> initAppSearchFacetsRepository();
// Puts `repository` in the slot the installer fills, as the installer would
// with another API client (the end-to-end tests' own, on the emulator).
void installAppSearchFacetsRepository(std::unique_ptr<SearchFacetsRepository> repository);
SearchFacetsRepository &searchFacetsRepository();

} // namespace vel
