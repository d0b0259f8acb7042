// claimwright pdf, run as a user runs it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <spawn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include "json_text.h"
#include "numbering.h"
#include "pdf_fixtures.h"

namespace cw {
namespace {

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(PdfCommand, ChecksTheReportThenBuildsWithThePictures) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    Report report = makeSample();
    std::ofstream(dir + "/report.json") << toJson(report).dump();
    report.employee = "";
    std::ofstream(dir + "/incomplete.json") << toJson(report).dump();
    std::filesystem::create_directory(dir + "/pictures");
    const QByteArray jpeg = test::picture(300, 400, "jpeg");
    std::ofstream(dir + "/pictures/" + report.items[3].id + ".jpg", std::ios::binary)
        << jpeg.toStdString();
    // An id that climbs out of the folder names no picture.
    std::ofstream(dir + "/escaped.jpg", std::ios::binary) << jpeg.toStdString();

    const std::string tool = CW_CLAIMWRIGHT;
    int status = 0;
    const std::string refused =
        test::run(tool + " pdf '" + dir + "/incomplete.json' -o '" + dir + "/no.pdf' 2>&1", &status);
    EXPECT_EQ(exitCode(status), 1);
    EXPECT_NE(refused.find("Enter the name of the person claiming the expenses."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/no.pdf"));

    test::run(tool + " pdf '" + dir + "/incomplete.json' --no-check -o '" + dir + "/unchecked.pdf'", &status);
    EXPECT_EQ(exitCode(status), 0);

    test::run(tool + " pdf '" + dir + "/report.json' --pictures '" + dir + "/pictures' -o '" + dir +
                  "/out.pdf'",
              &status);
    ASSERT_EQ(exitCode(status), 0);
    const test::PdfFile pdf(test::readFile(dir + "/out.pdf"));
    EXPECT_TRUE(pdf.qpdfCheck());
    EXPECT_EQ(pdf.pageCount(), 2);
    EXPECT_NE(test::squeezed(pdf.pageText(2)).find("Receipts\n4. Al Ustad Special Kabab · Nov 03, 2026 · AED 142.00"),
              std::string::npos);
    const auto images = pdf.extractedImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], jpeg);

    report = makeSample();
    report.items[0].id = "../escaped";
    std::ofstream(dir + "/pictures/report2.json") << toJson(report).dump();
    test::run(tool + " pdf '" + dir + "/pictures/report2.json' --pictures '" + dir + "/pictures' -o '" +
                  dir + "/out2.pdf'",
              &status);
    ASSERT_EQ(exitCode(status), 0);
    EXPECT_EQ(test::PdfFile(test::readFile(dir + "/out2.pdf")).pageCount(), 1);
}

// Pictures that are not regular files stop the command with their name; outputs that are not
// regular files are written in place; "-" is standard output.
TEST(PdfCommand, FilesThatAreNotFiles) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const Report report = makeSample();
    std::ofstream(dir + "/report.json") << toJson(report).dump();
    std::filesystem::create_directory(dir + "/pictures");
    const std::string pipe = dir + "/pictures/" + report.items[0].id + ".jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir + "/pictures/" + report.items[1].id + ".jpg");

