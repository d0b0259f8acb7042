// receipt_accuracy [--cache DIR] FOLDER...: reads every receipt of the labelled folders as the
// intake does (the text, the expense line made from it, the receipt's picture), one after the
// other, and prints how often the expense line agrees with the label, and how long each took.
//
// Two layouts are understood:
//   img/NNN.jpg with key/NNN.json {"company", "date" (day/month/year as printed), "total"}
//   NAME.pdf with NAME.json [{"issuer", "date" (YYYY-MM-DD), "amount", "currency"}]
//
// With --cache, the text each receipt was read into (with its lines and confidences) is kept in
// DIR and read from there the next time, so that a change of the parser is measured in seconds;
// the time per receipt then counts only the receipts that were read.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "asset_bundle.h"
#include "intake.h"
#include "json_text.h"
#include "money.h"
#include "receipt_parser.h"
#include "report_model.h"

namespace {

using cw::Json;

// One receipt's file path and the fields its key file gives, already normalised for comparison
// with the parser's expense line.
struct Label {
    std::string file;
    std::string vendor;
    std::string date;  // YYYY-MM-DD, or "" when the label's date cannot be read
    // None when the label's total is missing or holds no number.
    std::optional<double> amount;
    std::string currency;  // "" when not graded
};

// Per-receipt grades; all stay false when the receipt could not be read, so it counts as a miss in
// every share.
struct Outcome {
    bool vendor = false, vendorContains = false, date = false, amount = false, currency = false;
    std::optional<double> seconds;  // none when the reading came from the cache
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    // An unopenable file gives an empty array; the JSON parse of it then fails and the receipt is
    // skipped.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Letters and digits only, upper case: case, punctuation and spacing do not count.
std::string comparable(const std::string& text) {
    QString kept;
    // Upper-cases before filtering, and isLetterOrNumber keeps non-ASCII letters too: "Tan
    // Woon-Yann, Bhd." becomes "TANWOONYANNBHD".
    for (const QChar c : QString::fromStdString(text).toUpper())
        if (c.isLetterOrNumber()) kept += c;
    return kept.toStdString();
}

// A printed date read as day/month/year ("25/12/2018", "12-01-19"), year-month-day, day and
// English month ("05 MAR 2018", "30 DEC 17"), or eight digits ("20180304", "25032018").
std::string normalisedDate(const std::string& printed) {
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4})$"));
    static const QRegularExpression named(QStringLiteral("^(\\d{1,2}) ([A-Za-z]{3})[A-Za-z]* (\\d{2,4})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})(\\d{2})$"));
    static const QStringList months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QString text = QString::fromStdString(printed).trimmed();
    int year = 0, month = 0, day = 0;
    if (const auto match = parts.match(text); match.hasMatch()) {
        // A four-digit first group means year first, so "2018-03-04" gives 2018, 3, 4; otherwise
        // the first group is the day: "25/12/2018" gives day 25, month 12, year 2018.
        const bool yearFirst = match.captured(1).size() == 4;
        year = match.captured(yearFirst ? 1 : 3).toInt();
        month = match.captured(2).toInt();
        day = match.captured(yearFirst ? 3 : 1).toInt();
    } else if (const auto match = named.match(text); match.hasMatch()) {
        day = match.captured(1).toInt();
        // indexOf returns -1 for an unknown abbreviation, giving month 0, which the range check
        // below rejects; "05 MAR 2018" gives month 3.
        month = int(months.indexOf(match.captured(2).toUpper())) + 1;
        year = match.captured(3).toInt();
    } else if (const auto match = compact.match(text); match.hasMatch()) {
        // A first pair of 19 or 20 is taken as a century: "20180304" becomes 2018-03-04, while
        // "25032018" is read as day 25, month 03, year 2018.
        const bool yearFirst = match.captured(1) == "19" || match.captured(1) == "20";
        year = yearFirst ? (match.captured(1) + match.captured(2)).toInt() : (match.captured(3) + match.captured(4)).toInt();
        month = (yearFirst ? match.captured(3) : match.captured(2)).toInt();
        day = (yearFirst ? match.captured(4) : match.captured(1)).toInt();
    }
    // Two-digit years are put in the 2000s: "12-01-19" becomes 2019-01-12. When no pattern
    // matched, year becomes 2000 but month stays 0, so "" is returned.
    if (year < 100) year += 2000;
    if (month < 1 || month > 12 || day < 1 || day > 31) return "";
    return QString::asprintf("%04d-%02d-%02d", year, month, day).toStdString();
}

// Numbers are used as they are; a string gives its first run of digits and commas with an optional
// decimal part, commas dropped, so "$1,234.50" gives 1234.5. Anything else gives none.
std::optional<double> labelAmount(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    static const QRegularExpression number(QStringLiteral("\\d[\\d,]*(\\.\\d+)?"));
    const auto match = number.match(QString::fromStdString(value.get<std::string>()));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(0).remove(u',').toDouble();
}

