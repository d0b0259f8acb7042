// claimwright parse, run as a user runs it: a file or standard input in, one JSON line out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Exit code taken from the pclose status with WEXITSTATUS, and everything the command wrote to
// standard output.
struct Result {
    int exitCode;
    std::string output;
};

// Runs "claimwright parse ARGS" with the text in a file whose path replaces "FILE" in the
// arguments.
Result runParse(const std::string& arguments, const std::string& text) {
    // The process id in the name keeps test processes running at the same time from sharing one
    // file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("parse_command_test_" + std::to_string(getpid()) + ".txt");
    // Binary mode writes the test's bytes to disk unchanged, malformed ones included.
    std::ofstream(file, std::ios::binary) << text;
    // Standard error is discarded, so output holds only what goes to standard output.
    std::string command = std::string(CLAIMWRIGHT) + " parse " + arguments + " 2>/dev/null";
    // Only the first FILE is replaced, so in the FILE FILE case the second one stays a literal
    // name.
    if (const auto at = command.find("FILE"); at != std::string::npos)
        command.replace(at, 4, file.string());
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    // pclose waits for the command and returns its wait status, from which the exit code is taken.
    const int status = pclose(pipe);
    std::filesystem::remove(file);
    return {WEXITSTATUS(status), output};
}

TEST(ParseCommand, PrintsTheReceiptAsOneJsonLine) {
    const std::string cafe =
        "CAFE LUNA\nReceipt\nDate: 05/03/2024\nLatte 2 x 4.50 9.00\nSubtotal 9.00\n"
        "VAT 5% 0.45\nTOTAL 9.45\nThank you\n";
    const std::string shop = "Shop\n1/2/2024\nTotal 5.25\n";
    // The case with no flag prints confidence 100. 74.49 rounds to 74 and needs review, 74.5
    // rounds to 75 and does not, and nan and -inf both give 0. A lone dash and a plain redirect
    // both read standard input, and malformed input bytes still give exit code 0.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"FILE", cafe,
         R"({"vendor":"CAFE LUNA","date":"2024-03-05","currency":"USD","category":"Meals",)"
         R"("tax":0.45,"total":9.45,"confidence":100,"expenseCategory":"Meals",)"
         R"("needsReview":false})"
         "\n"},
        {"--confidence 74.49 - < FILE", shop,
         R"({"vendor":"Shop","date":"2024-02-01","currency":"USD","category":"Uncategorized",)"
         R"("tax":null,"total":5.25,"confidence":74,"expenseCategory":"Other","needsReview":true})"
         "\n"},
        {"--confidence 74.5 < FILE", shop,
         R"({"vendor":"Shop","date":"2024-02-01","currency":"USD","category":"Uncategorized",)"
         R"("tax":null,"total":5.25,"confidence":75,"expenseCategory":"Other","needsReview":false})"
         "\n"},
        {"--confidence nan FILE", "Hotel Adler\n\xE2\x82\xAC 80,00\nTax 5,23",
         R"({"vendor":"Hotel Adler","date":"","currency":"EUR","category":"Travel",)"
         R"("tax":5.23,"total":null,"confidence":0,"expenseCategory":"Travel","needsReview":true})"
         "\n"},
        {"--confidence -inf FILE", "\xFF\xFE Shop\x80\n",
         "{\"vendor\":\"\xEF\xBF\xBD\xEF\xBF\xBD Shop\xEF\xBF\xBD\",\"date\":\"\",\"currency\":"
         "\"USD\",\"category\":\"Uncategorized\",\"tax\":null,\"total\":null,\"confidence\":0,"
         "\"expenseCategory\":\"Other\",\"needsReview\":true}\n"},
    };
    for (const auto& [arguments, text, output] : cases) {
        const Result result = runParse(arguments, text);
        EXPECT_EQ(result.exitCode, 0) << arguments;
        EXPECT_EQ(result.output, output) << arguments;
    }
}

TEST(ParseCommand, RefusesBadArgumentsWithUsageCode) {
    // Each argument list is wrong in one way: a value that is not a number, a missing value, a
    // number followed by letters, two files, an unknown option, or a file that does not exist.
    for (const std::string arguments :
         {"--confidence high FILE", "--confidence", "--confidence 5x FILE", "FILE FILE",
          "--verbose FILE", "/nonexistent/receipt.txt"}) {
        const Result result = runParse(arguments, "Shop\nTotal 1.00");
        // Exit code 2 marks a usage error, and nothing reaches standard output.
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_EQ(result.output, "") << arguments;
    }
}

}  // namespace
