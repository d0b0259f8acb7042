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
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>

#include <memory>
#include <set>

namespace cw {
namespace {

// The vendor goes on the first line, inside the header that receiptClues keeps. Every other line
// is fixed, so two invoices made here differ only in the vendor.
QByteArray invoiceFrom(const std::string& vendor) {
    return test::textPdf({vendor, "Invoice date 2024-05-02", "Consulting hours", "Total EUR 80.00"});
}

// Gives empty bytes when the file cannot be opened. vendorMemoryFromText throws on an empty text,
// so a missing vendors.json fails the reads below instead of passing as an empty memory.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns from the helper alone, so the calling test carries on after
// a failed open.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Clues from the text alone, with no OCR line confidences, which is how every memory test below
// reads its receipts.
ReceiptClues cluesOf(const std::string& text) { return receiptClues(text); }

TEST(ReceiptClues, TakeTheConfidentHeaderWordsAndTheLongNumbers) {
    // The expected fingerprints are sorted, so number clues come before word clues. In the first
    // case "07-5566773" becomes "075566773" with its dash gone and "Co. Reg 957812-X" gives
    // "957812", while "12.50", the date and the time give nothing.
    const struct {
        const char* name;
        std::string text;
        std::vector<OcrLine> lines;
        std::vector<std::string> fingerprint;
    } cases[] = {
        {"words of the header, numbers of the head",
         "KEDAI RUNCIT MAJU\nCo. Reg 957812-X\nTel 07-5566773 GST 000306020928\nDate 2024-05-02 12:30\n"
         "Total 12.50",
         {},
         {"000306020928", "075566773", "957812", "date", "gst", "kedai", "maju", "reg", "runcit", "tel", "total"}},
        {"a stamp above the header and a poor line in it are passed over",
         "A030/8\nTAN WOON YANN\nKEDAI MAJU\nsmudge\nTotal 1.00",
         {{"A030/8", 90}, {"TAN WOON YANN", 40}, {"KEDAI MAJU", 85}, {"smudge", 30}, {"Total 1.00", 80}},
         {"kedai", "maju"}},
        {"no confident line: the whole text", "ab\nTAN WOON", {{"ab", 20}, {"TAN WOON", 20}}, {"tan", "woon"}},
        {"short numbers and dates are no clues", "Shop\n12345 2024-05-02 05-03-2024 1.234.567", {}, {"shop"}},
    };
    // Passes the OCR lines with their confidences; an empty list means text with no confidences at
    // all.
    for (const auto& c : cases) EXPECT_EQ(receiptClues(c.text, c.lines).fingerprint, c.fingerprint) << c.name;
    // Only the first five lines make the header, so the sixth line of this text is left out.
    EXPECT_EQ(receiptClues("1\n2\n3\n4\n5\nSixth line").header, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST(FingerprintLikeness, WeighsNumbersAboveWordsAndTellsShopsApartByTheirNumbers) {
    using Clues = std::vector<std::string>;
    // The cases fix the weights: a number clue counts 3 and a word clue 1. Likeness is the weight
    // both sides share, counted on each side, over the weight of both sides, so {957812, kedai}
    // against {957812, toko} gives (3 + 3) / (4 + 4). When both sides hold numbers and share none,
    // the result is 0 however many words they share. An empty pair gives 0, not a division by
    // zero.
    const struct {
        Clues a, b;
        double likeness;
    } cases[] = {
        {{"957812", "kedai", "maju"}, {"957812", "kedai", "maju"}, 1},
        {{"kedai", "maju"}, {"jaya", "store"}, 0},
        {{"957812", "kedai"}, {"957812", "toko"}, 0.75},  // (3 + 3) / (4 + 4)
        {{"date", "gst", "invoice", "tan", "total", "woon", "yann", "957812"},
         {"date", "gst", "invoice", "tan", "total", "woon", "yann", "123456"},
         0},
        {{"kedai", "maju"}, {"957812", "kedai", "maju"}, 4.0 / 7},  // (2 + 2) / (2 + 5): one side without numbers
        {{}, {}, 0},
    };
    for (const auto& c : cases) {
        Clues a = c.a, b = c.b;
        // Both lists are sorted before the call, the order in which receiptClues gives its
        // fingerprints; the fourth case lists its number after the words.
        std::ranges::sort(a);
        std::ranges::sort(b);
        EXPECT_DOUBLE_EQ(fingerprintLikeness(a, b), c.likeness) << testing::PrintToString(c.a);
    }
}

// Two photos of one shop read differently; two shops share a stamp that reads the same.
TEST(VendorMemory, KnowsAShopAgainByItsFingerprintAndNeverGuessesBetweenShops) {
    const std::string maju = "TAN WOON YANN\nKEDAI RUNCIT MAJU SDN BHD\nCo. Reg 957812-X\nNO 5 JALAN BESAR\n"
                             "GST ID 000306020928";
    const std::string majuAgain = "TAN W0ON YANN\nKEDAI RUNC1T MAJU SDN BHD\nCo Reg 957812-X\nN0 5 JALAN BESAR\n"
                                  "GST ID: 000306020928";
    const std::string jaya = "TAN WOON YANN\nSYARIKAT JAYA ELEKTRIK\nCo. Reg 123456-A\nLOT 7 TAMAN PERLING\n"
                             "GST ID 001122334455";
    const std::string cahaya = "TAN WOON YANN\nCAHAYA BOOKSTORE\n44 LORONG MAWAR\nTel 03-77889900";

    VendorMemory memory;
    // rememberVendor returns true when the memory changed. The category given here comes back with
    // the name when the shop is known again.
    EXPECT_TRUE(rememberVendor(memory, cluesOf(maju), "Kedai Maju", "Meals"));
    Expense line = makeExpense("2024-05-02", "USD");
    line.vendor = "TAN W0ON YANN";
    // When the clues match an entry, applyVendorMemory replaces the line's vendor and category
    // with the remembered ones, and it reports whether it did.
    EXPECT_TRUE(applyVendorMemory(memory, line, cluesOf(majuAgain)));
    EXPECT_EQ(line.vendor, "Kedai Maju");
    EXPECT_EQ(line.category, "Meals");
    // jaya shares the words of the first line with maju, but both have numbers and none in common,
    // so their likeness is 0.
    EXPECT_FALSE(matchVendor(memory, cluesOf(jaya)));  // the same junk line, another shop

    // A second shop makes a second entry; only a name is remembered here.
    EXPECT_TRUE(rememberVendor(memory, cluesOf(jaya), "Jaya Elektrik"));
    EXPECT_EQ(memory.entries.size(), 2u);
    EXPECT_FALSE(matchVendor(memory, cluesOf(cahaya)));
    // Index 0 is the entry remembered last: after maju and then jaya, jaya is first, and
    // remembering maju again below brings it back to the front.
    EXPECT_EQ(matchVendor(memory, cluesOf(jaya)), std::optional<std::size_t>(0));

    // A correction of the same receipt to another name replaces the earlier one; the same name
    // again merges into it.
    EXPECT_TRUE(rememberVendor(memory, cluesOf(majuAgain), "Maju Runcit"));
    // This name differs from "Maju Runcit" only in letter case, so it merges into that entry and
    // its spelling becomes the stored one. The call returns true because the spelling changed.
    EXPECT_TRUE(rememberVendor(memory, cluesOf(maju), "MAJU RUNCIT"));
    // There are still two entries, because replacing and merging add none.
    ASSERT_EQ(memory.entries.size(), 2u);
    EXPECT_EQ(memory.entries[0].vendor, "MAJU RUNCIT");
    // The same clues with the same name again change nothing, so the call returns false.
    EXPECT_FALSE(rememberVendor(memory, cluesOf(maju), "MAJU RUNCIT"));

    // "ab 12" gives clues too weak to tell a shop by, and a blank name is no name, so neither is
    // stored.
    EXPECT_FALSE(rememberVendor(memory, cluesOf("ab 12"), "Anything"));
    EXPECT_FALSE(rememberVendor(memory, cluesOf(maju), " "));
    // The name is matched regardless of letter case and runs of spaces, and the count of entries
    // removed is returned.
    EXPECT_EQ(forgetVendor(memory, "maju  runcit"), 1u);
    // Once the entry is forgotten, majuAgain finds nothing, though it matched by its numbers
    // before.
    EXPECT_FALSE(matchVendor(memory, cluesOf(majuAgain)));
}

TEST(VendorMemory, FindsARememberedNameInTheHeaderWithinAFewEdits) {
    VendorMemory memory;
    rememberVendor(memory, cluesOf("LAKESIDE CONSULTING GMBH\nMunich"), "Lakeside Consulting");
    rememberVendor(memory, cluesOf("HARBOR TAXI\nPier 4"), "Harbor Taxi");
    rememberVendor(memory, cluesOf("JAYA STORE\nLot 7"), "Jaya");  // too short a name to look for
    // Two misread letters pass in the eighteen letters of "LAKESIDE CONSULTING" but not in the ten
    // of "HARBOR TAXI", so a longer name may take more edits.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Invoice\nLAKESIDE C0NSULTlNG\nTotal 5.00", "Lakeside Consulting"},
        {"HARB0R TAX1 Co\nFare 12.00", std::nullopt},  // two edits in ten letters
        {"HARBOR TAXI LTD\nFare 12.00", "Harbor Taxi"},
        {"Jaya\nTotal 5.00", std::nullopt},
        {"Line 1\nLine 2\nLine 3\nLine 4\nLine 5\nHarbor Taxi", std::nullopt},  // below the header
    };
    for (const auto& [text, vendor] : cases) {
        const auto entry = matchVendor(memory, cluesOf(text));
        // A matched index is turned into its remembered name so the cases can compare names; no
        // match compares as nullopt.
        EXPECT_EQ(entry ? std::optional(memory.entries[*entry].vendor) : std::nullopt, vendor) << text;
    }
}

TEST(VendorMemory, KeepsTheMostRecentlyUsedWithinItsLimit) {
    VendorMemory memory;
    // Tesco is remembered first and never used again, so the limit's worth of later shops pushes
    // it out.
    rememberVendor(memory, cluesOf("TESCO STORES"), "Tesco");
    // Each shop gets its own six-digit number. That is a clue strong enough to store, since five
    // digits are no clue as the clue cases show, and it keeps the shops apart.
    for (std::size_t i = 0; i < VendorMemoryLimit; ++i)
        rememberVendor(memory, cluesOf("Shop " + std::to_string(100000 + i)), "Shop " + std::to_string(i));
    EXPECT_EQ(memory.entries.size(), VendorMemoryLimit);
    // Tesco, the least recently used entry, is gone.
    EXPECT_FALSE(matchVendor(memory, cluesOf("TESCO STORES")));
    EXPECT_TRUE(matchVendor(memory, cluesOf("Shop 100000")));
    // Writing the memory out as text and reading it back gives an equal memory.
    EXPECT_EQ(vendorMemoryFromText(vendorMemoryText(memory)), memory);
}

TEST(VendorMemory, ReadsWhatItCanOfAFileAndRefusesOneThatIsNotAMemory) {
    // Each entry is read on its own. "A  Shop" keeps only "shop", dropping the one-letter word,
    // and the bare 7 is skipped. A clue list loses the non-text 3 and the short "12" and is
    // lowercased and sorted. "b" gives no clue and an empty vendor gives no name, so both entries
    // go. The unknown category "Bribes" is cleared while its entry stays.
    const VendorMemory read = vendorMemoryFromText(
        R"({"vendors":[{"read":"A  Shop","vendor":"A Shop Ltd","category":"Meals"},7,)"
        R"({"vendor":"Clued","clues":["KEDAI","maju",3,"957812","12"]},{"read":"b","vendor":"B"},)"
        R"({"read":"Plain Shop","vendor":""},{"read":"Cafe","vendor":"C","category":"Bribes"}]})");
    EXPECT_EQ(read.entries, (std::vector<RememberedVendor>{{"A Shop Ltd", "Meals", {"shop"}},
                                                           {"Clued", "", {"957812", "kedai", "maju"}},
                                                           {"C", "", {"cafe"}}}));
    // An empty text, a root that is not an object, vendors that is not an array, a text cut short
    // and a byte that is not UTF-8 all throw rather than giving an empty memory.
    for (const char* damaged : {"", "[]", R"({"vendors":{}})", "{\"vendors\":[", "\xff"})
        EXPECT_THROW(vendorMemoryFromText(damaged), JsonTextError) << damaged;
}

TEST(VendorMemory, TheWindowLearnsACorrectedVendorAndGivesItToTheNextReceipt) {
    QTemporaryDir root;
    // The controller keeps its files in a claimwright folder under the root it is given, and
    // vendors.json is read and written there.
    const QString folder = QDir(root.path()).filePath("claimwright");
    AppController<Report> controller{reportSettings(), root.path().toStdString()};
    const std::vector<ReceiptFile> invoice{{"invoice.pdf", invoiceFrom("LAKESIDE CONSULTING GMBH")}};

    // waitFor runs the coroutine to its end, so the receipt is read and on the report before the
    // checks.
    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, invoice)).added, 1);
    Expense& first = controller.report.items.back();
    EXPECT_EQ(first.vendor, "LAKESIDE CONSULTING GMBH");
    // A vendor taken as read does not count as one from memory.
    EXPECT_FALSE(controller.vendors.vendorFromMemory(first));
    QCoro::waitFor(controller.saveDraft());
    // Saving with nothing corrected writes no memory file.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("vendors.json")));  // nothing corrected yet

