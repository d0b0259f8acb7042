// claimwright pdf, run as a user runs it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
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

}  // namespace
}  // namespace cw