    const std::string tool = CW_CLAIMWRIGHT;
    int status = 0;
    const std::string refused = test::run(tool + " pdf '" + dir + "/report.json' --pictures '" + dir +
                                              "/pictures' -o '" + dir + "/out.pdf' 2>&1",
                                          &status);
    EXPECT_EQ(exitCode(status), 2);
    EXPECT_EQ(refused, "claimwright pdf: " + pipe + ": is not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.pdf"));

    test::run(tool + " pdf '" + dir + "/report.json' -o /dev/null", &status);
    EXPECT_EQ(exitCode(status), 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    const std::string piped = test::run(tool + " pdf '" + dir + "/report.json' -o -", &status);
    EXPECT_EQ(exitCode(status), 0);
    EXPECT_EQ(test::PdfFile(piped).pageCount(), 1);

    std::filesystem::remove(pipe);
    std::filesystem::remove(dir + "/pictures/" + report.items[1].id + ".jpg");
    std::ofstream(dir + "/pictures/" + report.items[2].id + ".jpg") << "not a picture";
    const std::string unreadable = test::run(tool + " pdf '" + dir + "/report.json' --pictures '" +
                                                 dir + "/pictures' -o - 2>&1 >/dev/null",
                                             &status);
    EXPECT_EQ(exitCode(status), 2);
    EXPECT_EQ(unreadable, "claimwright pdf: Row 3 (expense " + report.items[2].id +
                              "): A receipt picture could not be read.\n");

    const std::string unwritable =
        test::run(tool + " pdf '" + dir + "/report.json' -o '" + dir + "/missing/out.pdf' 2>&1", &status);
    EXPECT_EQ(exitCode(status), 2);
    EXPECT_EQ(unwritable.rfind("claimwright pdf: " + dir + "/missing/out.pdf: cannot be written (", 0), 0u)
        << unwritable;
}


std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Pictures are measured by their header before anything is decoded: a receipt over the size
// limit stops the command with its row, a logo over it is left out, and a large picture within
// it is embedded at no more than 3000 pixels a side.
TEST(PdfCommand, PicturesOverTheSizeLimitAreRefusedBeforeDecoding) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // Blank 1-bit pictures: a few kilobytes as PNG, whatever their size.
    const auto blankPng = [](int width, int height) {
        QImage blank(width, height, QImage::Format_Mono);
        blank.fill(1);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        blank.save(&buffer, "png");
        return png;
    };
    const QByteArray oversized = blankPng(5001, 5001);  // 25,010,001 pixels
    const QByteArray large = blankPng(3200, 1000);

    const struct {
        const char* what;
        QByteArray receipt;  // the first expense's picture; none when empty
        QByteArray logo;
        int exitCode;
        std::string message;
        std::string images;  // width x height of each embedded image, in page order
    } cases[] = {
        {"a receipt over the limit", oversized, {}, 2,
         "claimwright pdf: Row 1 (expense @): A receipt picture is larger than 25 megapixels.\n", ""},
        {"a logo over the limit", {}, oversized, 0, "", ""},
        {"a large receipt and logo", large, large, 0, "", "3000x938 3000x938 "},
    };
    const std::string tool = CW_CLAIMWRIGHT;
    for (const auto& c : cases) {
        Report report = makeSample();
        report.logo = c.logo.toBase64().toStdString();
        std::ofstream(dir + "/report.json") << toJson(report).dump();
        std::filesystem::remove_all(dir + "/pictures");
        std::filesystem::create_directory(dir + "/pictures");
        std::string first = report.items[0].id;
        for (const Expense& expense : report.items)
            if (expense.date < report.items[0].date) first = expense.id;
        if (!c.receipt.isEmpty())
            std::ofstream(dir + "/pictures/" + first + ".jpg", std::ios::binary) << c.receipt.toStdString();
        int status = 0;
        const std::string err = test::run(tool + " pdf " + quoted(dir + "/report.json") + " --pictures " +
                                              quoted(dir + "/pictures") + " -o " + quoted(dir + "/out.pdf") +
                                              " 2>&1",
                                          &status);
        EXPECT_EQ(exitCode(status), c.exitCode) << c.what << ": " << err;
        std::string message = c.message;
        if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, first);
        EXPECT_EQ(err, message) << c.what;
        if (c.exitCode != 0) continue;
        const test::PdfFile pdf(test::readFile(dir + "/out.pdf"));
        std::string sizes;
        std::istringstream lines(pdf.images());
        std::string line;
        while (std::getline(lines, line)) {
            int width = 0, height = 0;
            char type[16] = {};
            if (std::sscanf(line.c_str(), "%*d %*d %15s %d %d", type, &width, &height) == 3 &&
                std::string(type) == "image")
                sizes += std::to_string(width) + "x" + std::to_string(height) + " ";
        }
        EXPECT_EQ(sizes, c.images) << c.what;
    }
}

