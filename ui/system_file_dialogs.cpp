#include "system_file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <QCoro/QCoroSignal>

#include <memory>

namespace cw {

namespace {

QString openFilter(const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const auto& extension : extensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    return QStringLiteral("Files (%1)").arg(patterns.join(u' '));
}

// Shows the dialog modally and waits for it without blocking the event loop.
QCoro::Task<bool> accepted(QFileDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    auto finished = qCoro(&dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    co_return result == QDialog::Accepted;
}

}  // namespace

QCoro::Task<std::vector<PickedFile>> SystemFileDialogs::open(bool several,
                                                             std::vector<std::string> extensions) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(openFilter(extensions));
    std::vector<PickedFile> files;
    auto choosing = accepted(*dialog);
    if (!co_await std::move(choosing)) co_return files;
    for (const QString& path : dialog->selectedFiles())
        files.push_back(pickedFileAt(QFile::encodeName(path).toStdString()));
    co_return files;
}

QCoro::Task<bool> SystemFileDialogs::save(std::string title, std::string proposedName,
                                          std::string defaultExtension, QByteArray bytes) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All Files (*.*)"));
    dialog->setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog->selectFile(QString::fromStdString(proposedName));
    auto choosing = accepted(*dialog);
    if (!co_await std::move(choosing)) co_return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) co_return false;
    auto writing = writeChosenFile(chosen.first().toStdString(), std::move(bytes));
    co_await std::move(writing);
    co_return true;
}

}  // namespace cw
