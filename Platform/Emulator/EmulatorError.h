// Errors of the emulator. An image that cannot be loaded is an ImageLoadError
// naming the image and the header field at fault; everything else the host side
// refuses (a bad link map, a misuse of the emulator) is an EmulatorError.
#pragma once

#include <stdexcept>
#include <string>

namespace vorel::emulator {

class EmulatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ImageLoadError : public EmulatorError {
 public:
  ImageLoadError(std::string image, std::string field, const std::string& detail)
      : EmulatorError("image '" + image + "': " + field + ": " + detail),
        image_(std::move(image)),
        field_(std::move(field)),
        detail_(detail) {}

  const std::string& Image() const { return image_; }
  const std::string& Field() const { return field_; }
  const std::string& Detail() const { return detail_; }

 private:
  std::string image_;
  std::string field_;
  std::string detail_;
};

}  // namespace vorel::emulator
