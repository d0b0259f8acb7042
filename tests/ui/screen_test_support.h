// Helpers of the screen tests. The file dialogs answered as a person would: the files to pick, or where to save (a name typed
// without an extension gets the default one, as the system dialog adds it); nothing means cancel.
#pragma once

#include "file_dialogs.h"
#include "report_controller.h"

#include <QTest>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw::test {

class ScriptedDialogs final : public FileDialogs {
public:
    std::vector<std::string> pick;  // paths of the files the user chooses
    std::optional<std::filesystem::path> saveAs;
    std::vector<std::string> proposedNames;

    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string>) override {
        std::vector<PickedFile> picked;
        for (const auto& path : pick) picked.push_back(pickedFileAt(path));
        co_return picked;
    }
    QCoro::Task<std::optional<std::string>> save(std::string, std::string proposedName, std::string defaultExtension,
                           QByteArray bytes) override {
        proposedNames.push_back(proposedName);
        if (!saveAs) co_return std::nullopt;
        auto path = *saveAs;
        if (!path.has_extension()) path += "." + defaultExtension;
        auto writing = writeChosenFile(path.string(), std::move(bytes));
        co_await std::move(writing);
        co_return path.string();
    }
};

// A controller must not be destroyed while a draft write or a preview build it started still
// runs: the coroutine would resume on it. The pause timers run out, then a last build, queued
// behind the others on the one render worker, is awaited.
inline void settle(ReportController& controller) {
    QTest::qWait(ReportController::PreviewDelayMs + 50);
    QCoro::waitFor(controller.refreshPreview());
}

}  // namespace cw::test