std::vector<Label> labelsIn(const QDir& dir) {
    std::vector<Label> labels;
    // A folder with both img and key is read only in that layout and returned without looking for
    // PDFs; its labels carry no currency.
    if (dir.exists(QStringLiteral("img")) && dir.exists(QStringLiteral("key"))) {
        for (const QString& name : QDir(dir.filePath("img")).entryList({"*.jpg", "*.png"}, QDir::Files, QDir::Name)) {
            const Json key = Json::parse(readAll(dir.filePath("key/" + QFileInfo(name).completeBaseName() + ".json")).toStdString(), nullptr, false);
            if (!key.is_object()) continue;
            labels.push_back({dir.filePath("img/" + name).toStdString(), key.value("company", ""),
                              normalisedDate(key.value("date", "")), labelAmount(key.value("total", Json())), ""});
        }
        return labels;
    }
    for (const QString& name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
        Json key = Json::parse(readAll(dir.filePath(QFileInfo(name).completeBaseName() + ".json")).toStdString(), nullptr, false);
        // A PDF's key is an array; only its first entry is graded, and an empty array or a
        // non-object key skips the file.
        if (key.is_array() && !key.empty()) key = key[0];
        if (!key.is_object()) continue;
        labels.push_back({dir.filePath(name).toStdString(), key.value("issuer", ""), normalisedDate(key.value("date", "")),
                          labelAmount(key.value("amount", Json())), key.value("currency", "")});
    }
    return labels;
}

// The reading kept for a receipt, by folder and file name; none when there is none yet.
QString cachePath(const QString& cache, const std::string& file) {
    // Names the cache entry after the receipt's folder and base name; for the img layout the
    // folder above img is used, so "set/img/001.jpg" becomes "set-001.json".
    const QFileInfo info(QString::fromStdString(file));
    QDir folder = info.dir();
    if (folder.dirName() == "img") folder.cdUp();
    return QDir(cache).filePath(folder.dirName() + "-" + info.completeBaseName() + ".json");
}

std::optional<cw::ReceiptReading> cachedReading(const QString& path) {
    // A missing or malformed cache file gives none, and the receipt is then read afresh. Lines are
    // kept as [text, confidence] pairs.
    const Json kept = Json::parse(readAll(path).toStdString(), nullptr, false);
    if (!kept.is_object()) return std::nullopt;
    cw::ReceiptReading reading{kept.value("text", ""), kept.value("confidence", 0.0),
                               kept.value("pdf", false) ? cw::ReadingSource::pdfText : cw::ReadingSource::ocr,
                               {}};
    for (const Json& line : kept.value("lines", Json::array()))
        reading.lines.push_back({line.at(0).get<std::string>(), line.at(1).get<double>()});
    return reading;
}

void keepReading(const QString& path, const cw::ReceiptReading& reading) {
    // Writes the same shape that cachedReading reads back; if the file cannot be opened the
    // reading simply is not cached.
    Json lines = Json::array();
    for (const cw::OcrLine& line : reading.lines) lines.push_back({line.text, line.confidence});
    const Json kept{{"text", reading.text},
                    {"confidence", reading.confidence},
                    {"pdf", reading.source == cw::ReadingSource::pdfText},
                    {"lines", std::move(lines)}};
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(kept.dump()));
}

