// claimwright pdf, run as a user runs it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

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

}  // namespace
}  // namespace cw
