// Runs the built claimwright tool as a script would: arguments, files, exit code, output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "csv_report.h"
#include "numbering.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// What a run gave: the exit code, 128 plus the signal for a process killed by one, or -1 when the
// tool could not be started.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Gives an empty string when the file cannot be opened.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the bytes as they are, NULs included, replacing any earlier file.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Claimwright : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named by process and test, so tests running at once in
        // separate processes never share files.
        dir = fs::temp_directory_path() /
              ("claimwright-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Removes the folder and everything written in it.
    void TearDown() override { fs::remove_all(dir); }

    fs::path file(const std::string& name, const std::string& bytes) {
        writeFile(dir / name, bytes);
        return dir / name;
    }

    // Runs the tool with the given arguments, feeding `input` on standard input; its standard
    // output goes to `output` when one is named.
    Outcome run(std::vector<std::string> args, const std::string& input = {}, const fs::path& output = {}) {
        // Standard input always comes from a file, empty by default, so the tool never waits on a
        // terminal. Standard output goes to the test folder unless `output` names a path such as
        // /dev/full.
        const fs::path in = file("stdin", input), out = output.empty() ? dir / "stdout" : output,
                       err = dir / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is the tool's path, as a shell would pass it.
        args.insert(args.begin(), CW_CLAIMWRIGHT);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        Outcome result;
        // If the spawn fails, the exit code stays -1.
        if (posix_spawn(&pid, CW_CLAIMWRIGHT, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A run killed by a signal reports 128 plus the signal's number, as shells do.
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        // Output sent to a named path is not read back, so out stays empty then.
        if (output.empty()) result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    fs::path dir;
};

TEST_F(Claimwright, SummaryOfTheSample) {
    // The sample goes through toJson into a file, so the tool reads what the library writes.
    const fs::path sample = file("sample.json", toJson(makeSample()).dump());
    const Outcome result = run({"summary", sample.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The sample's advance is the total less the balance: 1033.92 - 833.92 = 200.
    EXPECT_EQ(result.out,
              R"({"total":1033.92,"totalOrNone":1033.92,"missingRates":[],)"
              R"("categoryTotals":[["Travel",612.4],["Lodging",343.1],["Transport",39.75],["Meals",38.67]],)"
              R"("balance":833.92,"totalText":"$1,033.92","balanceText":"$833.92",)"
              R"("balanceLabel":"To reimburse","check":null})"
              "\n");
}

TEST_F(Claimwright, VersionIsPrintedOnStandardOutput) {
    const Outcome result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "claimwright " CW_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Claimwright, SummaryOfAReportThatFailsItsCheck) {
    Report report = makeSample();
    // With no rates, only Travel is counted, so the total is 612.40, totalOrNone is null and the
    // check names the missing rates. With an advance of 2000 the balance is 612.40 - 2000 =
    // -1387.60, shown as "$1,387.60" under "To return".
    report.rates.clear();
    report.advance = "2000";
    const Outcome result = run({"summary", "-"}, toJson(report).dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              R"({"total":612.4,"totalOrNone":null,"missingRates":["AED","PKR"],)"
              R"("categoryTotals":[["Travel",612.4],["Transport",0.0],["Lodging",0.0],["Meals",0.0]],)"
              R"("balance":-1387.6,"totalText":"$612.40","balanceText":"$1,387.60",)"
              R"("balanceLabel":"To return","check":{"field":"rates",)"
              R"("message":"Enter the exchange rate for AED, PKR into USD."}})"
              "\n");
}

TEST_F(Claimwright, CheckAndCsvExitCodes) {
    Report incomplete = makeSample();
    // Clearing the second item's date makes the report fail its check, and the message names it as
    // Expense 2 with its vendor.
    incomplete.items[1].date = "";
    const fs::path good = file("good.json", toJson(makeSample()).dump());
    const fs::path bad = file("bad.json", toJson(incomplete).dump());

    // check prints nothing for a good report. For a bad one it prints the problem on standard
    // output and exits 1.
    EXPECT_EQ(run({"check", good.string()}).exitCode, 0);
    EXPECT_EQ(run({"check", good.string()}).out, "");
    const Outcome failed = run({"check", bad.string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "Expense 2 (Careem) has no date.\n");

    const Outcome csv = run({"csv", good.string(), "-o", (dir / "out.csv").string()});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    // The file written with -o and the text printed without it must both equal the library
    // writer's output for the same report.
    EXPECT_EQ(readFile(dir / "out.csv"), CsvReportWriter{}.write(makeSample()));
    EXPECT_EQ(run({"csv", good.string()}).out, CsvReportWriter{}.write(makeSample()));
    // German and Portuguese take the decimal-comma dialect, English and Japanese the plain one.
    const std::pair<const char*, CsvDialect> locales[] = {{"de", DecimalCommaCsv}, {"pt", DecimalCommaCsv},
                                                          {"en", PlainCsv}, {"ja", PlainCsv}};
    for (const auto& [code, dialect] : locales)
        EXPECT_EQ(run({"csv", "--locale", code, good.string()}).out, CsvReportWriter{dialect}.write(makeSample())) << code;

    // csv and xlsx refuse a report that fails its check with exit code 1, and no output file is
    // made.
    const Outcome refused = run({"csv", bad.string(), "-o", (dir / "refused.csv").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("Expense 2 (Careem) has no date."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "refused.csv"));
    const Outcome refusedWorkbook = run({"xlsx", bad.string(), "-o", (dir / "refused.xlsx").string()});
    EXPECT_EQ(refusedWorkbook.exitCode, 1);
    EXPECT_NE(refusedWorkbook.err.find("Expense 2 (Careem) has no date."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "refused.xlsx"));

    // The whole message, with a NUL and an escape sequence written out, never acted on.
    incomplete.items[1].vendor = std::string("Ca\0re\x1b[31mem\xc2\x9b", 14);
    const Outcome hidden = run({"csv", file("hidden.json", toJson(incomplete).dump()).string()});
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_EQ(hidden.err, "claimwright csv: " + (dir / "hidden.json").string() +
                              ": Expense 2 (Ca\\x00re\\x1b[31mem\\u009b) has no date.\n");
}

// Ignores SIGXFSZ (as the child will) and limits the size of files written, while it lives.
struct FileSizeLimit {
    rlimit before{};
    explicit FileSizeLimit(rlim_t bytes) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process. The ignored signal and the limit both pass to a child spawned meanwhile.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Puts back the earlier limit and the default action for the signal.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

// Grows the sample to 200 items by copying its first five in turn under one vendor name. Each
// copy's id comes from the count of items before it.
Report manyExpenses(const std::string& vendor) {
    Report report = makeSample();
    while (report.items.size() < 200) {
        Expense expense = report.items[report.items.size() % 5];
        expense.id = "e" + std::to_string(report.items.size());
        expense.vendor = vendor;
        report.items.push_back(expense);
    }
    return report;
}

// The file that csv -o writes is the older one or the newer one, whole, whatever happens to the
// write; a target that is not a regular file is written in place.
TEST_F(Claimwright, CsvOutputIsReplacedWholeOrNotAtAll) {
    // The two reports differ only in vendor name, so their CSV texts can be told apart.
    const Report reports[] = {manyExpenses("First Vendor"), manyExpenses("Second Vendor")};
    const fs::path inputs[] = {file("a.json", toJson(reports[0]).dump()),
                               file("b.json", toJson(reports[1]).dump())};
    const std::string texts[] = {CsvReportWriter{}.write(reports[0]), CsvReportWriter{}.write(reports[1])};
    const fs::path target = file("out.csv", texts[0]);

    {
        // The size limit is half the new text, so the write fails part way. The command must exit
        // 2 and name the target, and the old text must still be there.
        const FileSizeLimit small(texts[1].size() / 2);
        const Outcome full = run({"csv", inputs[1].string(), "-o", target.string()});
        EXPECT_EQ(full.exitCode, 2);
        EXPECT_NE(full.err.find(target.string() + ": cannot be written ("), std::string::npos) << full.err;
    }
    EXPECT_EQ(readFile(target), texts[0]);

    // Killed at any moment, from just after the start to after the end.
    for (int round = 0; round < 60; ++round) {
        // Over 60 rounds the kill comes 0 to 59 ms after the start, with the two reports taking
        // turns. Each time the target must hold one whole text.
        std::string tool = CW_CLAIMWRIGHT, command = "csv", input = inputs[round % 2].string(),
                    option = "-o", output = target.string();
        char* argv[] = {tool.data(), command.data(), input.data(), option.data(), output.data(), nullptr};
        pid_t pid = 0;
        // Spawned with no file actions, the tool shares the test's own standard output and error.
        ASSERT_EQ(posix_spawn(&pid, CW_CLAIMWRIGHT, nullptr, nullptr, argv, environ), 0);
        ::usleep(useconds_t(round * 1000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = readFile(target);
        EXPECT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ": " << now.size() << " bytes";
    }

    // /dev/null is written in place and is still a character device afterwards, not a regular file
    // put in its place.
    const Outcome toNull = run({"csv", inputs[0].string(), "-o", "/dev/null"});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is open before the command starts, as a program reading the pipe would
    // be; the test's own writing end keeps it from seeing the end of the text too early.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    // The read end was opened without blocking so the open need not wait for a writer; clearing
    // the flag makes reads wait for text or the end.
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    // The read end is already open, so this open does not block.
    const int heldEnd = ::open(pipe.c_str(), O_WRONLY);
    // Reads until the end of the file, which comes only once both the tool and the held end have
    // closed.
    std::thread reader([&] {
        std::string got;
        char piece[4096];
        for (ssize_t count; (count = ::read(readEnd, piece, sizeof piece)) > 0;) got.append(piece, std::size_t(count));
        EXPECT_EQ(got, texts[1]);
    });
    EXPECT_EQ(run({"csv", inputs[1].string(), "-o", pipe.string()}).exitCode, 0);
    ::close(heldEnd);
    reader.join();
    ::close(readEnd);
    // Without a reader the command does not wait for one: it says so and ends.
    const Outcome unread = run({"csv", inputs[1].string(), "-o", pipe.string()});
    // With no program reading, the tool does not block: it exits 2 and gives its reason.
    EXPECT_EQ(unread.exitCode, 2);
    EXPECT_NE(unread.err.find(pipe.string() + ": cannot be written (No program is reading from it)"), std::string::npos)
        << unread.err;
    // The FIFO is left a FIFO, not replaced by a file.
    EXPECT_TRUE(fs::is_fifo(pipe));
    // "-o -" sends the text to standard output.
    EXPECT_EQ(run({"csv", inputs[1].string(), "-o", "-"}).out, texts[1]);
    // A FIFO given as input is refused as not a regular file.
    const Outcome notAFile = run({"summary", pipe.string()});
    EXPECT_EQ(notAFile.exitCode, 2);
    EXPECT_EQ(notAFile.err, "claimwright summary: " + pipe.string() + ": is not a regular file\n");
}

// A report of more expenses than a report holds is refused by every command that reads one, and
// nothing is written: going on with the first 200 would give short totals and drop lines.
TEST_F(Claimwright, AReportPastTheExpenseLimitIsRefusedNotCut) {
    // The 200 items from manyExpenses plus 30 copies of the first 30 with fresh ids make 230.
    Json json = toJson(manyExpenses("Vendor"));
    for (int extra = 0; extra < 30; ++extra) {
        Json item = json["items"][std::size_t(extra)];
        item["id"] = "extra" + std::to_string(extra);
        json["items"].push_back(item);
    }
    const fs::path report = file("long.json", json.dump());
    const std::string stored = readFile(report);
    // The logo command writes its output over the report itself, and the refusal must leave that
    // file byte for byte as it was.
    const std::vector<std::string> commands[] = {
        {"summary", report.string()},
        {"check", report.string()},
        {"csv", report.string(), "-o", (dir / "out.csv").string()},
        {"pdf", report.string(), "-o", (dir / "out.pdf").string()},
        {"duplicate", report.string()},
        {"new", report.string()},
        {"logo", report.string(), "--remove", "-o", report.string()},
    };
    for (const auto& command : commands) {
        const Outcome refused = run(command);
        EXPECT_EQ(refused.exitCode, 2) << command[0];
        EXPECT_EQ(refused.out, "") << command[0];
        EXPECT_EQ(refused.err, "claimwright " + command[0] + ": " + report.string() +
                                   ": has 230 expenses; a report holds at most 200, so it is left as it is\n");
    }
    EXPECT_EQ(readFile(report), stored);
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

// Output that cannot be written fails the command, whether it goes to standard output or to a
// file named through a chain of links that never ends (which stays as it was).
TEST_F(Claimwright, OutputThatCannotBeWrittenFailsTheCommand) {
    const fs::path report = file("report.json", toJson(makeSample()).dump());
    // Each of these commands writes to standard output, sent here to /dev/full, where every write
    // fails with "No space left on device". Even --help must exit 2 and say so.
    const std::pair<std::vector<std::string>, std::string> toFull[] = {
        {{"--help"}, ""},
        {{"sample"}, ""},
        {{"parse", "-"}, "CORNER BAKERY\nTOTAL 6.25\n"},
    };
    for (const auto& [args, input] : toFull) {
        const Outcome full = run(args, input, "/dev/full");
        EXPECT_EQ(full.exitCode, 2) << args[0];
        EXPECT_NE(full.err.find("standard output: cannot be written (No space left on device)"), std::string::npos)
            << args[0] << ": " << full.err;
    }

    // Two links name each other, so opening either fails with "Too many levels of symbolic links".
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    const std::string loop = (dir / "loop-a").string();
    const std::vector<std::string> toLoop[] = {
        {"csv", report.string(), "-o", loop},
        {"pdf", report.string(), "-o", loop},
        {"logo", report.string(), "--remove", "-o", loop},
    };
    for (const auto& args : toLoop) {
        const Outcome looped = run(args);
        EXPECT_EQ(looped.exitCode, 2) << args[0];
        EXPECT_EQ(looped.err, "claimwright " + args[0] + ": " + loop +
                                  ": cannot be written (Too many levels of symbolic links)\n");
        // The links stay links: no command put a file in their place.
        EXPECT_TRUE(fs::is_symlink(dir / "loop-a") && fs::is_symlink(dir / "loop-b")) << args[0];
    }
}

// A command started with SIGHUP and SIGINT ignored (nohup, `cmd &` in a script) keeps ignoring
// them: the signals come while it waits for its input, and it still finishes its work.
TEST_F(Claimwright, SignalsTheParentIgnoredStayIgnored) {
    int input[2];
    // The tool reads its standard input from this pipe, and the test holds the write end.
    ASSERT_EQ(::pipe(input), 0);
    const fs::path out = dir / "stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    // The child closes its copy of the write end, so the end of input comes only when the test
    // closes its own.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // SETSIGDEF with an empty set resets no signal, so the ignored SIGHUP and SIGINT pass to the
    // child as they are.
    posix_spawnattr_setsigdefault(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::string tool = CW_CLAIMWRIGHT, command = "parse", dash = "-";
    char* argv[] = {tool.data(), command.data(), dash.data(), nullptr};
    // Both signals are ignored only for the spawn, as nohup would leave them; the test's own
    // actions are put back just after.
    const auto hup = std::signal(SIGHUP, SIG_IGN), interrupt = std::signal(SIGINT, SIG_IGN);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CW_CLAIMWRIGHT, &actions, &attributes, argv, environ);
    std::signal(SIGHUP, hup);
    std::signal(SIGINT, interrupt);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ASSERT_EQ(spawned, 0);

    // Waits until the command is reading its standard input: its handlers are in place by then.
    const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    while (readFile(syscall).rfind("0 0x0 ", 0) != 0) std::this_thread::yield();
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGINT);
    const std::string text = "CORNER BAKERY\nTOTAL 6.25\n";
    // The signals have already arrived by now. The input is then written whole and closed, and the
    // tool must still exit 0 with the parsed total.
    ASSERT_EQ(::write(input[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NE(readFile(out).find("\"total\":6.25"), std::string::npos) << readFile(out);
}

TEST_F(Claimwright, ReportsMadeFromOthersAndSmallCommands) {
    const fs::path sample = file("sample.json", toJson(makeSample()).dump());
    // EXP-9999 goes to EXP-10000, growing past four digits, and an empty number gives EXP-0002.
    // 1033.9199999999998 rounds to $1,033.92, and PKR is written with its code and a no-break
    // space. -0.125 is exact in binary and rounds away from zero to -€0.13.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"next-number", "EXP-9999"}, "EXP-10000\n"},
        {{"next-number", ""}, "EXP-0002\n"},
        {{"format-money", "1033.9199999999998", "USD"}, "$1,033.92\n"},
        {{"format-money", "4500", "PKR"}, "PKR\xC2\xA0" "4,500.00\n"},
        {{"format-money", "-0.125", "EUR"}, "-\xE2\x82\xAC" "0.13\n"},
    };
    for (const auto& c : cases) {
        const Outcome result = run(c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args[0];
        EXPECT_EQ(result.out, c.out) << c.args[0];
    }

    // new and duplicate must give what makeNext and makeDuplicate give for the same file.
    const Outcome next = run({"new", sample.string()});
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(reportFromJson(Json::parse(next.out)), makeNext(*reportFromJson(Json::parse(readFile(sample)))));
    const Outcome copy = run({"duplicate", sample.string()});
    EXPECT_EQ(reportFromJson(Json::parse(copy.out)), makeDuplicate(*reportFromJson(Json::parse(readFile(sample)))));
    // sample needs no input and makes a report numbered EXP-0007 with five items.
    const Outcome made = run({"sample"});
    const Report fresh = reportFromJson(Json::parse(made.out)).value_or(Report{});
    EXPECT_EQ(fresh.reportNumber, "EXP-0007");
    EXPECT_EQ(fresh.items.size(), 5u);
}

// Every bad input ends with exit code 2, nothing on standard output, and one line on standard
// error that names the input.
TEST_F(Claimwright, BadInputGivesOneLineAndExitCode2) {
    // 100 MiB of input, a size the case expects to be refused as too large.
    std::string garbage(100 * 1024 * 1024, '\0');
    // Each byte comes from its index times a constant, shifted and cut to a char, so the bytes
    // vary along the file.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The Latin-1 é is not UTF-8. A logo that is missing or is not text fails the check. 100000
    // levels of nesting, alone or inside an object, must be refused as too deep, and an empty file
    // is not JSON.
    const struct {
        std::string name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"latin1.json", "{\"logo\":\"\",\"employee\":\"Jos\xE9\"}", "is not valid UTF-8"},
        {"text.json", "hello", "is not JSON"},
        {"array.json", "[1,2]", "is not a JSON object"},
        {"nologo.json", R"({"employee":"x"})", "has no \"logo\" text"},
        {"numberlogo.json", R"({"logo":1})", "has no \"logo\" text"},
        {"deep.json", std::string(100000, '[') + std::string(100000, ']'), "nests deeper than"},
        {"deepobject.json", "{\"logo\":\"\",\"x\":" + std::string(100000, '[') + "}", "nests deeper than"},
        {"garbage.bin", garbage, "is larger than"},
        {"empty.json", "", "is not JSON"},
    };
    for (const auto& c : cases) {
        const fs::path path = file(c.name, c.bytes);
        // Every command that reads a report must give the same answer for the same fault.
        for (const char* command : {"summary", "check", "csv", "new", "duplicate"}) {
            const Outcome result = run({command, path.string()});
            EXPECT_EQ(result.exitCode, 2) << command << " " << c.name;
            EXPECT_EQ(result.out, "") << command << " " << c.name;
            EXPECT_NE(result.err.find(c.name + ": " + c.problem), std::string::npos) << result.err;
            // Exactly one newline means a single line, whatever the input holds.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
        // Through standard input, the message names "standard input" in place of a file.
        const Outcome piped = run({"summary", "-"}, c.bytes);
        EXPECT_EQ(piped.exitCode, 2) << c.name;
        EXPECT_NE(piped.err.find("standard input: " + c.problem), std::string::npos) << piped.err;
    }
    const Outcome missing = run({"summary", (dir / "missing.json").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.json: cannot be opened"), std::string::npos) << missing.err;
}

TEST_F(Claimwright, WrongArgumentsAreUsageErrors) {
    // The cases cover missing or extra arguments and -o or --locale without a value. They also
    // cover an unknown locale, JPY or a value that is not a finite number in format-money, an
    // unknown command, and xlsx without an input or without -o.
    const std::vector<std::string> cases[] = {
        {"summary"}, {"summary", "a", "b"}, {"csv"}, {"csv", "a", "-o"}, {"csv", "a", "b"},
        {"format-money", "abc", "USD"}, {"format-money", "1", "JPY"}, {"format-money", "inf", "USD"},
        {"sample", "x"}, {"no-such-command"}, {"csv", "a", "--locale"}, {"csv", "a", "--locale", "xx"},
        {"xlsx", "a"}, {"xlsx", "-o", "b"},
    };
    for (const auto& args : cases) {
        const Outcome result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
        EXPECT_FALSE(result.err.empty()) << args[0];
    }
}

}  // namespace
}  // namespace cw
