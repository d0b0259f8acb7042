/*
 * Wraps QFileDialog in coroutines so that picking a file does not block the event loop. Each
 * dialog is owned by a unique_ptr that lives across the co_await, and it is opened with open() and
 * awaited on its finished signal. Opening returns the chosen files, or none when the dialog is
 * cancelled. Saving fixes up the extension, asks before replacing a file only in the case the
 * dialog could not have asked about, then writes the bytes and returns the path. The folder chosen
 * last is remembered per dialog kind for the next time.
 */
#include "system_file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringList>
#include <QCoro/QCoroSignal>

#include <memory>

namespace cw {

namespace {

QString openFilter(const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const auto& extension : extensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    // {"jpg", "png"} gives "Files (*.jpg *.png)".
    return QStringLiteral("Files (%1)").arg(patterns.join(u' '));
}

// The folder a dialog starts in: the one last chosen in it, else the desktop's folder of that
// kind when it exists, else the home folder.
QString startingFolder(const QString& last, QStandardPaths::StandardLocation kind) {
    // A remembered folder that no longer exists falls through to the desktop folder and then to
    // the home folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString folder = QStandardPaths::writableLocation(kind);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return QDir::homePath();
}

// Shows the dialog modally and waits for it without blocking the event loop.
QCoro::Task<bool> accepted(QFileDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    auto finished = qCoro(&dialog, &QDialog::finished);
    // The result arrives through the finished signal, so the coroutine resumes only after the
    // dialog closes.
    const int result = co_await std::move(finished);
    co_return result == QDialog::Accepted;
}

// The chosen path with the default extension when its name has none. Not every desktop's dialog
// adds it, so it is added here once more.
QString withDefaultExtension(const QString& path, const QString& extension) {
    // Only the file name is tested, so a dot in a folder name does not count: "/home/a.b/report"
    // with "pdf" becomes "/home/a.b/report.pdf".
    if (extension.isEmpty() || QFileInfo(path).fileName().contains(u'.')) return path;
    return path + u'.' + extension;
}

// Asks, as the dialog itself does, before a file is replaced that the dialog did not ask about.
QCoro::Task<bool> mayReplace(QString path, QString title) {
    auto question = std::make_unique<QMessageBox>(
        QMessageBox::Warning, title,
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No);
    question->setDefaultButton(QMessageBox::No);
    question->setWindowModality(Qt::ApplicationModal);
    question->open();
    auto answered = qCoro(question.get(), &QDialog::finished);
    const int answer = co_await std::move(answered);
    co_return answer == QMessageBox::Yes;
}

}  // namespace

QCoro::Task<std::vector<PickedFile>> SystemFileDialogs::open(bool several,
                                                             std::vector<std::string> extensions) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(openFilter(extensions));
    dialog->setDirectory(startingFolder(lastOpenFolder_, QStandardPaths::PicturesLocation));
    std::vector<PickedFile> files;
    auto choosing = accepted(*dialog);
    // A cancelled dialog yields an empty list.
    if (!co_await std::move(choosing)) co_return files;
    // The folder of the first chosen file becomes the start of the next open dialog.
    if (!dialog->selectedFiles().isEmpty()) lastOpenFolder_ = QFileInfo(dialog->selectedFiles().first()).absolutePath();
    for (const QString& path : dialog->selectedFiles())
        files.push_back(pickedFileAt(QFile::encodeName(path).toStdString()));
    co_return files;
}

QCoro::Task<std::optional<std::string>> SystemFileDialogs::save(std::string title, std::string proposedName,
                                                                std::string defaultExtension, QByteArray bytes) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All Files (*.*)"));
    dialog->setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog->setDirectory(startingFolder(lastSaveFolder_, QStandardPaths::DocumentsLocation));
    dialog->selectFile(QString::fromStdString(proposedName));
    auto choosing = accepted(*dialog);
    if (!co_await std::move(choosing)) co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) co_return std::nullopt;
    const QString path = withDefaultExtension(chosen.first(), QString::fromStdString(defaultExtension));
    lastSaveFolder_ = QFileInfo(path).absolutePath();
    // The question comes only when the extension was appended here and that file exists; a path
    // left unchanged is the one the dialog itself offered to replace.
    if (path != chosen.first() && QFileInfo::exists(path)) {
        auto asking = mayReplace(path, QString::fromStdString(title));
        if (!co_await std::move(asking)) co_return std::nullopt;
    }
    const std::string written = QFile::encodeName(path).toStdString();
    auto writing = writeChosenFile(written, std::move(bytes));
    // The path is returned only after the write has been awaited.
    co_await std::move(writing);
    co_return written;
}

}  // namespace cw