// The output is never the report being read, also through a link; a link given as the output is
// written through to the file it leads to and stays a link.
// The bundle opens with an ordinary unzip tool and holds the PDF, the CSV and every receipt
// page, named by line and vendor; an incomplete report writes nothing, and the zip replaces an
// older file only once it is whole.
TEST(BundleCommand, ZipsThePdfTheCsvAndEveryReceiptPage) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    Report report = makeSample();
    std::ofstream(dir + "/report.json") << toJson(report).dump();
    std::filesystem::create_directory(dir + "/pictures");
    // The sample's lines in date order: Emirates and Careem on the 2nd, Rove on the 3rd...
    const std::string careem = report.items[1].id;
    const std::string rove = report.items[2].id;
    const auto put = [&](const std::string& key, const QByteArray& jpeg) {
        std::ofstream(dir + "/pictures/" + key + ".jpg", std::ios::binary) << jpeg.toStdString();
    };
    put(careem, test::picture(300, 400, "jpeg"));
    put(rove, test::picture(300, 420, "jpeg", 0x445566));
    put(rove + "-p2", test::picture(300, 420, "jpeg", 0x667788));
    std::ofstream(dir + "/out.zip") << "an older file";

    const std::string tool = CW_CLAIMWRIGHT;
    int status = 0;
    const std::string err = test::run(tool + " bundle '" + dir + "/report.json' --pictures '" + dir +
                                          "/pictures' -o '" + dir + "/out.zip' 2>&1",
                                      &status);
    ASSERT_EQ(exitCode(status), 0) << err;
    EXPECT_EQ(test::run("unzip -tq '" + dir + "/out.zip'").find("No errors detected"), 0u);
    EXPECT_EQ(test::run("unzip -Z1 '" + dir + "/out.zip'"),
              "EXP-0007.pdf\nEXP-0007.csv\nreceipts/002-Careem.jpg\nreceipts/003-Rove-Downtown.jpg\n"
              "receipts/003-Rove-Downtown-p2.jpg\n");
    EXPECT_EQ(test::run("unzip -p '" + dir + "/out.zip' receipts/003-Rove-Downtown-p2.jpg"),
              test::picture(300, 420, "jpeg", 0x667788).toStdString());
    EXPECT_EQ(test::run("unzip -p '" + dir + "/out.zip' EXP-0007.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(test::run("ls '" + dir + "'"), "out.zip\npictures\nreport.json\n");  // no temporary file left

    report.employee = "";
    std::ofstream(dir + "/incomplete.json") << toJson(report).dump();
    const std::string refused = test::run(tool + " bundle '" + dir + "/incomplete.json' -o '" + dir + "/refused.zip' 2>&1", &status);
    EXPECT_EQ(exitCode(status), 1) << refused;
    EXPECT_FALSE(std::filesystem::exists(dir + "/refused.zip"));
}

TEST(PdfCommand, OutputIsNeverTheInputAndLinksAreWrittenThrough) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const std::string reportText = toJson(makeSample()).dump();
    std::ofstream(dir + "/report.json") << reportText;
    std::filesystem::create_symlink("report.json", dir + "/same.json");
    const std::string tool = CW_CLAIMWRIGHT;
    for (const char* command : {"pdf", "csv"}) {
        for (const char* output : {"report.json", "same.json"}) {
            int status = 0;
            const std::string err = test::run(tool + " " + command + " " + quoted(dir + "/report.json") + " -o " +
                                                  quoted(dir + "/" + output) + " 2>&1",
                                              &status);
            EXPECT_EQ(exitCode(status), 2) << command << " " << output;
            EXPECT_EQ(err, "claimwright " + std::string(command) + ": " + dir + "/" + output +
                               ": is the report being read; choose another output file\n");
            EXPECT_EQ(test::readFile(dir + "/report.json"), reportText);
        }
        int status = 0;
        test::run(tool + " " + command + " - -o " + quoted(dir + "/report.json") + " < " +
                      quoted(dir + "/report.json") + " 2>/dev/null",
                  &status);
        EXPECT_EQ(exitCode(status), 2) << command << " from standard input";
        EXPECT_EQ(test::readFile(dir + "/report.json"), reportText);

        std::filesystem::create_directory(dir + "/exports");
        const std::string link = dir + "/latest." + command;
        std::filesystem::create_symlink("exports/out." + std::string(command), link);
        test::run(tool + " " + command + " " + quoted(dir + "/report.json") + " -o " + quoted(link), &status);
        EXPECT_EQ(exitCode(status), 0) << command;
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << command;
        EXPECT_EQ(test::readFile(dir + "/exports/out." + command).substr(0, 3),
                  std::string(command) == "pdf" ? "%PD" : "\xEF\xBB\xBF");
    }
}

