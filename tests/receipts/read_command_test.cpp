// claimwright read, run as a user runs it: receipt files in, one JSON object out, progress lines
// on the error stream, pictures written on request.
#include "hostile_pdfs.h"
#include "reader_worker.h"
#include "report_model.h"
#include "run_claimwright.h"
#include "test_mails.h"
#include "test_pdfs.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace cw {
namespace {

test::ToolOutcome claimwrightRead(const QStringList& arguments, const QByteArray& input = {},
                                  const QStringList& variables = {}) {
    return test::runClaimwright(QStringList{"read"} << arguments, input, variables);
}

// The output with every expense's id, made afresh for each line read, taken out.
std::string withoutIds(const std::string& out) {
    Json json = Json::parse(out);
    for (Json& item : json["report"]["items"]) item["id"] = "";
    return json.dump();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(ReadCommand, ReadsABatchIntoTheGivenReportAndWritesThePictures) {
    QTemporaryDir dir;
    Report report = makeEmpty();
    report.reportCurrency = "EUR";
    report.items.push_back(makeExpense("2024-01-02", "EUR"));
    const QString reportFile = writeFile(dir, "report.json", QByteArray::fromStdString(toJson(report).dump()));
    const QStringList files = {
        writeFile(dir, "invoice.pdf",
                  test::textPdf({"Lakeside Consulting", "Invoice date 2024-05-02", "Total EUR 80.00"}, 3)),
        writeFile(dir, "notes.jpg", "not a picture"),
        writeFile(dir, "bakery.png",
                  test::encoded(test::drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "TOTAL 6.25"}), "png")),
    };

    QStringList arguments = {"--report", reportFile, "--pictures", dir.filePath("pictures")};
    arguments += files;
    const test::ToolOutcome run = claimwrightRead(arguments);