    // Correcting the line and then saving the draft is what teaches the memory: the corrected name
    // and category are stored at the save.
    first.vendor = "Lakeside Consulting";
    first.category = "Professional services";
    QCoro::waitFor(controller.saveDraft());
    // The memory is read back from the device, not from the controller, so this checks what was
    // written.
    const VendorMemory stored = vendorMemoryFromText(fileBytes(QDir(folder).filePath("vendors.json")).toStdString());
    ASSERT_EQ(stored.entries.size(), 1u);
    EXPECT_EQ(stored.entries[0].vendor, "Lakeside Consulting");
    EXPECT_EQ(stored.entries[0].category, "Professional services");

    // A later window on the same folder reads the memory from the device.
    AppController<Report> later{reportSettings(), root.path().toStdString()};
    // A second controller built on the same root knows the shop at once, so the memory came from
    // vendors.json.
    ASSERT_EQ(QCoro::waitFor(addReceipts(later, invoice)).added, 1);
    const Expense& second = later.report.items.back();
    EXPECT_EQ(second.vendor, "Lakeside Consulting");
    EXPECT_EQ(second.category, "Professional services");
    EXPECT_TRUE(later.vendors.vendorFromMemory(second));
    later.report.items.back().vendor = "Someone else";
    // vendorFromMemory holds only while the line keeps the remembered vendor; editing it away
    // turns it false.
    EXPECT_FALSE(later.vendors.vendorFromMemory(later.report.items.back()));

