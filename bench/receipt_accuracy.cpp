// receipt_accuracy DIR: reads every receipt of a labelled folder through the intake, one batch per
// receipt, and prints how often the expense line agrees with the label, and how long each took.
//
// Two layouts are understood:
//   img/NNN.jpg with key/NNN.json {"company", "date" (day/month/year as printed), "total"}
//   NAME.pdf with NAME.json [{"issuer", "date" (YYYY-MM-DD), "amount", "currency"}]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "add_receipts.h"
#include "app_controller.h"
#include "asset_bundle.h"
#include "intake.h"
#include "money.h"
#include "report_model.h"
#include "report_settings.h"

namespace {

using cw::Json;

struct Label {
    std::string file;
    std::string vendor;
    std::string date;  // YYYY-MM-DD, or "" when the label's date cannot be read
    std::optional<double> amount;
    std::string currency;  // "" when not graded
};

struct Outcome {
    bool vendor = false, date = false, amount = false, currency = false;
    double seconds = 0;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Letters and digits only, upper case: case, punctuation and spacing do not count.
std::string comparable(const std::string& text) {
    QString kept;
    for (const QChar c : QString::fromStdString(text).toUpper())
        if (c.isLetterOrNumber()) kept += c;
    return kept.toStdString();
}

// A printed date read as day/month/year ("25/12/2018", "12-01-19") or year-month-day.
std::string normalisedDate(const std::string& printed) {
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4})$"));
    const auto match = parts.match(QString::fromStdString(printed).trimmed());
    if (!match.hasMatch()) return "";
    const int first = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int last = match.captured(3).toInt();
    const bool yearFirst = match.captured(1).size() == 4;
    int year = yearFirst ? first : last;
    const int day = yearFirst ? last : first;
    if (year < 100) year += 2000;
    if (month < 1 || month > 12 || day < 1 || day > 31) return "";
    return QString::asprintf("%04d-%02d-%02d", year, month, day).toStdString();
}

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
        if (key.is_array() && !key.empty()) key = key[0];
        if (!key.is_object()) continue;
        labels.push_back({dir.filePath(name).toStdString(), key.value("issuer", ""), normalisedDate(key.value("date", "")),
                          labelAmount(key.value("amount", Json())), key.value("currency", "")});
    }
    return labels;
}

QCoro::Task<std::vector<Outcome>> readAllReceipts(std::vector<Label> labels) {
    QTemporaryDir storeRoot;
    cw::AppController<cw::Report> controller(cw::reportSettings(), storeRoot.path().toStdString());
    std::vector<Outcome> outcomes;
    for (const Label& label : labels) {
        const QString path = QString::fromStdString(label.file);
        std::vector<cw::ReceiptFile> batch{{QFileInfo(path).fileName().toStdString(), readAll(path)}};
        controller.report = cw::makeEmpty();
        QElapsedTimer clock;
        clock.start();
        auto reading = cw::addReceipts(controller, std::move(batch));
        const int added = (co_await std::move(reading)).added;
        Outcome outcome;
        outcome.seconds = clock.nsecsElapsed() / 1e9;
        if (added == 1) {
            const cw::Expense& expense = controller.report.items.front();
            outcome.vendor = !label.vendor.empty() && comparable(expense.vendor) == comparable(label.vendor);
            outcome.date = !label.date.empty() && expense.date == label.date;
            outcome.amount = label.amount && !expense.amount.empty() &&
                             std::abs(cw::parseAmount(expense.amount) - *label.amount) < 0.005;
            outcome.currency = expense.currency == label.currency;
            std::fprintf(stderr, "%-28s %-32.32s %-10s %10s %s\n", QFileInfo(path).fileName().toUtf8().constData(),
                         expense.vendor.c_str(), expense.date.c_str(), expense.amount.c_str(),
                         expense.currency.c_str());
        } else {
            std::fprintf(stderr, "%-28s not read: %s\n", QFileInfo(path).fileName().toUtf8().constData(),
                         controller.errorText.value_or("").c_str());
        }
        outcomes.push_back(outcome);
    }
    co_return outcomes;
}

double share(const std::vector<Outcome>& outcomes, bool Outcome::*field) {
    const auto hits = std::count_if(outcomes.begin(), outcomes.end(), [&](const Outcome& o) { return o.*field; });
    return outcomes.empty() ? 0 : 100.0 * double(hits) / double(outcomes.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: receipt_accuracy DIR\n", stderr);
        return 2;
    }
    cw::setAssetRoot(CW_BENCH_ASSET_DIR);
    const std::vector<Label> labels = labelsIn(QDir(QString::fromLocal8Bit(argv[1])));
    if (labels.empty()) {
        std::fprintf(stderr, "no labelled receipts in %s\n", argv[1]);
        return 2;
    }
    const bool gradesCurrency = !labels.front().currency.empty();
    const std::vector<Outcome> outcomes = QCoro::waitFor(readAllReceipts(labels));

    double total = 0, worst = 0;
    for (const Outcome& o : outcomes) {
        total += o.seconds;
        worst = std::max(worst, o.seconds);
    }
    std::printf("folder                %s\n", argv[1]);
    std::printf("receipts              %zu\n", outcomes.size());
    std::printf("amount = label        %5.1f %%\n", share(outcomes, &Outcome::amount));
    std::printf("date = label          %5.1f %%\n", share(outcomes, &Outcome::date));
    std::printf("vendor = label        %5.1f %%\n", share(outcomes, &Outcome::vendor));
    if (gradesCurrency) std::printf("currency = label      %5.1f %%\n", share(outcomes, &Outcome::currency));
    std::printf("mean time / receipt   %7.3f s\n", total / double(outcomes.size()));
    std::printf("worst time / receipt  %7.3f s\n", worst);
    return 0;
}
