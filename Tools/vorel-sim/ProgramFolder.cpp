/*
 * Locates the running executable through Linux's /proc/self/exe and resolves installed folders
 * against its folder, reporting failure as an empty path or nullopt.
 */
#include "Tools/vorel-sim/ProgramFolder.h"

namespace vorel::sim {

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

std::optional<std::filesystem::path> BesideProgram(const std::filesystem::path& relative,
                                                   const std::filesystem::path& file) {
  const std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) {
    return std::nullopt;
  }
  // Folding `..` by text alone works on `folder`, whose links canonical() has already resolved.
  const std::filesystem::path candidate = (folder / relative).lexically_normal();
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate / file, error)) {
    return std::nullopt;
  }
  return candidate;
}

}  // namespace vorel::sim
