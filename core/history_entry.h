// One saved document of the history, its stored JSON form and the local date-time it carries.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_text.h"
#include "product_settings.h"

namespace cw {

// A wall-clock time of this machine's zone, to the microsecond.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

LocalDateTime localNow();
// Microseconds since the Unix epoch.
std::int64_t nowMicros();
// 2026-11-05T14:03:27.123, or 2026-11-05T14:03:27.123456 when the microseconds are not zero.
std::string formatSavedAt(LocalDateTime time);
// An ISO 8601 date or date-time (extended or basic form, "T" or a space, fractions of a second,
// "Z" or an offset, which is turned into local time); none when the text is not one.
std::optional<LocalDateTime> parseDateTime(std::string_view text);

template <class Doc>
struct HistoryEntry {
    std::string id;
    LocalDateTime savedAt;
    std::optional<double> total;  // none when an exchange rate was missing
    Doc data;                     // a private copy, never the document being edited
};

template <class Doc>
nlohmann::ordered_json toJson(const HistoryEntry<Doc>& entry) {
    nlohmann::ordered_json object;
    object["id"] = entry.id;
    object["savedAt"] = formatSavedAt(entry.savedAt);
    object["total"] = entry.total ? nlohmann::ordered_json(*entry.total) : nullptr;
    object["data"] = toJson(entry.data);
    return object;
}

template <class Doc>
std::string historyText(const std::vector<HistoryEntry<Doc>>& history) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& entry : history) array.push_back(toJson(entry));
    return writeJsonText(array);
}

// Reads a stored history: elements that are not objects, lack a text "id" or a "data" object
// are skipped; the first `limit` kept ones are returned. Throws when the text is not a JSON
// array or a document's data is refused by fromJson. `leftOut`, when given, counts the parts
// that the kept documents lost to their limits on reading.
template <class Doc>
std::vector<HistoryEntry<Doc>> readHistory(std::string_view text,
                                           const ProductSettings<Doc>& settings,
                                           std::size_t* leftOut = nullptr) {
    const auto array = parseJsonText(text);
    if (!array.is_array()) throw std::runtime_error("history is not a list");
    std::vector<HistoryEntry<Doc>> history;
    for (const auto& element : array) {
        if (history.size() == settings.historyLimit) break;
        if (!element.is_object()) continue;
        const auto id = element.find("id");
        const auto data = element.find("data");
        if (id == element.end() || !id->is_string()) continue;
        if (data == element.end() || !data->is_object()) continue;
        auto doc = settings.fromJson(*data);
        if (!doc) throw std::runtime_error("history holds a document that cannot be read");
        if (leftOut && settings.leftOutOnReading) *leftOut += settings.leftOutOnReading(*data);

        const auto savedAt = element.find("savedAt");
        std::optional<LocalDateTime> time;
        if (savedAt != element.end())
            time = parseDateTime(savedAt->is_string() ? savedAt->template get<std::string>()
                                                      : savedAt->dump());
        const auto total = element.find("total");
        std::optional<double> amount;
        if (total != element.end() && total->is_number()) amount = total->template get<double>();

        history.push_back({id->template get<std::string>(), time.value_or(localNow()), amount,
                           std::move(*doc)});
    }
    return history;
}

}  // namespace cw
