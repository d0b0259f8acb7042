#include "vendor_learning.h"

#include <memory>

#include <QPromise>
#include <qcoro/qcorofuture.h>

#include "app_log.h"
#include "json_text.h"

namespace cw {

QCoro::Task<void> VendorLearning::load() {
    if (loaded_) {
        const auto reading = *loaded_;
        co_await reading;
        co_return;
    }
    QPromise<void> done;
    done.start();
    loaded_ = done.future();
    auto reading = read();
    co_await std::move(reading);
    done.finish();
}

QCoro::Task<void> VendorLearning::read() {
    const auto alive = lifetime_.watch();
    // Decoded on the store's worker by the judge, which also has a damaged file set aside.
    auto decoded = std::make_shared<VendorMemory>();
    auto judge = [decoded](const std::string& text) -> cw::Reading {
        try {
            *decoded = vendorMemoryFromText(text);
            return Reading::Whole;
        } catch (const JsonTextError& error) {
            qCWarning(appLog) << "the vendor memory does not read:" << error.what();
            return Reading::Unreadable;
        }
    };
    auto loading = store_.load("vendors", std::move(judge));
    const StoredText stored = co_await std::move(loading);
    if (!alive) co_return;
    if (stored.setAsideAs)
        qCWarning(appLog) << "the vendor memory was set aside as" << stored.setAsideAs->c_str();
    memory_ = std::move(*decoded);
}

void VendorLearning::takeReading(Expense& expense) {
    LineReading reading{expense.vendor, std::nullopt};
    if (applyVendorMemory(memory_, expense)) reading.fromMemory = expense.vendor;
    readings_[expense.id] = std::move(reading);
}

bool VendorLearning::vendorFromMemory(const Expense& expense) const {
    const auto found = readings_.find(expense.id);
    return found != readings_.end() && found->second.fromMemory == expense.vendor;
}

QCoro::Task<void> VendorLearning::learn(const Report& report) {
    bool changed = false;
    for (const Expense& expense : report.items) {
        const auto found = readings_.find(expense.id);
        if (found == readings_.end()) continue;
        const LineReading& reading = found->second;
        // A vendor left as read teaches nothing; one the memory gave is kept fresh, with the
        // category the person now chooses for it.
        const bool corrected = vendorKey(expense.vendor) != vendorKey(reading.readVendor);
        if (!corrected && !reading.fromMemory) continue;
        changed |= rememberVendor(memory_, reading.readVendor, expense.vendor, expense.category);
    }
    if (!changed) co_return;
    try {
        co_await store_.write("vendors", vendorMemoryText(memory_));
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the vendor memory is not stored:" << error.what();
    }
}

}  // namespace cw
