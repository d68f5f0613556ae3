// What the firmware-file writer refuses: an input it cannot put into the PI
// formats (a size past a 24-bit field, a name that is not ASCII, ...).
#pragma once

#include <stdexcept>

namespace vorel::ffs {

class FirmwareWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vorel::ffs