// The JPEG made as large as the command takes (12 MB) by comments after its start marker, so
// that writing a PDF of several takes long enough to be interrupted.
QByteArray paddedJpeg() {
    const QByteArray jpeg = test::picture(40, 40, "jpeg");
    QByteArray padded = jpeg.left(2);
    const QByteArray comment = QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(65533, 'c');
    while (padded.size() + comment.size() + jpeg.size() < 12'000'000) padded += comment;
    return padded + jpeg.mid(2);
}

// The pictures go through a few reused buffers and the document to its file as it is made:
// every JPEG still arrives byte for byte, in the receipts' order; a write that fails part way
// says why and leaves the older file whole, with no temporary file beside it.
TEST(PdfCommand, ManyPicturesStreamedToTheFileUnchanged) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    Report report = makeSample();
    const Expense first = report.items[0];
    report.items.clear();
    std::filesystem::create_directory(dir + "/pictures");
    std::vector<QByteArray> jpegs;
    const QByteArray comment = QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(0xFFFD, 'c');
    for (int i = 0; i < 7; ++i) {
        Expense expense = first;
        expense.id = newExpenseId();
        expense.date = "2026-11-0" + std::to_string(i + 1);
        report.items.push_back(expense);
        // Sizes that rise and fall (comments after the start marker add 64 KB each), so that a
        // reused buffer is both larger and smaller than the next picture.
        const QByteArray jpeg = test::picture(100 + 150 * (i % 3), 500 - 40 * i, "jpeg", 0x112233 * (i + 1));
        jpegs.push_back(jpeg.left(2) + comment.repeated(1 + i % 3) + jpeg.mid(2));
        std::ofstream(dir + "/pictures/" + expense.id + ".jpg", std::ios::binary) << jpegs.back().toStdString();
    }
    std::ofstream(dir + "/report.json") << toJson(report).dump();
    const std::string tool = CW_CLAIMWRIGHT;
    const std::string command =
        tool + " pdf '" + dir + "/report.json' --pictures '" + dir + "/pictures' -o '" + dir + "/out.pdf'";
    int status = 0;
    test::run(command, &status);
    ASSERT_EQ(exitCode(status), 0);
    const std::string written = test::readFile(dir + "/out.pdf");
    const test::PdfFile pdf(written);
    EXPECT_TRUE(pdf.qpdfCheck());
    EXPECT_EQ(pdf.extractedImages(), jpegs);

    // Files may grow to half the document (more than the font files the command writes): the
    // document's write fails with "File too large".
    ASSERT_GT(written.size(), 800'000u);
    const std::string limited = "trap '' XFSZ; ulimit -f " + std::to_string(written.size() / 2 / 512) +
                                "; exec " + command + " 2>&1";
    const std::string refused = test::run("sh -c \"" + limited + "\"", &status);
    EXPECT_EQ(exitCode(status), 2);
    EXPECT_EQ(refused, "claimwright pdf: " + dir + "/out.pdf: cannot be written (File too large)\n");
    EXPECT_EQ(test::readFile(dir + "/out.pdf"), written);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out.pdf", "pictures", "report.json"}));
}

