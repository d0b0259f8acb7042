// The system's own file dialogs behind the FileDialogs interface.
#pragma once

#include "file_dialogs.h"

#include <QString>

namespace cw {

// The real dialogs (modal, without an owner window). The open dialog starts in the person's
// Pictures folder and the save dialog in Documents (the desktop's own folders, or the home folder
// where the desktop has none); after that each starts in the folder last chosen in it. The
// process's working folder is never changed.
class SystemFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::vector<PickedFile>> open(bool several,
                                              std::vector<std::string> extensions) override;
    QCoro::Task<std::optional<std::string>> save(std::string title, std::string proposedName,
                                                 std::string defaultExtension, QByteArray bytes) override;

private:
    QString lastOpenFolder_;
    QString lastSaveFolder_;
};

}  // namespace cw