    ASSERT_EQ(run.exitCode, 1) << run.err;  // one file gave a problem
    const Json out = Json::parse(run.out);
    EXPECT_EQ(out["added"], 2);
    EXPECT_EQ(out["problems"], "notes.jpg: use PNG, JPG, WEBP, HEIC, AVIF, PDF or EML.");
    EXPECT_EQ(out["notice"], "2 receipts read. Check the amounts and dates.");
    const Json& items = out["report"]["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]["vendor"], "Lakeside Consulting");
    EXPECT_EQ(items[1]["amount"], "80.00");
    EXPECT_EQ(items[1]["currency"], "EUR");
    EXPECT_EQ(items[2]["vendor"], "CORNER BAKERY");
    EXPECT_EQ(items[2]["amount"], "6.25");
    EXPECT_EQ(items[2]["currency"], "USD");

    const QStringList pictures = QDir(dir.filePath("pictures")).entryList(QDir::Files);
    // Every page of the three-page invoice, after its first under -p2, -p3.
    const QString invoice = QString::fromStdString(items[1]["id"].get<std::string>());
    const std::set<QString> expected = {invoice + ".jpg", invoice + "-p2.jpg", invoice + "-p3.jpg",
                                        QString::fromStdString(items[2]["id"].get<std::string>()) + ".jpg"};
    EXPECT_EQ(std::set<QString>(pictures.begin(), pictures.end()), expected);
    for (const char* line : {"Reading invoice.pdf (1 of 3)\n", "Reading notes.jpg (2 of 3)\n",
                             "bakery.png: reading with OCR\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
}

// A phone's photo in HEIC or AVIF is read like a JPEG, upright, with its picture written.
TEST(ReadCommand, HeicAndAvifPhotosBecomeExpensesWithTheirPictures) {
    QTemporaryDir dir;
    const QImage receipt = test::drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "TOTAL 6.25"});
    QStringList files;
    for (const char* extension : {"heic", "avif"}) {
        const QByteArray photo = test::heifEncoded(test::encoded(receipt, "jpeg"), extension);
        ASSERT_FALSE(photo.isEmpty()) << extension;
        files << writeFile(dir, QStringLiteral("bakery.") + extension, photo);
    }
    // Stored on its side with the rotation that turns it upright, as a phone stores it.
    files << writeFile(dir, "sideways.heic", test::heicWithOrientation(receipt.transformed(QTransform().rotate(270)), 6));
    const test::ToolOutcome run = claimwrightRead(QStringList{"--pictures", dir.filePath("pictures")} << files);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json out = Json::parse(run.out);
    ASSERT_EQ(out["report"]["items"].size(), 3u);
    for (const Json& item : out["report"]["items"]) {
        EXPECT_EQ(item["vendor"], "CORNER BAKERY");
        EXPECT_EQ(item["amount"], "6.25");
        EXPECT_EQ(item["date"], "2024-03-15");
        QFile picture(dir.filePath("pictures/" + QString::fromStdString(item["id"].get<std::string>()) + ".jpg"));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        const QImage pixels = QImage::fromData(picture.readAll());
        EXPECT_EQ(pixels.width() > pixels.height(), receipt.width() > receipt.height()) << "the picture is upright";
    }
}

// A password-protected PDF is read with the password from a file; a wrong password is the file's
// problem, and the password is never shown.
TEST(ReadCommand, PasswordFileOpensProtectedPdfs) {
    QTemporaryDir dir;
    const QString locked = writeFile(dir, "locked.pdf",
                                     test::encryptedPdf(test::textPdf({"Lakeside Consulting", "Invoice date 2024-05-02", "Total EUR 80.00"})));
    const QString right = writeFile(dir, "right.txt", "user-secret\n");
    const QString wrong = writeFile(dir, "wrong.txt", "not-the-secret\r\n");

    const test::ToolOutcome opened = claimwrightRead({"--password-file", right, locked});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const Json items = Json::parse(opened.out)["report"]["items"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["vendor"], "Lakeside Consulting");
    EXPECT_EQ(items[0]["amount"], "80.00");

    const struct {
        QStringList arguments;
        std::string problem;
    } refusals[] = {
        {{"--password-file", wrong, locked}, "locked.pdf: The password for this PDF is not right."},
        {{locked}, "locked.pdf: This PDF is protected by a password."},
    };
    for (const auto& refusal : refusals) {
        const test::ToolOutcome run = claimwrightRead(refusal.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(Json::parse(run.out)["problems"], refusal.problem);
        EXPECT_EQ(run.out.find("not-the-secret"), std::string::npos);
        EXPECT_EQ(run.err.find("not-the-secret"), std::string::npos);
    }
    const test::ToolOutcome empty = claimwrightRead({"--password-file", writeFile(dir, "empty.txt", "\n"), locked});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("empty.txt: holds no password"), std::string::npos) << empty.err;
}

// Files read on several readers at once come out as if read one after another: the same lines,
// problems and progress, in the order of the files.
TEST(ReadCommand, EmailsGiveTheirAttachedReceiptOrTheirBody) {
    QTemporaryDir dir;
    const QByteArray invoice = test::textPdf({"Lakeside Consulting", "Invoice date 2024-05-02", "Total EUR 80.00"});
    const QStringList files{writeFile(dir, "invoice.eml", test::mailWithAttachment(invoice, "invoice.pdf", "application/pdf")),
                            writeFile(dir, "order.eml", test::mailWithHtmlBody()),
                            writeFile(dir, "bomb.eml", test::deeplyNestedMail(20'000))};

    const test::ToolOutcome run = claimwrightRead(files);

    ASSERT_EQ(run.exitCode, 1) << run.err;  // the bomb gave a problem
    const Json out = Json::parse(run.out);
    const Json items = out["report"]["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["receipt"], "invoice.pdf");
    EXPECT_EQ(items[0]["amount"], "80.00");
    EXPECT_EQ(items[1]["receipt"], "order.eml");
    EXPECT_EQ(items[1]["vendor"], "Harbor Books");
    EXPECT_EQ(items[1]["amount"], "12.50");
    EXPECT_EQ(out["problems"], "bomb.eml: this e-mail has too many parts to read. Save its receipts and add them as files.");
}

TEST(ReadCommand, SeveralReadersGiveWhatOneReaderGives) {
    QTemporaryDir dir;
    const QStringList files = {
        writeFile(dir, "bakery.png", test::encoded(test::drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "TOTAL 6.25"}), "png")),
        writeFile(dir, "invoice.pdf", test::textPdf({"Lakeside Consulting", "Invoice date 2024-05-02", "Total EUR 80.00"})),
        writeFile(dir, "notes.jpg", "not a picture"),
        writeFile(dir, "scan.pdf", test::scannedPdf({"HOTEL LAKESIDE", "Invoice 2024-05-02", "TOTAL 312.00"})),
        writeFile(dir, "taxi.jpg", test::encoded(test::drawReceipt({"HARBOR TAXI", "Fare 18.40", "TOTAL 18.40"}), "jpeg")),
        writeFile(dir, "grocer.webp", test::encoded(test::drawReceipt({"GREEN GROCER", "Apples 4.10", "TOTAL 4.10"}), "webp")),
    };
    const test::ToolOutcome one = claimwrightRead(QStringList{"--readers", "1"} << files);
    const test::ToolOutcome eight = claimwrightRead(QStringList{"--readers", "8"} << files);
    ASSERT_EQ(one.exitCode, 1) << one.err;
    EXPECT_EQ(Json::parse(one.out)["added"], 5);
    EXPECT_EQ(eight.exitCode, one.exitCode);
    EXPECT_EQ(withoutIds(eight.out), withoutIds(one.out));
    EXPECT_EQ(eight.err, one.err);
}

// A picture that keeps OCR busy past the limit costs its own message, and the files after it
// are read.
TEST(ReadCommand, AFilePastTheTimeLimitGivesItsMessageAndTheNextIsRead) {
    QTemporaryDir dir;
    const QStringList files = {
        writeFile(dir, "dense.jpg", test::encoded(test::denseWords(), "jpeg", 50)),
        writeFile(dir, "bakery.png", test::encoded(test::drawReceipt({"CORNER BAKERY", "Date 2024-03-15", "TOTAL 6.25"}), "png")),
    };
    const test::ToolOutcome run = claimwrightRead(QStringList{"--readers", "1"} << files, {}, {"CW_READER_TIME_LIMIT_MS=5000"});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    const Json out = Json::parse(run.out);
    EXPECT_EQ(out["added"], 1);
    EXPECT_EQ(out["problems"], "dense.jpg: This receipt took too long to read.");
    EXPECT_EQ(out["report"]["items"][0]["vendor"], "CORNER BAKERY");
}

// Every hostile PDF costs its message; the others become lines; the process and its workers stay
// within the worker's memory limit.
TEST(ReadCommand, HostilePdfsGiveTheirProblemAndTheBatchGoesOn) {
    QTemporaryDir dir;
    const QByteArray invoice =
        test::textPdf({"Lakeside Consulting", "Invoice date 2024-05-02", "Total EUR 80.00"});
    QStringList files = {writeFile(dir, "first.pdf", invoice)};
    for (const test::HostilePdf& file : test::batchHostilePdfs())
        files << writeFile(dir, QString::fromStdString(file.name), file.bytes);
    files << writeFile(dir, "last.pdf", invoice);

    const test::ToolOutcome run = claimwrightRead(files);

    EXPECT_EQ(run.exitCode, 1) << run.err;
    const Json out = Json::parse(run.out);
    EXPECT_EQ(out["added"], 3);  // the two invoices and the PDF whose table the engine repairs
    EXPECT_EQ(out["problems"],
              "cycle.pdf: This PDF could not be opened. It may be damaged or password-protected. "
              "deep-tree.pdf: This PDF could not be opened. It may be damaged or password-protected. "
              "nested-forms.pdf: The text of this PDF could not be read.");
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LE(std::uint64_t(children.ru_maxrss) * 1024, WorkerAddressSpaceBytes);
}

// A bundle whose worker program is missing, cannot be run or is a folder says so, for pictures
// and PDFs alike, instead of blaming the person's files.
TEST(ReadCommand, ADamagedWorkerProgramIsNamedAsSuch) {
    QTemporaryDir dir;
    const QStringList files = {
        writeFile(dir, "bakery.png", test::encoded(test::drawReceipt({"CORNER BAKERY", "TOTAL 6.25"}), "png")),
        writeFile(dir, "invoice.pdf", test::textPdf({"Lakeside Consulting", "Total EUR 80.00"})),
    };
    const std::filesystem::path tool = std::filesystem::canonical(CW_CLAIMWRIGHT);
    const std::filesystem::path worker = readerWorkerProgram();
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
    } cases[] = {
        {"missing", [](const std::filesystem::path&) {}},
        {"not executable",
         [&worker](const std::filesystem::path& copy) {
             std::filesystem::copy_file(worker, copy);
             std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         }},
        {"a folder", [](const std::filesystem::path& copy) { std::filesystem::create_directory(copy); }},
        {"without its libraries",
         [](const std::filesystem::path& copy) {
             // Ends as the system's loader ends a program whose libraries are gone.
             std::ofstream(copy) << "#!/bin/sh\nexit 127\n";
             std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
         }},
    };
    const std::string damaged = std::string(": ") + WorkerProgramDamaged;
    for (const auto& c : cases) {
        QTemporaryDir bundle;
        const std::filesystem::path root = bundle.path().toStdString();
        std::filesystem::copy_file(tool, root / "claimwright");
        std::filesystem::create_directory(root / "data");
        std::filesystem::create_directory_symlink(tool.parent_path() / "data" / "assets", root / "data" / "assets");
        c.damage(root / "data" / worker.filename());

        QProcess process;
        process.start(QString::fromStdString((root / "claimwright").string()), QStringList{"read"} << files);
        ASSERT_TRUE(process.waitForFinished(120'000)) << c.what;
        EXPECT_EQ(process.exitCode(), 1) << c.what;
        const Json out = Json::parse(process.readAllStandardOutput().toStdString());
        EXPECT_EQ(out["added"], 0) << c.what;
        EXPECT_EQ(out["problems"], "bakery.png" + damaged + " invoice.pdf" + damaged) << c.what;
    }
}

// "-" is one file from standard input; a name that is not UTF-8 is a file like any other.
TEST(ReadCommand, ReadsStandardInputAndFilesOfAnyName) {
    QTemporaryDir dir;
    const QByteArray invoice =
        test::textPdf({"Lakeside Consulting", "Invoice date 2024-05-02", "Total EUR 80.00"});
    const test::ToolOutcome piped = claimwrightRead({"-"}, invoice);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Json::parse(piped.out)["report"]["items"][0]["receipt"], "standard input");

    // The shell hands the name over as the bytes it has: a QString could not hold them.
    const QByteArray latin1Name = QFile::encodeName(dir.path()) + "/caf\xe9.pdf";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, invoice.constData(), std::size_t(invoice.size())), invoice.size());
    ::close(fd);
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setProgram("/bin/sh");
    process.setArguments({"-c", "exec \"$0\" read ./*.pdf", CW_CLAIMWRIGHT});
    process.start();
    process.waitForFinished(120'000);
    const Json out = Json::parse(process.readAllStandardOutput().toStdString());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(out["report"]["items"][0]["receipt"], "caf\uFFFD.pdf");
}

TEST(ReadCommand, RefusesAPickAsTheDialogWould) {
    QTemporaryDir dir;
    const QString small = writeFile(dir, "small.pdf", "%PDF-1.4");
    QFile large(dir.filePath("large.jpg"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(12'582'913));  // sparse
    large.close();
    QStringList thirtyOne;
    for (int i = 0; i < 31; ++i) thirtyOne << small;
    const QString fifo = dir.filePath("pipe.pdf");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::string Usage =
        "usage: claimwright read [--report REPORT.json] [--pictures DIR] [--readers N] [--memory FILE | "
        "--no-memory] [--password-file FILE] FILE... | -\n";
    const struct {
        const char* what;
        QStringList arguments;
        std::string message;
        int exitCode = 1;
    } cases[] = {
        {"31 files", thirtyOne, "Choose up to 30 files at a time.\n"},
        {"a file over 12 MB", {small, large.fileName()}, "large.jpg is larger than 12 MB.\n"},
        {"a missing file", {dir.filePath("gone.png")}, dir.filePath("gone.png").toStdString() + " could not be read.\n"},
        {"a device", {"/dev/urandom"},
         "/dev/urandom is not a regular file, so it cannot be read as a receipt.\n"},
        {"a pipe", {fifo}, fifo.toStdString() + " is not a regular file, so it cannot be read as a receipt.\n"},
        {"a report that is not one", {"--report", small, small},
         "claimwright read: " + small.toStdString() + ": is not JSON (syntax error at byte 1)\n", 2},
        {"no file", {}, Usage, 2},
        {"standard input beside a file", {"-", small}, Usage, 2},
        {"no readers", {"--readers", "0", small}, Usage, 2},
        {"readers not a count", {"--readers", "two", small}, Usage, 2},
        {"readers given twice", {"--readers", "2", "--readers", "2", small}, Usage, 2},
    };
    for (const auto& c : cases) {
        const test::ToolOutcome run = claimwrightRead(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(run.err, c.message) << c.what;
    }
}


// Faults of the tool's own streams: standard output that cannot take the result fails the command
// in one line, standard input over the receipt limit is refused in the sentence a named file gets,
// and the picture libraries' warnings and errors never reach standard error.
// A picture that cannot be written whole (here a file-size limit cuts it) fails the command with
// the reason, and leaves no cut picture behind.
TEST(ReadCommand, APictureThatCannotBeWrittenWholeFailsTheCommand) {
    QTemporaryDir dir;
    const QString bakery =
        writeFile(dir, "bakery.png", test::encoded(test::drawReceipt({"CORNER BAKERY", "TOTAL 6.25"}), "png"));
    QProcess read;
    read.setProgram(CW_CLAIMWRIGHT);
    read.setArguments({"read", "--pictures", dir.filePath("pictures"), bakery});
    {
        // The limit and the ignored signal are the child's from its start.
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = 4096;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        read.start();
        const bool started = read.waitForStarted();
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        ASSERT_TRUE(started);
    }
    ASSERT_TRUE(read.waitForFinished(120'000));
    const std::string err = read.readAllStandardError().toStdString();
    EXPECT_EQ(read.exitCode(), 1) << err;
    EXPECT_NE(err.find("The pictures could not be written to " + dir.filePath("pictures").toStdString()),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(QDir(dir.filePath("pictures")).entryList(QDir::Files), QStringList{});
}

TEST(ReadCommand, StreamsFailInOneSentenceAndLibrariesStayQuiet) {
    QTemporaryDir dir;
    const QString invoice =
        writeFile(dir, "invoice.pdf", test::textPdf({"Lakeside Consulting", "Total EUR 80.00"}));

    QProcess full;
    full.setStandardOutputFile("/dev/full");
    full.start(CW_CLAIMWRIGHT, {"read", invoice});
    ASSERT_TRUE(full.waitForFinished(120'000));
    const std::string err = full.readAllStandardError().toStdString();
    EXPECT_EQ(full.exitCode(), 2) << err;
    EXPECT_NE(err.find("claimwright read: standard output: cannot be written (No space left on device)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), ':'), 2) << err;  // progress, then only the failure

    const test::ToolOutcome large = claimwrightRead({"-"}, QByteArray(12'582'913, 'x'));
    EXPECT_EQ(large.exitCode, 1);
    EXPECT_EQ(large.out, "");
    EXPECT_EQ(large.err, "standard input is larger than 12 MB.\n");

    // A text chunk whose checksum is wrong gives libpng a warning.
    const QByteArray png = test::encoded(test::drawReceipt({"Total 12.00"}), "png");
    const QByteArray badText = png.left(33) + QByteArray("\0\0\0\4tEXtabcd\0\0\0\0", 16) + png.mid(33);
    const test::ToolOutcome quiet = claimwrightRead({writeFile(dir, "scan.png", badText)});
    EXPECT_EQ(quiet.err.find("libpng"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("arning"), std::string::npos) << quiet.err;
}

}  // namespace
}  // namespace cw
