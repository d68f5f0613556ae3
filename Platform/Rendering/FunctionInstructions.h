// The module's instructions of one stage spent in one of its functions, as the
// emulated run counts them (by the link map's symbols), most first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorel::rendering {

struct FunctionInstructions {
  // From the link map; "(before the first symbol)" outside any.
  std::string function;
  std::uint64_t instructions = 0;
  // "file:line" of the function's entry, where the module's debug image gives one.
  std::optional<std::string> source;
};

}  // namespace vorel::rendering
