// The reader learning vendors from corrections: the memory itself, the window's controller
// learning from an edited line, and the command-line tool teaching and using the same memory.
#include "add_receipts.h"
#include "app_controller.h"
#include "json_text.h"
#include "report_settings.h"
#include "run_claimwright.h"
#include "test_pdfs.h"
#include "vendor_memory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cw {
namespace {

QByteArray invoiceFrom(const std::string& vendor) {
    return test::textPdf({vendor, "Invoice date 2024-05-02", "Consulting hours", "Total EUR 80.00"});
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(VendorMemory, MatchesTheReadVendorFoldedAndKeepsTheMostRecentlyUsed) {
    const std::pair<std::string, std::string> keys[] = {
        {"  TESCO   Stores\t3 ", "tesco stores 3"},
        {"CAFÉ  Éclair", "café éclair"},
        {"\u00a0", ""},
    };
    for (const auto& [read, key] : keys) EXPECT_EQ(vendorKey(read), key) << read;

    VendorMemory memory;
    EXPECT_TRUE(rememberVendor(memory, "TESCO STORES", "Tesco", "Meals"));
    EXPECT_TRUE(rememberVendor(memory, "SHELL 0442", "Shell", "Not a category"));
    EXPECT_FALSE(rememberVendor(memory, "SHELL 0442", "Shell"));  // already first, unchanged
    EXPECT_FALSE(rememberVendor(memory, "   ", "Anything"));
    EXPECT_FALSE(rememberVendor(memory, "Somewhere", " "));
    ASSERT_EQ(memory.entries.size(), 2u);
    EXPECT_EQ(memory.entries[0], (RememberedVendor{"shell 0442", "Shell", ""}));

    Expense line = makeExpense("2024-05-02", "USD");
    line.vendor = "tesco  stores";
    EXPECT_TRUE(applyVendorMemory(memory, line));
    EXPECT_EQ(line.vendor, "Tesco");
    EXPECT_EQ(line.category, "Meals");
    EXPECT_EQ(memory.entries[0].read, "tesco stores");  // used, so first again
    line.vendor = "Unknown Shop";
    EXPECT_FALSE(applyVendorMemory(memory, line));

    // Over the limit the least recently used goes.
    for (std::size_t i = 0; i < VendorMemoryLimit; ++i)
        rememberVendor(memory, "shop " + std::to_string(i), "Shop " + std::to_string(i));
    EXPECT_EQ(memory.entries.size(), VendorMemoryLimit);
    EXPECT_FALSE(recallVendor(memory, "tesco stores"));
    EXPECT_TRUE(recallVendor(memory, "shop 0"));

    EXPECT_EQ(vendorMemoryFromText(vendorMemoryText(memory)), memory);
}

TEST(VendorMemory, ReadsWhatItCanOfAFileAndRefusesOneThatIsNotAMemory) {
    const VendorMemory read = vendorMemoryFromText(
        R"({"vendors":[{"read":"A  Shop","vendor":"A Shop Ltd","category":"Meals"},7,)"
        R"({"read":"a shop","vendor":"Twice"},{"read":"b","vendor":""},)"
        R"({"read":"c","vendor":"C","category":"Bribes"}]})");
    EXPECT_EQ(read.entries, (std::vector<RememberedVendor>{{"a shop", "A Shop Ltd", "Meals"},
                                                           {"c", "C", ""}}));
    for (const char* damaged : {"", "[]", R"({"vendors":{}})", "{\"vendors\":[", "\xff"})
        EXPECT_THROW(vendorMemoryFromText(damaged), JsonTextError) << damaged;
}

TEST(VendorMemory, TheWindowLearnsACorrectedVendorAndGivesItToTheNextReceipt) {
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath("claimwright");
    AppController<Report> controller{reportSettings(), root.path().toStdString()};
    const std::vector<ReceiptFile> invoice{{"invoice.pdf", invoiceFrom("LAKESIDE CONSULTING GMBH")}};

    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, invoice)).added, 1);
    Expense& first = controller.report.items.back();
    EXPECT_EQ(first.vendor, "LAKESIDE CONSULTING GMBH");
    EXPECT_FALSE(controller.vendors.vendorFromMemory(first));
    QCoro::waitFor(controller.saveDraft());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("vendors.json")));  // nothing corrected yet

    first.vendor = "Lakeside Consulting";
    first.category = "Professional services";
    QCoro::waitFor(controller.saveDraft());
    EXPECT_EQ(vendorMemoryFromText(fileBytes(QDir(folder).filePath("vendors.json")).toStdString()).entries,
              (std::vector<RememberedVendor>{
                  {"lakeside consulting gmbh", "Lakeside Consulting", "Professional services"}}));

    // A later window on the same folder reads the memory from the device.
    AppController<Report> later{reportSettings(), root.path().toStdString()};
    ASSERT_EQ(QCoro::waitFor(addReceipts(later, invoice)).added, 1);
    const Expense& second = later.report.items.back();
    EXPECT_EQ(second.vendor, "Lakeside Consulting");
    EXPECT_EQ(second.category, "Professional services");
    EXPECT_TRUE(later.vendors.vendorFromMemory(second));
    later.report.items.back().vendor = "Someone else";
    EXPECT_FALSE(later.vendors.vendorFromMemory(later.report.items.back()));
}

