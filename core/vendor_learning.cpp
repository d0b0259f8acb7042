/*
 * Keeps an in-memory copy of the vendor memory (memory_) and, for each expense read this run, what
 * the reader found. load() runs read() once and shares its completion through a QFuture.
 * takeReading records a line and applies the memory. learn and forget first change memory_, then
 * changeStored replays the same change on the stored text under the store's lock and copies the
 * result back. After each await, alive is checked before memory_ is written.
 */
#include "vendor_learning.h"

#include <functional>
#include <memory>
#include <vector>

#include <QPromise>
#include <qcoro/qcorofuture.h>

#include "app_log.h"
#include "json_text.h"

namespace cw {

QCoro::Task<void> VendorLearning::load() {
    // A later call waits on the first call's future, which finishes only after read() completes.
    if (loaded_) {
        const auto reading = *loaded_;
        co_await reading;
        co_return;
    }
    QPromise<void> done;
    done.start();
    // Set before the first await, so a call arriving while reading is in progress waits instead of
    // reading again.
    loaded_ = done.future();
    auto reading = read();
    co_await std::move(reading);
    done.finish();
}

QCoro::Task<void> VendorLearning::read() {
    const auto alive = lifetime_.watch();
    // Decoded on the store's worker by the judge, which also has a damaged file set aside.
    auto decoded = std::make_shared<VendorMemory>();
    // The judge runs away from this frame, so it writes through the shared pointer. When it
    // reports Unreadable, or is never called, *decoded stays an empty VendorMemory, and memory_
    // takes that.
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
    // memory_ is written only while alive holds after the await.
    if (!alive) co_return;
    if (stored.setAsideAs)
        qCWarning(appLog) << "the vendor memory was set aside as" << stored.setAsideAs->c_str();
    memory_ = std::move(*decoded);
}

void VendorLearning::takeReading(Expense& expense, ReceiptClues clues) {
    // The read vendor and category are copied before applyVendorMemory can overwrite them, so
    // forget() can restore them.
    LineReading reading{expense.vendor, expense.category, {}, std::nullopt};
    if (applyVendorMemory(memory_, expense, clues)) reading.fromMemory = expense.vendor;
    reading.clues = std::move(clues);
    // Keyed by expense id; a second reading of the same id replaces the first.
    readings_[expense.id] = std::move(reading);
}

bool VendorLearning::vendorFromMemory(const Expense& expense) const {
    const auto found = readings_.find(expense.id);
    // Exact string comparison with the current vendor: any edit by the person makes this false.
    return found != readings_.end() && found->second.fromMemory == expense.vendor;
}

QCoro::Task<void> VendorLearning::changeStored(std::function<void(VendorMemory&)> change) {
    const auto alive = lifetime_.watch();
    auto changed = std::make_shared<VendorMemory>();
    // Applied to the text stored at that moment, or to an empty memory when none is stored. A
    // parse error is rethrown as UnreadableText. The result goes through *changed because memory_
    // is set only after the store finishes.
    auto apply = [change = std::move(change), changed](const std::optional<std::string>& stored) {
        VendorMemory memory;
        try {
            if (stored) memory = vendorMemoryFromText(*stored);
        } catch (const JsonTextError& error) {
            throw UnreadableText(error.what());
        }
        change(memory);
        *changed = memory;
        return vendorMemoryText(memory);
    };
    try {
        // Started in its own statement: GCC 12 may destroy a lambda inside a co_await twice.
        auto storing = store_.change("vendors", std::move(apply));
        co_await std::move(storing);
        // memory_ becomes the stored memory with this change applied, replacing the caller's local
        // edit.
        if (alive) memory_ = *changed;
    } catch (const StoreError& error) {
        // On failure nothing is stored, and memory_ keeps the edit the caller already made.
        qCWarning(appLog) << "the vendor memory is not stored:" << error.what();
    }
}

QCoro::Task<void> VendorLearning::learn(const Report& report) {
    struct Correction {
        ReceiptClues clues;
        std::string vendor;
        std::string category;
    };
    std::vector<Correction> corrections;
    // Only changes to memory_ decide whether to store. Corrections are still collected for every
    // line that passes.
    bool changed = false;
    for (const Expense& expense : report.items) {
        const auto found = readings_.find(expense.id);
        if (found == readings_.end()) continue;
        const LineReading& reading = found->second;
        // A vendor left as read teaches nothing; one the memory gave is kept fresh, with the
        // category the person now chooses for it.
        const bool corrected = vendorKey(expense.vendor) != vendorKey(reading.readVendor);
        // A vendor forgotten this run is skipped even when the person typed it again.
        if ((!corrected && !reading.fromMemory) || forgotten_.contains(vendorKey(expense.vendor))) continue;
        changed |= rememberVendor(memory_, reading.clues, expense.vendor, expense.category);
        corrections.push_back({reading.clues, expense.vendor, expense.category});
    }
    // If memory_ did not change, the stored file is left as it is.
    if (!changed) co_return;
    // The corrections are replayed on the stored copy, which may differ from memory_.
    auto storing = changeStored([corrections = std::move(corrections)](VendorMemory& memory) {
        for (const Correction& correction : corrections)
            rememberVendor(memory, correction.clues, correction.vendor, correction.category);
    });
    co_await std::move(storing);
}

QCoro::Task<void> VendorLearning::forget(Expense& expense) {
    const auto found = readings_.find(expense.id);
    // Only an expense whose vendor still equals the one the memory gave it.
    if (found == readings_.end() || !found->second.fromMemory || *found->second.fromMemory != expense.vendor)
        co_return;
    LineReading& reading = found->second;
    const std::string vendor = expense.vendor;
    // The expense is restored before the first await, so the caller sees the change when the call
    // returns.
    expense.vendor = reading.readVendor;
    expense.category = reading.readCategory;
    reading.fromMemory.reset();
    forgetVendor(memory_, vendor);
    // Stops learn from teaching this vendor again during the run.
    forgotten_.insert(vendorKey(vendor));
    auto storing = changeStored([vendor](VendorMemory& memory) { forgetVendor(memory, vendor); });
    co_await std::move(storing);
}

}  // namespace cw
