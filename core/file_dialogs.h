// The system's file dialogs, behind an interface so that tests can script the answers. QtCore
// only: the receipt intake, the logo control and the export delivery use it without depending on
// the widgets that implement it (SystemFileDialogs, in ui/).
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cw {

// Reading or writing a chosen file failed. A failed read names the file; a failed write gives the
// system's reason ("No space left on device."), for the message of the action that chose the file.
class FileDialogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One file chosen in the open dialog.
struct PickedFile {
    std::string name;               // base name with its extension, UTF-8
    std::optional<qint64> size;     // when the file system can tell it
    // Reads the whole file off the UI thread; fails with FileDialogError.
    std::function<QCoro::Task<QByteArray>()> read;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The chosen files in the dialog's order; empty when cancelled. Extensions come without dots.
    virtual QCoro::Task<std::vector<PickedFile>> open(bool several,
                                                      std::vector<std::string> extensions) = 0;

    // Asks where to save (replacing a file only after the user agreed) and writes the bytes
    // there. The path written (the system's bytes, as pickedFileAt takes them), none when
    // cancelled; a failed write fails with FileDialogError.
    virtual QCoro::Task<std::optional<std::string>> save(std::string title, std::string proposedName,
                                                         std::string defaultExtension, QByteArray bytes) = 0;
};

// Picked-file records for paths already chosen (the command line, tests): the base name, the
// size the file system reports and a reader of the bytes.
PickedFile pickedFileAt(const std::string& path);

// Writes the bytes to the path, replacing any earlier content; fails with FileDialogError
// carrying the system's reason.
QCoro::Task<> writeChosenFile(std::string path, QByteArray bytes);

}  // namespace cw
