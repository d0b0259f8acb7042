// What the editor benchmarks open: a report of 200 expenses in three currencies, every seventh
// one still to be checked, and file dialogs that pick and save nothing.
#pragma once

#include "file_dialogs.h"
#include "report_model.h"

#include <optional>
#include <string>
#include <vector>

namespace cw::bench {

inline constexpr int ExpenseCount = 200;

struct NoDialogs final : FileDialogs {
    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string>) override { co_return {}; }
    QCoro::Task<std::optional<std::string>> save(std::string, std::string, std::string, QByteArray) override {
        co_return std::nullopt;
    }
};

inline Report twoHundredExpenses() {
    Report report = makeEmpty();
    report.employee = "Sana Qureshi";
    const char* currencies[] = {"USD", "AED", "PKR"};
    for (int i = 0; i < ExpenseCount; ++i) {
        auto line = makeExpense("2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1),
                                currencies[i % 3]);
        line.vendor = "Vendor " + std::to_string(i);
        line.amount = std::to_string(10 + i) + ".50";
        line.category = std::string(Categories[static_cast<std::size_t>(i) % Categories.size()]);
        line.receipt = "receipt-" + std::to_string(i) + ".jpg";
        line.needsReview = i % 7 == 0;
        report.items.push_back(line);
    }
    setRate(report, "AED", "0.2723");
    setRate(report, "PKR", "0.0036");
    return report;
}

}  // namespace cw::bench
