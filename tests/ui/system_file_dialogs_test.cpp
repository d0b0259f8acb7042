// The save dialog as the desktop without a dialog of its own shows it (Qt's), answered through its
// own widgets: a name typed without an extension gets the default one, an existing file is
// replaced only after the user agreed, and the process's working folder stays where it was.
#include "system_file_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

QFileDialog* openDialog() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Types the name into the open save dialog and presses its accept button; `replace` answers the
// question about an existing file, if one comes.
void typeAndSave(const QString& folder, const QString& name, QMessageBox::StandardButton replace) {
    QFileDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isModal());
    dialog->setDirectory(folder);
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(field);
    field->setText(name);
    // Whoever asks (the dialog, or the save after it) is answered once the question is shown.
    // Only this save's answer: an earlier one still waiting would answer the wrong question.
    static QPointer<QTimer> answering;
    delete answering;
    answering = new QTimer;
    answering->setInterval(10);
    QObject::connect(answering, &QTimer::timeout, [replace] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            auto* question = qobject_cast<QMessageBox*>(widget);
            if (!question || !question->isVisible()) continue;
            question->button(replace)->click();
            answering->deleteLater();
            return;
        }
    });
    QTimer::singleShot(3000, answering, &QObject::deleteLater);
    answering->start();
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Save));
    buttons->button(QDialogButtonBox::Save)->click();
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SystemFileDialogs, SavingAddsTheExtensionAsksBeforeReplacingAndKeepsTheWorkingFolder) {
    QTemporaryDir folder;
    const QString workingFolder = QDir::currentPath();
    const QString report = QDir(folder.path()).filePath("report.pdf");
    SystemFileDialogs dialogs;

    auto first = dialogs.save("Save File", "EXP-0001.pdf", "pdf", "first");
    typeAndSave(folder.path(), "report", QMessageBox::Yes);
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_EQ(contentOf(report), "first");

    // Refusing to replace keeps the file as it was; agreeing replaces it whole.
    auto refused = dialogs.save("Save File", "EXP-0001.pdf", "pdf", "second");
    typeAndSave(folder.path(), "report", QMessageBox::No);
    if (auto* dialog = openDialog()) dialog->reject();
    EXPECT_FALSE(QCoro::waitFor(std::move(refused)));
    EXPECT_EQ(contentOf(report), "first");

    auto replaced = dialogs.save("Save File", "EXP-0001.pdf", "pdf", "third");
    typeAndSave(folder.path(), "report.pdf", QMessageBox::Yes);
    EXPECT_TRUE(QCoro::waitFor(std::move(replaced)));
    EXPECT_EQ(contentOf(report), "third");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"report.pdf"});  // no temporary left
    EXPECT_EQ(QDir::currentPath(), workingFolder);
}

// The open dialog starts in the person's Pictures folder, the save dialog in Documents (as the
// desktop names them, else the home folder), and each after that in the folder last chosen in it.
TEST(SystemFileDialogs, DialogsStartInPicturesAndDocumentsThenWhereThePersonWasLast) {
    QTemporaryDir home;
    // The person's folders, for this test only, whatever way it ends.
    struct Environment {
        QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        ~Environment() {
            qputenv("HOME", home);
            if (config.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
            else qputenv("XDG_CONFIG_HOME", config);
        }
    } restored;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    const QString workingFolder = QDir::currentPath();
    const auto shownFolder = [] {
        QFileDialog* dialog = openDialog();
        return dialog ? QDir(dialog->directory()).absolutePath() : QString();
    };

    // No folders of the desktop: the home folder.
    SystemFileDialogs first;
    auto cancelled = first.open(true, {"png"});
    EXPECT_EQ(shownFolder(), QDir(home.path()).absolutePath());
    openDialog()->reject();
    EXPECT_TRUE(QCoro::waitFor(std::move(cancelled)).empty());

    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("Bilder");
    QDir(home.path()).mkpath("Dokumente");
    QDir(home.path()).mkpath("elsewhere");
    QFile dirs(home.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    dirs.close();
    const QString photo = home.filePath("elsewhere/receipt.png");
    QFile(photo).open(QIODevice::WriteOnly);

    SystemFileDialogs dialogs;
    auto picking = dialogs.open(true, {"png"});
    EXPECT_EQ(shownFolder(), QDir(home.filePath("Bilder")).absolutePath());
    openDialog()->selectFile(photo);
    QMetaObject::invokeMethod(openDialog(), "accept");
    EXPECT_EQ(QCoro::waitFor(std::move(picking)).size(), 1u);
    auto again = dialogs.open(true, {"png"});
    EXPECT_EQ(shownFolder(), QDir(home.filePath("elsewhere")).absolutePath());
    openDialog()->reject();
    QCoro::waitFor(std::move(again));

    auto saving = dialogs.save("Save File", "EXP-0001.pdf", "pdf", "pdf");
    EXPECT_EQ(shownFolder(), QDir(home.filePath("Dokumente")).absolutePath());
    typeAndSave(home.filePath("elsewhere"), "report", QMessageBox::Yes);
    EXPECT_TRUE(QCoro::waitFor(std::move(saving)));
    auto savingAgain = dialogs.save("Save File", "EXP-0001.csv", "csv", "csv");
    EXPECT_EQ(shownFolder(), QDir(home.filePath("elsewhere")).absolutePath());
    openDialog()->reject();
    EXPECT_FALSE(QCoro::waitFor(std::move(savingAgain)));
    EXPECT_EQ(QDir::currentPath(), workingFolder);
}

}  // namespace
}  // namespace cw
