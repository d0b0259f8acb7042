// The record of hooks through which the controller meets its document type, and the product's
// names. The controller never looks inside a document except through these hooks and the
// document's own toJson and totalOrNone.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "report_fonts.h"

namespace cw {

// Receipt pictures (JPEG bytes) by expense id; held in memory only.
using ReceiptPictures = std::map<std::string, QByteArray>;

// The first problem a check finds: the field it lies in and the message for the user.
using CheckProblem = std::pair<std::string, std::string>;

template <class Doc>
struct ProductSettings {
    std::string slug;         // product slug; names the store folder
    std::string productName;  // for titles
    std::string kind;         // the word for one document in notices, lower case
    std::size_t historyLimit = 12;

    // Fails (none) when the object cannot be read as a document.
    std::function<std::optional<Doc>(const nlohmann::ordered_json&)> fromJson;
    // How many parts of a document's object fromJson leaves out for being over its limits.
    std::function<std::size_t(const nlohmann::ordered_json&)> leftOutOnReading;
    std::function<Doc()> makeEmpty;
    std::function<Doc()> makeSample;
    std::function<Doc(const Doc&)> makeNext;
    std::function<Doc(const Doc&)> makeDuplicate;
    std::function<std::optional<CheckProblem>(const Doc&)> check;
    // Runs on a background worker with copies it owns; throws when the document cannot be
    // rendered. Unset while the product has no renderer.
    std::function<QByteArray(const Doc&, const ReportFonts&, const ReceiptPictures&)>
        renderDocument;
};

}  // namespace cw
