// Where this program's executable lies, and what was installed beside it: how
// an installed program finds its images and scenarios without being told.
#pragma once

#include <filesystem>
#include <optional>

namespace vorel::sim {

// The folder of the running executable (from /proc/self/exe); empty where the
// system does not say.
std::filesystem::path ProgramFolder();

// `relative` (to the program's folder) when it holds `file`.
std::optional<std::filesystem::path> BesideProgram(const std::filesystem::path& relative,
                                                   const std::filesystem::path& file);

}  // namespace vorel::sim
