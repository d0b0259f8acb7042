#include "vendor_learning.h"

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
    auto text = co_await store_.read("vendors");
    if (!alive) co_return;
    try {
        if (text) {
            memory_ = vendorMemoryFromText(*text);
            co_return;
        }
        // Present but too large or not UTF-8.
        const bool stored = co_await store_.exists("vendors");
        if (!alive || !stored) co_return;
    } catch (const JsonTextError& error) {
        qCWarning(appLog) << "the vendor memory does not read:" << error.what();
    }
    try {
        co_await store_.moveAside("vendors", "vendors-unreadable");
        qCWarning(appLog) << "the vendor memory was set aside as vendors-unreadable.json";
    } catch (const StoreError& error) {
        qCWarning(appLog) << "the vendor memory could not be set aside:" << error.what();
    }
}

void VendorLearning::takeReading(Expense& expense) {
    Reading reading{expense.vendor, std::nullopt};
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
        const Reading& reading = found->second;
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