    // Forget gives the line back what was read and takes the correction off the device.
    ASSERT_EQ(QCoro::waitFor(addReceipts(later, invoice)).added, 1);
    Expense& third = later.report.items.back();
    ASSERT_TRUE(later.vendors.vendorFromMemory(third));
    QCoro::waitFor(later.vendors.forget(third));
    EXPECT_EQ(third.vendor, "LAKESIDE CONSULTING GMBH");
    // The reader's own category for this invoice is also Professional services, as the tool test
    // shows when it reads without memory, so this check holds either way.
    EXPECT_EQ(third.category, "Professional services");
    EXPECT_FALSE(later.vendors.vendorFromMemory(third));
    // The file is still there: fileBytes would give empty bytes for a missing one and the parse
    // would throw, so the memory is rewritten empty, not deleted.
    EXPECT_TRUE(vendorMemoryFromText(fileBytes(QDir(folder).filePath("vendors.json")).toStdString()).entries.empty());
}

TEST(VendorMemory, ADamagedMemoryIsSetAsideAndReadingGoesOn) {
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath("claimwright");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A text cut short, as a write stopped part way would leave it.
    writeBytes(QDir(folder).filePath("vendors.json"), "{\"vendors\": [cut short");
    AppController<Report> controller{reportSettings(), root.path().toStdString()};

    // The receipt is read in spite of the damaged memory and keeps the vendor read from it.
    ASSERT_EQ(QCoro::waitFor(addReceipts(controller, {{"invoice.pdf", invoiceFrom("Lakeside")}})).added, 1);
    EXPECT_EQ(controller.report.items.back().vendor, "Lakeside");
    // The damaged file is moved aside once under a new name with its bytes unchanged, and
    // vendors.json itself is gone.
    const QStringList setAside = QDir(folder).entryList({"vendors-unreadable-*.json"}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_EQ(fileBytes(QDir(folder).filePath(setAside[0])), "{\"vendors\": [cut short");
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("vendors.json")));
}