// The expense line of one receipt, read as the intake reads a file of a batch.
QCoro::Task<std::optional<cw::Expense>> readLine(const Label& label, const QString& cache, Outcome& outcome) {
    const QString path = QString::fromStdString(label.file);
    const std::string name = QFileInfo(path).fileName().toStdString();
    // Without a cache folder there is no cache path, so every receipt is read and timed.
    const QString kept = cache.isEmpty() ? QString() : cachePath(cache, label.file);
    std::optional<cw::ReceiptReading> reading = kept.isEmpty() ? std::nullopt : cachedReading(kept);
    try {
        // A cached reading skips the reading and the picture; outcome.seconds stays empty, so this
        // receipt is left out of the timing.
        if (reading) {
            const cw::ParsedReceipt parsed = cw::ReceiptParser::parse(reading->text, reading->confidence, reading->lines);
            co_return cw::expenseFromReceipt(parsed, "USD", name);
        }
        // The clock covers everything the intake does per file: reading the bytes, readReceipt,
        // parsing, the expense line and the picture. The cache write comes after the clock is
        // read.
        QElapsedTimer clock;
        clock.start();
        const QByteArray bytes = readAll(path);
        // The third argument is a callback that does nothing with the string it receives.
        auto reader = cw::readReceipt(bytes, name, [](const std::string&) {});
        reading = co_await std::move(reader);
        const cw::ParsedReceipt parsed = cw::ReceiptParser::parse(reading->text, reading->confidence, reading->lines);
        cw::Expense expense = cw::expenseFromReceipt(parsed, "USD", name);
        // The picture is made only for its time; its result is not used.
        auto drawing = cw::makeReceiptPicture(bytes);
        co_await std::move(drawing);
        outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
        // Only a reading that got this far is cached, so a receipt that threw is read again next
        // time.
        if (!kept.isEmpty()) keepReading(kept, *reading);
        co_return expense;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%-28s not read: %s\n", name.c_str(), error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<Outcome>> readAllReceipts(std::vector<Label> labels, QString cache) {
    std::vector<Outcome> outcomes;
    // Receipts are read one after another, each awaited before the next starts.
    for (const Label& label : labels) {
        Outcome outcome;
        auto reading = readLine(label, cache, outcome);
        const std::optional<cw::Expense> expense = co_await std::move(reading);
        if (expense) {
            const std::string read = comparable(expense->vendor), wanted = comparable(label.vendor);
            // An empty label vendor never matches. Containment lets a read vendor with extra words
            // pass: "TANWOONYANNBHD" contains "TANWOONYANN".
            outcome.vendor = !wanted.empty() && read == wanted;
            outcome.vendorContains = !wanted.empty() && read.find(wanted) != std::string::npos;
            outcome.date = !label.date.empty() && expense->date == label.date;
            // The amount must be within half a cent of the label; an empty amount on the expense
            // line is a miss.
            outcome.amount = label.amount && !expense->amount.empty() &&
                             std::abs(cw::parseAmount(expense->amount) - *label.amount) < 0.005;
            // Compared even when the label has no currency; main prints this grade only when every
            // label has one.
            outcome.currency = expense->currency == label.currency;
            // One line per read receipt on stderr: file name, vendor cut to 40 characters, date,
            // amount and currency.
            std::fprintf(stderr, "%-28s %-40.40s %-10s %10s %s\n",
                         QFileInfo(QString::fromStdString(label.file)).fileName().toUtf8().constData(),
                         expense->vendor.c_str(), expense->date.c_str(), expense->amount.c_str(),
                         expense->currency.c_str());
        }
        outcomes.push_back(outcome);
    }
    co_return outcomes;
}

double share(const std::vector<Outcome>& outcomes, bool Outcome::*field) {
    // Percentage of outcomes whose flag is set, 0 for none: 3 hits out of 4 give 75.0.
    const auto hits = std::count_if(outcomes.begin(), outcomes.end(), [&](const Outcome& o) { return o.*field; });
    return outcomes.empty() ? 0 : 100.0 * double(hits) / double(outcomes.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    QString cache;
    // --cache is recognised only as the first argument with a value after it; the cache folder is
    // created if needed.
    if (args.size() >= 2 && args.front() == "--cache") {
        cache = args[1];
        args = args.mid(2);
        QDir().mkpath(cache);
    }
    if (args.isEmpty()) {
        std::fputs("usage: receipt_accuracy [--cache DIR] FOLDER...\n", stderr);
        return 2;
    }
    cw::setAssetRoot(CW_BENCH_ASSET_DIR);
    std::vector<Label> labels;
    for (const QString& folder : args) {
        const std::vector<Label> found = labelsIn(QDir(folder));
        // A folder with no labelled receipts stops the run with exit code 2 before anything is
        // read.
        if (found.empty()) {
            std::fprintf(stderr, "no labelled receipts in %s\n", folder.toLocal8Bit().constData());
            return 2;
        }
        labels.insert(labels.end(), found.begin(), found.end());
    }
    // Currency is graded only when every label carries one, so mixing an img/key folder with a PDF
    // folder drops that line.
    const bool gradesCurrency = std::ranges::all_of(labels, [](const Label& l) { return !l.currency.empty(); });
    // waitFor runs the event loop until every receipt has been read.
    const std::vector<Outcome> outcomes = QCoro::waitFor(readAllReceipts(labels, cache));

    double total = 0, worst = 0;
    int timed = 0;
    for (const Outcome& o : outcomes) {
        // Only receipts actually read count towards the mean and the worst time; when all came
        // from the cache the timing lines are not printed.
        if (!o.seconds) continue;
        total += *o.seconds;
        worst = std::max(worst, *o.seconds);
        ++timed;
    }
    std::printf("folders                  %s\n", args.join(' ').toLocal8Bit().constData());
    std::printf("receipts                 %zu\n", outcomes.size());
    std::printf("total = label            %5.1f %%\n", share(outcomes, &Outcome::amount));
    std::printf("date = label             %5.1f %%\n", share(outcomes, &Outcome::date));
    std::printf("vendor = label           %5.1f %%\n", share(outcomes, &Outcome::vendor));
    std::printf("vendor contains label    %5.1f %%\n", share(outcomes, &Outcome::vendorContains));
    if (gradesCurrency) std::printf("currency = label         %5.1f %%\n", share(outcomes, &Outcome::currency));
    if (timed > 0) {
        std::printf("receipts read (timed)    %d\n", timed);
        std::printf("mean time / receipt      %7.3f s\n", total / timed);
        std::printf("worst time / receipt     %7.3f s\n", worst);
    }
    return 0;
}
