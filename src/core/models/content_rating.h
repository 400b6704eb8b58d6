#pragma once
// The maturity information of an item, as the profile restriction reads it.

#include "core/utils/json.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vel {

class ContentRating {
    Q_GADGET
    Q_PROPERTY(bool isForKids READ isForKids)
    Q_PROPERTY(bool isAdultOnly READ isAdultOnly)
    Q_PROPERTY(QVariant ageRating READ qmlAgeRating)
    Q_PROPERTY(QVariant ratingLabel READ qmlRatingLabel)
    Q_PROPERTY(QVariant contentAdvisory READ qmlContentAdvisory)

public:
    // Built by name: ContentRating({.isAdultOnly = true, .ageRating = 18}).
    struct Fields {
        bool isForKids = false;
        bool isAdultOnly = false;
        std::optional<int> ageRating;
        std::optional<QString> ratingLabel;
        // An empty list is a stated "no advisories", kept apart from none.
        std::optional<QStringList> contentAdvisory;

        bool operator==(const Fields &) const = default;
    };

    ContentRating() = default;
    explicit ContentRating(Fields fields) : m(std::move(fields)) {}

    bool isForKids() const { return m.isForKids; }
    bool isAdultOnly() const { return m.isAdultOnly; }
    const std::optional<int> &ageRating() const { return m.ageRating; }
    const std::optional<QString> &ratingLabel() const { return m.ratingLabel; }
    const std::optional<QStringList> &contentAdvisory() const { return m.contentAdvisory; }

    // "is_for_kids" and "is_adult_only" always; "age_rating", "rating_label" when
    // present; "content_advisory" when present, also when empty.
    Json toJson() const;
    // "content_advisory" is lenient: a list gives the text form of each element,
    // any other value gives none. Every other key fails the record on a wrong type.
    static ContentRating fromJson(const Json &json);

    bool operator==(const ContentRating &) const = default;

private:
    QVariant qmlAgeRating() const;
    QVariant qmlRatingLabel() const;
    QVariant qmlContentAdvisory() const;

    Fields m;
};

size_t qHash(const ContentRating &value, size_t seed = 0) noexcept;
void to_json(Json &json, const ContentRating &value);

} // namespace vel