TEST(VendorMemory, TheToolTeachesAndUsesTheMemory) {
    QTemporaryDir dir;
    const QString invoice = dir.filePath("invoice.pdf");
    writeBytes(invoice, invoiceFrom("LAKESIDE CONSULTING GMBH"));
    // The taught folder does not exist yet. A read with a memory that is not there goes on without
    // one, and the remember below must make the folder and the file for the next read to find
    // them.
    const QString memory = dir.filePath("taught/vendors.json");
    // Reads the invoice with the given options and gives "vendor / category" of its first item,
    // failing the test on any exit code but 0.
    const auto vendorRead = [&](QStringList options) {
        const test::ToolOutcome run = test::runClaimwright(QStringList{"read"} << options << invoice);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Json item = parseJsonText(run.out)["report"]["items"][0];
        return item["vendor"].get<std::string>() + " / " + item["category"].get<std::string>();
    };

    EXPECT_EQ(vendorRead({"--memory", memory}), "LAKESIDE CONSULTING GMBH / Professional services");
    // The name to recognize is given in other letter case and with a double space, and it still
    // matches what the reader reads.
    const test::ToolOutcome taught = test::runClaimwright(
        {"remember", "Lakeside  consulting GMBH", "Lakeside", "--category", "Travel", "--memory",
         memory});
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    EXPECT_EQ(vendorRead({"--memory", memory}), "Lakeside / Travel");
    // --no-memory reads as if nothing were remembered, though the file above holds the entry.
    EXPECT_EQ(vendorRead({"--no-memory"}), "LAKESIDE CONSULTING GMBH / Professional services");

    // Without an option the tool uses the window's memory in the data folder.
    ASSERT_EQ(test::runClaimwright({"remember", "LAKESIDE CONSULTING GMBH", "Lakeside AG"}).exitCode, 0);
    // No category was given to remember, so the reader's own category stands.
    EXPECT_EQ(vendorRead({}), "Lakeside AG / Professional services");

    // A receipt file teaches the shop, and another read of it finds the name; forgetting it ends that.
    const QString harbor = dir.filePath("harbor.pdf"), harborAgain = dir.filePath("harbor-again.pdf");
    // The two receipts share a VAT number while their names differ by misread letters, so the
    // second can be known by the number clue taught from the first.
    writeBytes(harbor, test::textPdf({"HARBOR CONSULTING LTD", "VAT No 000306020928", "Total EUR 80.00"}));
    writeBytes(harborAgain, test::textPdf({"HARB0R C0NSULTING", "VAT No 000306020928", "Total EUR 12.00"}));
    const QString other = dir.filePath("other/vendors.json");
    ASSERT_EQ(test::runClaimwright({"remember", "--receipt", harbor, "Harbor", "--memory", other}).exitCode, 0);
    const test::ToolOutcome again = test::runClaimwright({"read", "--memory", other, harborAgain});
    EXPECT_EQ(parseJsonText(again.out)["report"]["items"][0]["vendor"], "Harbor") << again.err;
    EXPECT_EQ(test::runClaimwright({"remember", "--forget", "HARBOR", "--memory", other}).exitCode, 0);
    // Forgetting matched "HARBOR" regardless of case, so this second forget finds nothing and
    // exits 1. Exit code 1 is for a request that could not be done; 2 is kept for the arguments
    // refused below.
    const test::ToolOutcome forgotten = test::runClaimwright({"remember", "--forget", "Harbor", "--memory", other});
    EXPECT_EQ(forgotten.exitCode, 1);
    EXPECT_NE(forgotten.err.find("no vendor \"Harbor\" is remembered"), std::string::npos) << forgotten.err;
    const test::ToolOutcome unread =
        test::runClaimwright({"remember", "--receipt", dir.filePath("missing.jpg"), "Harbor", "--memory", other});
    // A receipt that cannot be read fails with exit code 1, and the error names the file.
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_NE(unread.err.find("missing.jpg"), std::string::npos) << unread.err;

    // The refused calls are: one name only, --forget with a category, --receipt with two names, a
    // read vendor with no word, an unknown category, a blank vendor, and --memory with
    // --no-memory.
    const std::pair<QStringList, const char*> refused[] = {
        {{"remember", "only one"}, "usage: claimwright remember"},
        {{"remember", "--forget", "A", "--category", "Meals"}, "usage: claimwright remember"},
        {{"remember", "--receipt", "a.jpg", "B", "C"}, "usage: claimwright remember"},
        {{"remember", "12", "B"}, "READ_VENDOR needs a word"},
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
    // remember fails and leaves the damaged file as it was, while read goes on without the memory
    // and says so on standard error.
    const test::ToolOutcome damaged =
        test::runClaimwright({"remember", "Some Shop", "B", "--memory", memory});
    EXPECT_NE(damaged.exitCode, 0);
    EXPECT_NE(damaged.err.find("is not a vendor memory"), std::string::npos) << damaged.err;
    EXPECT_EQ(fileBytes(memory), "not json");
    const test::ToolOutcome read = test::runClaimwright({"read", "--memory", memory, invoice});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_NE(read.err.find("The vendor memory is not used:"), std::string::npos) << read.err;
}

// Writers that start at the same moment (held back together by the lock, then let go) keep every
// entry: each changes the file as it is when it gets the lock.
TEST(VendorMemory, SeveralWritersAtOnceKeepEveryEntry) {
    constexpr int Writers = 12;
    QTemporaryDir dir;
    const QString folder = dir.filePath("claimwright");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString memory = QDir(folder).filePath("vendors.json");
    // The test takes vendors.lock itself, beside the memory, and holds it while all the writers
    // start.
    QFile lock(QDir(folder).filePath("vendors.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    // While this exclusive lock is held, each writer waits at it, so the writes begin together
    // once it is let go.
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX), 0);
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < Writers; ++i) {
        auto& writer = writers.emplace_back(std::make_unique<QProcess>());
        // Each writer's shop has its own six-digit number and its own name, so no two entries
        // merge and all twelve must be found.
        writer->start(CW_CLAIMWRIGHT, {"remember", QString("Shop %1").arg(100000 + i), QString("Vendor %1").arg(i),
                                       "--memory", memory});
        ASSERT_TRUE(writer->waitForStarted());
    }
    ASSERT_EQ(::flock(lock.handle(), LOCK_UN), 0);
    for (auto& writer : writers) {
        // Each writer gets up to a minute, so one stuck on the lock fails the test instead of
        // hanging it.
        ASSERT_TRUE(writer->waitForFinished(60'000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }
    // Names are gathered into a set, so a lost write shows as fewer than twelve.
    std::set<std::string> vendors;
    for (const RememberedVendor& entry : vendorMemoryFromText(fileBytes(memory).toStdString()).entries)
        vendors.insert(entry.vendor);
    EXPECT_EQ(vendors.size(), std::size_t(Writers));
}

}  // namespace
}  // namespace cw
