// toml++ as the scenario parser uses it; every file of the tool includes it
// through here, so that all see the same configuration.
//
// The library checks its own state with assertions. In a build without them
// (NDEBUG) those checks become assumptions the optimiser may rely on, and an
// input that breaks one (a table header such as "[[re   port]]") is undefined
// behaviour; with them, it aborts the process. Neither is acceptable for a
// parser of user files: here the checks stay in every build and a failed one
// throws, which the parser reports as a TOML syntax error.
#pragma once

#include <stdexcept>

namespace vorel::sim {

class TomlInternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace vorel::sim

// A few of the library's checks sit in functions that cannot throw (its path
// type, which the parser does not use); failing one of those ends the process.
#pragma GCC diagnostic push
#ifdef __clang__
#pragma clang diagnostic ignored "-Wexceptions"
#else
#pragma GCC diagnostic ignored "-Wterminate"
#endif
#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expression) \
  ((expression) ? static_cast<void>(0) : throw ::vorel::sim::TomlInternalError(#expression))
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")
#pragma GCC diagnostic pop
