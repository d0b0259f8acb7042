// The reader learning from the person's corrections in the window: which vendor the reader found
// for each expense read in this run, the memory of earlier corrections ("vendors" in the store),
// and the corrections taken into it whenever the draft is saved.
#pragma once

#include <map>
#include <optional>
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
    // Notes the vendor the reader found for a new line and gives the line the remembered vendor
    // and category, if any.
    void takeReading(Expense& expense);
    // Whether the expense's vendor is still the one an earlier correction gave it.
    bool vendorFromMemory(const Expense& expense) const;
    // Remembers every read line whose vendor the person changed (with its category), and writes
    // the memory when that changed it. Failures to write are logged: the report is not at stake.
    QCoro::Task<void> learn(const Report& report);

    const VendorMemory& memory() const { return memory_; }

private:
    struct LineReading {
        std::string readVendor;
        std::optional<std::string> fromMemory;  // the vendor the memory gave
    };

    QCoro::Task<void> read();

    DocumentStore& store_;
    VendorMemory memory_;
    std::map<std::string, LineReading> readings_;  // by expense id
    std::optional<QFuture<void>> loaded_;
    Lifetime lifetime_;
};

}  // namespace cw
