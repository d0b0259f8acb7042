// The file dialogs as a person would answer them: the open dialog picks the listed real files,
// the save dialog writes to the listed path or is cancelled. Every question asked is recorded.
#pragma once

#include "file_dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace cw::test {

struct QueuedDialogs final : FileDialogs {
    struct SaveQuestion {
        std::string title;
        std::string proposedName;
        std::string defaultExtension;
    };

    std::deque<std::vector<std::string>> picks;          // paths per open dialog; none left: cancel
    std::deque<std::optional<std::string>> saveTargets;  // a path, or none to cancel
    std::vector<std::vector<std::string>> openExtensions;
    std::vector<SaveQuestion> saveQuestions;

    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string> extensions) override {
        openExtensions.push_back(extensions);
        std::vector<PickedFile> files;
        if (picks.empty()) co_return files;
        for (const auto& path : picks.front()) files.push_back(pickedFileAt(path));
        picks.pop_front();
        co_return files;
    }

    QCoro::Task<std::optional<std::string>> save(std::string title, std::string proposedName, std::string defaultExtension,
                           QByteArray bytes) override {
        saveQuestions.push_back({title, proposedName, defaultExtension});
        if (saveTargets.empty() || !saveTargets.front()) {
            if (!saveTargets.empty()) saveTargets.pop_front();
            co_return std::nullopt;
        }
        const std::string path = *saveTargets.front();
        saveTargets.pop_front();
        auto writing = writeChosenFile(path, std::move(bytes));
        co_await std::move(writing);
        co_return path;
    }
};

}  // namespace cw::test
