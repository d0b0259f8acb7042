// The subcommands of the claimwright tool. Each file of this folder registers its own commands
// with a static Registration, so adding a command touches no other file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cw::cli {

// Exit codes shared by every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitCheckFailed = 1;
inline constexpr int ExitUsage = 2;

// A command gets the arguments after its name and returns the process's exit code.
using CommandFunction = int (*)(std::span<const std::string> args);

struct Registration {
    Registration(std::string_view name, std::string_view usage, CommandFunction run);
};

}  // namespace cw::cli
