/*
 * Writes, reads and hashes the maturity information of an item. The two flags fall back to false
 * when their keys are absent, while the other values stay optional, so an unknown age is never
 * confused with an age of 0.
 */
#include "core/models/content_rating.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

Json ContentRating::toJson() const {
    Json out = Json::object();
    out["is_for_kids"] = m.isForKids;
    out["is_adult_only"] = m.isAdultOnly;
    // An unset value leaves its key out instead of writing null.
    if (m.ageRating) out["age_rating"] = *m.ageRating;
    if (m.ratingLabel) out["rating_label"] = fields::text(*m.ratingLabel);
    if (m.contentAdvisory) out["content_advisory"] = fields::texts(*m.contentAdvisory);
    return out;
}

ContentRating ContentRating::fromJson(const Json &in) {
    Fields f;
    f.isForKids = json::optional<bool>(in, "is_for_kids").value_or(false);
    f.isAdultOnly = json::optional<bool>(in, "is_adult_only").value_or(false);
    f.ageRating = json::optional<int>(in, "age_rating");
    f.ratingLabel = json::optional<QString>(in, "rating_label");
    // Tested by hand because a value that is no list must not fail the record. For example
    // ["violence", 3] becomes "violence" and "3", [] becomes a present but empty list, and the
    // plain text "violence" leaves the advisory unset.
    if (auto it = in.find("content_advisory"); it != in.end() && it->is_array()) {
        QStringList advisory;
        advisory.reserve(static_cast<qsizetype>(it->size()));
        for (const Json &element : *it) advisory.push_back(fields::textForm(element));
        f.contentAdvisory = std::move(advisory);
    }
    return ContentRating(std::move(f));
}

QVariant ContentRating::qmlAgeRating() const {
    return model::variantOf(m.ageRating);
}

QVariant ContentRating::qmlRatingLabel() const {
    return model::variantOf(m.ratingLabel);
}

QVariant ContentRating::qmlContentAdvisory() const {
    return model::variantOf(m.contentAdvisory);
}

size_t qHash(const ContentRating &value, size_t seed) noexcept {
    return model::hashAll(seed, value.isForKids(), value.isAdultOnly(), value.ageRating(), value.ratingLabel(),
                          value.contentAdvisory());
}

void to_json(Json &json, const ContentRating &value) {
    json = value.toJson();
}

} // namespace vel
