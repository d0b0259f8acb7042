// The logo control on the real controller: pictures picked through a scripted open dialog from
// real files, the texts it shows, its notices, and the logo in the PDF built afterwards.
#include "logo_control.h"

#include "logo.h"
#include "pdf_fixtures.h"
#include "report_settings.h"
#include "test_pictures.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace cw {
namespace {

// The open dialog as a user would answer it: the next file in line, or cancel. It remembers what
// it was asked and whether a picked file was read.
class ScriptedDialogs final : public FileDialogs {
public:
    std::deque<std::optional<std::string>> answers;  // a path, or none for cancel
    std::vector<std::pair<bool, std::vector<std::string>>> asked;
    int reads = 0;

    QCoro::Task<std::vector<PickedFile>> open(bool several, std::vector<std::string> extensions) override {
        asked.emplace_back(several, extensions);
        const auto answer = answers.front();
        answers.pop_front();
        if (!answer) co_return std::vector<PickedFile>{};
        PickedFile file = pickedFileAt(*answer);
        file.read = [this, read = file.read] {
            ++reads;
            return read();
        };
        co_return std::vector<PickedFile>{file};
    }
    QCoro::Task<std::optional<std::string>> save(std::string, std::string, std::string, QByteArray) override {
        co_return std::nullopt;
    }
};

QPushButton* button(const QWidget& control, const QString& name) {
    for (auto* found : control.findChildren<QPushButton*>())
        if (found->accessibleName() == name && found->isVisible()) return found;
    return nullptr;
}

class LogoControlTest : public testing::Test {
protected:
    void SetUp() override { control.show(); }
    // A preview build still running when the controller goes would come back to a freed
    // controller: the pending one is started, and one more built after it is awaited.
    void TearDown() override {
        QTest::qWait(ReportController::PreviewDelayMs + 50);
        QCoro::waitFor(controller.refreshPreview());
    }

    QString file(const QString& name, const QByteArray& bytes) {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    // Clicks the named button with the dialog answering `path`, and waits until the logo changed
    // or a notice came.
    void pick(const QString& buttonName, std::optional<QString> path) {
        dialogs.answers.push_back(path ? std::optional(path->toStdString()) : std::nullopt);
        const std::string before = controller.report.logo;
        const auto noticesBefore = notices.size();
        QPushButton* add = button(control, buttonName);
        ASSERT_TRUE(add) << buttonName.toStdString();
        add->click();
        if (!path) return;  // a cancelled pick ends before anything could change
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return controller.report.logo != before || notices.size() != noticesBefore; }, 5000));
    }
    std::string pdfImages() {
        const QByteArray pdf = QCoro::waitFor(controller.buildReportPdf());
        return test::PdfFile(pdf.toStdString()).images();
    }

    QTemporaryDir folder;
    ReportController controller{reportSettings(), folder.filePath("store").toStdString()};
    ScriptedDialogs dialogs;
    std::vector<QString> notices;
    LogoControl control{controller, dialogs, [this](const QString& text) { notices.push_back(text); }};
    const QByteArray png = test::encoded(test::drawReceipt({"ACME"}, 300), "png");
};

TEST_F(LogoControlTest, AddReplaceAndRemoveFlipTheButtonsAndThePdfFollows) {
    EXPECT_TRUE(button(control, "Add logo"));
    EXPECT_FALSE(button(control, "Remove logo"));
    auto* hint = control.findChild<QLabel*>();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "PNG, JPG or WebP, up to 150 KB");
    EXPECT_EQ(hint->accessibleName(), hint->text());

    pick("Add logo", file("exactly-150-kb.png", test::pngPaddedTo(png, MaxLogoFileBytes)));
    ASSERT_FALSE(controller.report.logo.empty());
    EXPECT_EQ(dialogs.asked.back(), std::make_pair(false, std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(button(control, "Replace logo"));
    EXPECT_TRUE(button(control, "Remove logo"));
    EXPECT_EQ(controller.statusText, "Saving…");
    const std::string added = controller.report.logo;
    EXPECT_NE(pdfImages().find(" 300 "), std::string::npos) << pdfImages();  // the logo's width

    pick("Replace logo", file("photo.jpg", test::encoded(test::drawReceipt({"OTHER"}, 240), "jpeg")));
    EXPECT_NE(controller.report.logo, added);
    const std::string replaced = pdfImages();
    EXPECT_NE(replaced.find(" 240 "), std::string::npos) << replaced;

    button(control, "Remove logo")->click();
    EXPECT_EQ(controller.report.logo, "");
    EXPECT_TRUE(button(control, "Add logo"));
    EXPECT_FALSE(button(control, "Remove logo"));
    const std::string none = pdfImages();
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 2) << none;  // the listing's header only
}

TEST_F(LogoControlTest, TheRowWrapsWhenThereIsNoRoom) {
    pick("Add logo", file("logo.png", png));
    auto* hint = control.findChild<QLabel*>();
    for (const auto& [width, oneLine] : {std::pair{900, true}, std::pair{160, false}}) {
        control.resize(width, control.heightForWidth(width));
        QCoreApplication::processEvents();
        const QRect add = button(control, "Replace logo")->geometry();
        EXPECT_EQ(hint->geometry().center().y() == add.center().y(), oneLine) << width;
        EXPECT_LE(hint->geometry().right(), std::max(width, hint->sizeHint().width())) << width;
    }
}

TEST_F(LogoControlTest, RefusalsAndCancelChangeNothing) {
    pick("Add logo", file("logo.png", png));
    const std::string logo = controller.report.logo;
    ASSERT_FALSE(logo.empty());

    const struct {
        const char* name;
        std::optional<QString> path;
        std::vector<QString> notices;
        int reads;
    } cases[] = {
        {"one byte over 150 KB", file("large.png", test::pngPaddedTo(png, MaxLogoFileBytes + 1)),
         {"Logo must be 150 KB or smaller."}, 0},
        {"a GIF named .png", file("animated.png", test::gifPicture()), {"Use a PNG, JPG or WebP logo."}, 1},
        {"cancel", std::nullopt, {}, 0},
    };
    for (const auto& refusal : cases) {
        notices.clear();
        dialogs.reads = 0;
        pick("Replace logo", refusal.path);
        QTest::qWait(50);
        EXPECT_EQ(notices, refusal.notices) << refusal.name;
        EXPECT_EQ(dialogs.reads, refusal.reads) << refusal.name;
        EXPECT_EQ(controller.report.logo, logo) << refusal.name;
        EXPECT_TRUE(button(control, "Replace logo")) << refusal.name;
    }
}

TEST_F(LogoControlTest, StaysUsableWhileBusyAndKeepsQuietOnceHidden) {
    controller.busy = true;
    controller.notify();
    pick("Add logo", file("logo.png", png));
    EXPECT_FALSE(controller.report.logo.empty());
    EXPECT_TRUE(button(control, "Replace logo")->isEnabled());
    EXPECT_TRUE(button(control, "Remove logo")->isEnabled());

    // The refusal comes back from the worker after the editor was left: no notice.
    dialogs.reads = 0;
    dialogs.answers.push_back(file("animated.png", test::gifPicture()).toStdString());
    button(control, "Replace logo")->click();
    control.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.reads == 1; }, 5000));
    QTest::qWait(300);  // room for the refusal to come back from the worker
    EXPECT_EQ(dialogs.reads, 1);
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace cw