// SIGINT or SIGTERM while the PDF is written leaves neither a temporary file nor a torn output:
// the signal is caught just after the temporary file appears.
TEST(PdfCommand, InterruptedWriteLeavesNoTemporaryFile) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const Report report = makeSample();
    std::ofstream(dir + "/report.json") << toJson(report).dump();
    std::filesystem::create_directory(dir + "/pictures");
    const QByteArray jpeg = paddedJpeg();
    for (const Expense& expense : report.items)
        std::ofstream(dir + "/pictures/" + expense.id + ".jpg", std::ios::binary) << jpeg.toStdString();
    std::filesystem::create_directory(dir + "/out");
    const std::string older = "%PDF an older report\n";
    std::ofstream(dir + "/out/report.pdf") << older;

    for (const int signal : {SIGINT, SIGTERM}) {
        bool interrupted = false;
        for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, (dir + "/out").c_str(), IN_CREATE), 0);
            std::string tool = CW_CLAIMWRIGHT, command = "pdf", input = dir + "/report.json",
                        pictures = "--pictures", picturesDir = dir + "/pictures", option = "-o",
                        output = dir + "/out/report.pdf";
            char* argv[] = {tool.data(), command.data(), input.data(), pictures.data(), picturesDir.data(),
                            option.data(), output.data(), nullptr};
            pid_t pid = 0;
            ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ), 0);
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);  // the temporary file appears
            ::kill(pid, signal);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::close(watch);
            ASSERT_GT(got, 0);
            interrupted = WIFSIGNALED(status) && WTERMSIG(status) == signal;
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir + "/out"))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"report.pdf"}) << strsignal(signal);
            if (interrupted) {
                EXPECT_EQ(test::readFile(dir + "/out/report.pdf"), older);
            }
        }
        EXPECT_TRUE(interrupted) << strsignal(signal) << ": the write always ended first";
    }
}

// A run ended by SIGKILL while the PDF is written leaves nothing in the temporary folder: the
// report's faces are never put on disk. It is killed once half the pipe it writes to is filled,
// which only the pages set with those faces and the picture after them can fill.
TEST(PdfCommand, AKilledRunLeavesNoFontsInTheTemporaryFolder) {
    const QTemporaryDir folder, temporary;
    const std::string dir = folder.path().toStdString();
    const Report report = makeSample();
    std::ofstream(dir + "/report.json") << toJson(report).dump();
    std::filesystem::create_directory(dir + "/pictures");
    std::ofstream(dir + "/pictures/" + report.items[0].id + ".jpg", std::ios::binary) << paddedJpeg().toStdString();
    const std::string pipe = dir + "/out.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);

    std::string tool = CW_CLAIMWRIGHT, command = "pdf", input = dir + "/report.json", pictures = "--pictures",
                picturesDir = dir + "/pictures", option = "-o", output = pipe,
                tmpdir = "TMPDIR=" + temporary.path().toStdString();
    char* argv[] = {tool.data(), command.data(), input.data(), pictures.data(), picturesDir.data(),
                    option.data(), output.data(), nullptr};
    std::vector<char*> environment{tmpdir.data()};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with("TMPDIR=")) environment.push_back(*variable);
    environment.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environment.data()), 0);
    int waiting = 0, status = 0;
    bool ended = false;
    while (!ended && (::ioctl(reader, FIONREAD, &waiting) != 0 || waiting < capacity / 2))
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    ASSERT_FALSE(ended) << "the whole PDF fitted into the pipe";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path().toStdString()));
}

}  // namespace
}  // namespace cw