TEST(VendorMemory, ADamagedMemoryIsSetAsideAndReadingGoesOn) {
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath("claimwright");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(QDir(folder).filePath("vendors.json"), "{\"vendors\": [cut short");
    AppController<Report> controller{reportSettings(), root.path().toStdString()};

    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"invoice.pdf", invoiceFrom("Lakeside")}})).added, 1);
    EXPECT_EQ(controller.report.items.back().vendor, "Lakeside");
    const QStringList setAside = QDir(folder).entryList({"vendors-unreadable-*.json"}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_EQ(fileBytes(QDir(folder).filePath(setAside[0])), "{\"vendors\": [cut short");
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("vendors.json")));
}

TEST(VendorMemory, TheToolTeachesAndUsesTheMemory) {
    QTemporaryDir dir;
    const QString invoice = dir.filePath("invoice.pdf");
    writeBytes(invoice, invoiceFrom("LAKESIDE CONSULTING GMBH"));
    const QString memory = dir.filePath("taught/vendors.json");
    const auto vendorRead = [&](QStringList options) {
        const test::ToolOutcome run = test::runClaimwright(QStringList{"read"} << options << invoice);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Json item = parseJsonText(run.out)["report"]["items"][0];
        return item["vendor"].get<std::string>() + " / " + item["category"].get<std::string>();
    };

    EXPECT_EQ(vendorRead({"--memory", memory}), "LAKESIDE CONSULTING GMBH / Professional services");
    const test::ToolOutcome taught = test::runClaimwright(
        {"remember", "Lakeside  consulting GMBH", "Lakeside", "--category", "Travel", "--memory",
         memory});
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    EXPECT_EQ(vendorRead({"--memory", memory}), "Lakeside / Travel");
    EXPECT_EQ(vendorRead({"--no-memory"}), "LAKESIDE CONSULTING GMBH / Professional services");

    // Without an option the tool uses the window's memory in the data folder.
    ASSERT_EQ(test::runClaimwright({"remember", "LAKESIDE CONSULTING GMBH", "Lakeside AG"}).exitCode, 0);
    EXPECT_EQ(vendorRead({}), "Lakeside AG / Professional services");

    const std::pair<QStringList, const char*> refused[] = {
        {{"remember", "only one"}, "usage: claimwright remember"},
        {{"remember", "A", "B", "--category", "Bribes"}, "\"Bribes\" is not a category."},
        {{"remember", " ", "B"}, "a vendor cannot be empty."},
        {{"remember", "A", "B", "--memory", memory, "--no-memory"}, "usage: claimwright remember"},
    };
    for (const auto& [arguments, message] : refused) {
        const test::ToolOutcome run = test::runClaimwright(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }

    // A damaged memory is never overwritten; reading goes on without it.
    writeBytes(memory, "not json");
    const test::ToolOutcome damaged =
        test::runClaimwright({"remember", "A", "B", "--memory", memory});
    EXPECT_NE(damaged.exitCode, 0);
    EXPECT_NE(damaged.err.find("is not a vendor memory"), std::string::npos) << damaged.err;
    EXPECT_EQ(fileBytes(memory), "not json");
    const test::ToolOutcome read = test::runClaimwright({"read", "--memory", memory, invoice});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_NE(read.err.find("The vendor memory is not used:"), std::string::npos) << read.err;
}

}  // namespace
}  // namespace cw
