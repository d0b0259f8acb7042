// How long the receipt parser takes on a typical receipt, on a long PDF text and on one huge
// line of digits. Targets: under 100 µs, under 5 ms and under 1 s.
#include <benchmark/benchmark.h>

#include <string>

#include "receipt_parser.h"

namespace {

// About 40 lines and 1.5 KB, laid out like a supermarket till receipt.
std::string typicalReceipt() {
    std::string text =
        "GREENLEAF MARKET\n"
        "118 Harbour Road, Unit 4\n"
        "Tel: 555-0142  VAT No. 4821 7730 12\n"
        "Receipt no 000482913\n"
        "Date: 14/03/2024   Time: 18:42\n"
        "Cashier: Maria   Till 3\n"
        "----------------------------------------\n";
    const char* const items[] = {"Organic milk 1L", "Sourdough loaf", "Free range eggs x12",
                                 "Cheddar 400g",    "Bananas 1.2kg",  "Olive oil 500ml",
                                 "Coffee beans",    "Pasta 500g",     "Tomato passata",
                                 "Greek yoghurt",   "Apples 6 pack",  "Dish soap",
                                 "Paper towels",    "Rice 1kg",       "Orange juice 1L",
                                 "Butter 250g",     "Chicken thighs", "Spinach 200g",
                                 "Dark chocolate",  "Sparkling water", "Granola 750g",
                                 "Frozen peas"};
    // Item prices step by 37 cents from 1.29 and are printed as cents / 100, a point, then 10 +
    // cents % 90, so the fraction always has two digits: 129 gives "1.49" and 166 gives "1.86".
    // The last of the 22 items reaches 129 + 21 × 37 = 906 cents, so every price is four
    // characters long.
    int cents = 129;
    for (const char* item : items) {
        const std::string price =
            std::to_string(cents / 100) + "." + std::to_string(10 + cents % 90);
        std::string line = std::string(item) + "  1 x";
        // Pads the item name and quantity with spaces up to 36 characters, so that with a
        // four-character price every item line is exactly 40 characters wide.
        line.resize(40 - price.size(), ' ');
        text += line + price + "\n";
        cents += 37;
    }
    // The footer's totals are fixed text and are not the sum of the generated item prices.
    text +=
        "----------------------------------------\n"
        "Subtotal                   71.52\n"
        "VAT 20%                    11.92\n"
        "TOTAL                      83.44\n"
        "Card                       83.44\n"
        "VISA **** 4417  Auth 093311\n"
        "Items total 22\n"
        "You saved 4.10 today\n"
        "Loyalty card ending 2291   Points earned 83\n"
        "Thank you for shopping with us\n"
        "Returns within 30 days with receipt\n";
    return text;
}

// About 20,000 characters: five pages of an itemised invoice's text layer.
std::string pdfText() {
    std::string text =
        "Northwind Consulting Ltd\r\nINVOICE\r\nInvoice no INV-2024-0193\r\n"
        "Invoice date 2024-03-28\r\nBill to: Contoso GmbH, Berliner Str. 12, 10115 Berlin\r\n";
    int line = 1;
    // Appends item lines of about 60 characters each, with CRLF endings, until the text passes
    // 19,700 characters; the footer then brings it to roughly 20,000. A page line follows every
    // 45th item.
    while (text.size() < 19'700) {
        text += "Item " + std::to_string(line) + "  Advisory hours, week " +
                std::to_string(line % 52 + 1) + "   8.00   125.00   1,000.00\r\n";
        if (line % 45 == 0) text += "Page " + std::to_string(line / 45) + " of 5\r\n";
        ++line;
    }
    text += "Subtotal 98,000.00\r\nVAT 19% 18,620.00\r\nTotal due EUR 116,620.00\r\n";
    return text;
}

std::string digitsAndCommas() {
    std::string text;
    while (text.size() < 2'000'000) text += "1234567,";
    return text;
}

void parseText(benchmark::State& state, const std::string& text) {
    // Each iteration parses the same text with 91.3 as the second argument, the place where
    // receipt_accuracy passes a reading's confidence; DoNotOptimize keeps the result from being
    // discarded.
    for (auto _ : state) benchmark::DoNotOptimize(cw::ReceiptParser::parse(text, 91.3));
    // Bytes processed are iterations times input size, so the report shows throughput; the bytes
    // counter records the input length itself.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

// Each input is built once, before parseText's timed loop starts.
void TypicalReceipt(benchmark::State& state) { parseText(state, typicalReceipt()); }
void FivePagePdfText(benchmark::State& state) { parseText(state, pdfText()); }
void TwoMegabyteLine(benchmark::State& state) { parseText(state, digitsAndCommas()); }

}  // namespace

BENCHMARK(TypicalReceipt)->Unit(benchmark::kMicrosecond);
BENCHMARK(FivePagePdfText)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoMegabyteLine)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
