// claimwright logo, run as a script runs it: a report and a picture in, the report with its logo
// out, refusals with exit code 1 and nothing written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "json_text.h"
#include "logo.h"
#include "numbering.h"
#include "report_model.h"
#include "run_claimwright.h"
#include "test_pictures.h"

namespace cw {
namespace {

using Outcome = test::ToolOutcome;

// Puts the "logo" subcommand in front, so each test passes only the command's own arguments and
// gets back its exit code, standard output and standard error.
Outcome claimwrightLogo(const QStringList& arguments) {
    return test::runClaimwright(QStringList{"logo"} << arguments);
}

class LogoCommand : public ::testing::Test {
protected:
    // Writes the bytes under name in the temporary folder and returns the full path; a failed open
    // is counted as a test failure, but the path is still returned.
    QString file(const QString& name, const QByteArray& bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    // Dereferences the parse result without a check, so it must only be given text that holds a
    // valid report.
    static Report reportIn(const std::string& json) { return *reportFromJson(parseJsonText(json)); }

    QTemporaryDir dir;
    const Report sample = makeSample();
    // Member initialisers run in declaration order, so dir already exists when file() writes the
    // sample report into it.
    const QString reportPath = file("report.json", QByteArray::fromStdString(writeJsonText(toJson(sample))));
    const QByteArray png = test::encoded(test::drawReceipt({"ACME"}, 180), "png");
};

TEST_F(LogoCommand, SetsTheLogoOnStandardOutputOrInTheFileAndRemovesIt) {
    const Outcome printed = claimwrightLogo({reportPath, file("logo.png", png)});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    Report expected = sample;
    // The expected logo is whatever prepareLogo makes of the same picture, so the test follows its
    // reduction instead of fixing stored bytes.
    expected.logo = QCoro::waitFor(prepareLogo(png));
    EXPECT_EQ(reportIn(printed.out), expected);

    // The report file itself may be the output: it is read before it is replaced.
    const Outcome inPlace = claimwrightLogo({reportPath, dir.filePath("logo.png"), "-o", reportPath});
    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_EQ(inPlace.out, "");
    QFile written(reportPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(reportIn(written.readAll().toStdString()), expected);

    // By now reportPath holds the report with its logo, so removing the logo must give back the
    // sample exactly.
    const Outcome removed = claimwrightLogo({reportPath, "--remove"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(reportIn(removed.out), sample);
}

TEST_F(LogoCommand, RefusesWithTheMessageAndWritesNothing) {
    // Each picture is paired with the message its refusal must print: a PNG padded to one byte
    // over MaxLogoFileBytes, then a BMP.
    const std::pair<QString, const char*> refusals[] = {
        {file("large.png", test::pngPaddedTo(png, MaxLogoFileBytes + 1)), LogoTooLargeMessage},
        {file("bitmap.png", test::encoded(test::drawReceipt({"ACME"}, 180), "bmp")), LogoKindMessage},
    };
    const QString output = dir.filePath("out.json");
    for (const auto& [picture, message] : refusals) {
        const Outcome refused = claimwrightLogo({reportPath, picture, "-o", output});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "claimwright logo: " + picture.toStdString() + ": " + message + "\n");
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST_F(LogoCommand, BadUsageAndBadReportsExitWithOneLine) {
    const QString picture = file("logo.png", png);
    // Usage and input mistakes: no picture, a picture with --remove, two pictures, an option the
    // command does not take, JSON that is no report, and a picture file that does not exist; these
    // exit with 2, not the 1 of a refused picture.
    const QStringList cases[] = {
        {reportPath},
        {reportPath, picture, "--remove"},
        {reportPath, picture, picture},
        {reportPath, "--resize"},
        {file("not-a-report.json", "[1, 2]"), picture},
        {reportPath, dir.filePath("missing.png")},
    };
    for (const auto& arguments : cases) {
        const Outcome bad = claimwrightLogo(arguments);
        EXPECT_EQ(bad.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(bad.out, "");
        // Exactly one newline means the whole complaint is a single line.
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    }
}

}  // namespace
}  // namespace cw
