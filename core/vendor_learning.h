// The reader learning from the person's corrections in the window: which receipt the reader found
// for each expense read in this run, the memory of earlier corrections ("vendors" in the store),
// and the corrections taken into it whenever the draft is saved. Every change of the stored memory
// is made under the store's lock on the stored file as it is then, so that the command line's
// `remember` and another window teaching at the same moment lose nothing.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QFuture>
#include <qcoro/qcorotask.h>

#include "document_store.h"
#include "lifetime.h"
#include "report_model.h"
#include "vendor_memory.h"

namespace cw {

class VendorLearning {
public:
    explicit VendorLearning(DocumentStore& store) : store_(store) {}
    VendorLearning(const VendorLearning&) = delete;
    VendorLearning& operator=(const VendorLearning&) = delete;

    // Reads the stored memory once; later callers wait for that read. A stored memory that does
    // not read is set aside (vendors-unreadable-<date-time>.json) and the reader goes on without it.
    QCoro::Task<void> load();
    // Notes what the reader found for a new line and gives the line the remembered vendor and
    // category, if its receipt matches an entry.
    void takeReading(Expense& expense, ReceiptClues clues);
    // Whether the expense's vendor is still the one an earlier correction gave it.
    bool vendorFromMemory(const Expense& expense) const;
    // Remembers every read line whose vendor the person changed (with its category), and changes
    // the stored memory when that changed it. Failures to write are logged: the report is not at
    // stake.
    QCoro::Task<void> learn(const Report& report);
    // Forgets the vendor the memory gave the expense, here and on the device, and gives the
    // expense back the vendor and category it was read with. Does nothing to an expense whose
    // vendor did not come from the memory. The expense is changed before the call returns. The
    // lines of this run corrected to that vendor teach it no more.
    QCoro::Task<void> forget(Expense& expense);

    const VendorMemory& memory() const { return memory_; }

private:
    struct LineReading {
        std::string readVendor;
        std::string readCategory;
        ReceiptClues clues;
        std::optional<std::string> fromMemory;  // the vendor the memory gave
    };

    QCoro::Task<void> read();
    // Applies the change to the stored memory under the store's lock and takes the result.
    QCoro::Task<void> changeStored(std::function<void(VendorMemory&)> change);

    DocumentStore& store_;
    VendorMemory memory_;
    std::map<std::string, LineReading> readings_;  // by expense id
    std::set<std::string> forgotten_;              // vendor keys
    std::optional<QFuture<void>> loaded_;
    Lifetime lifetime_;
};

}  // namespace cw
