// The system's own file dialogs behind the FileDialogs interface.
#pragma once

#include "file_dialogs.h"

namespace cw {

// The real dialogs (modal, without an owner window).
class SystemFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::vector<PickedFile>> open(bool several,
                                              std::vector<std::string> extensions) override;
    QCoro::Task<bool> save(std::string title, std::string proposedName,
                           std::string defaultExtension, QByteArray bytes) override;
};

}  // namespace cw
