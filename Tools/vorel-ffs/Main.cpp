// vorel-ffs: packs a PEIM's PE32 image into a PI firmware file (dependency
// expression, the image as a TE or PE32 section, user-interface name, version)
// and, when asked, that file into a one-file firmware volume; or adds firmware
// files to the compressed PEI volume of a flash image.
//
//   vorel-ffs --image M.efi --name GUID --depex GUID|TRUE --ui NAME --version TEXT
//             [--build-number N] [--form te|pe32] --ffs M.ffs [--fv M.fv]
//   vorel-ffs insert --flash FIRMWARE.fd --file A.ffs [--file B.ffs ...] --out PATCHED.fd
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string_view>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Tools/vorel-ffs/FirmwareFileWriter.h"
#include "Tools/vorel-ffs/FirmwareVolumeWriter.h"
#include "Tools/vorel-ffs/PeiVolumeInsertion.h"
#include "Tools/vorel-ffs/TerseImage.h"
#include "Tools/vorel-ffs/WriteError.h"

namespace {

namespace pi = vorel::emulator::pi;
using vorel::ffs::Bytes;

// Input, format and output problems found after parsing exit with 1, a command line that cannot be
// parsed with 2, so a calling script can tell them apart.
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadCommandLine = 2;
constexpr const char* kAlwaysTrue = "TRUE";
// No alignment beyond the volume's 8-byte file boundary: sections are 4-byte
// aligned, so the image is 4-byte aligned in any volume, and the Foundation
// copies it to memory before it runs it.
constexpr std::uint32_t kImageDataAlignment = 1;

enum class SectionForm { kTe, kPe32 };

// An empty file gives an empty vector, not an error; judging the content is left to the callers.
Bytes ReadFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw vorel::ffs::FirmwareWriteError("cannot read " + path);
  }
  return Bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Replaces whatever the path held before. Binary mode keeps bytes that look like line ends
// unchanged.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream) {
    throw vorel::ffs::FirmwareWriteError("cannot write " + path);
  }
}

pi::Guid RequireGuid(const std::string& text, const std::string& what) {
  const auto guid = pi::ParseGuid(text);
  if (!guid) {
    throw vorel::ffs::FirmwareWriteError(what + " '" + text + "' is not a GUID of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
  }
  return *guid;
}

// TRUE counts only when it stands alone and in capitals. Next to other terms, or as "true", it
// goes to RequireGuid like any other term. Several GUIDs mean that all of them must be installed.
vorel::ffs::Dependency DependencyOf(const std::vector<std::string>& terms) {
  if (terms.size() == 1 && terms.front() == kAlwaysTrue) {
    return vorel::ffs::DependsOnNothing{};
  }
  std::vector<pi::Guid> guids;
  for (const std::string& term : terms) {
    guids.push_back(RequireGuid(term, "dependency"));
  }
  return guids;
}

int Insert(int argc, char** argv) {
  CLI::App app("Adds firmware files to the compressed PEI volume of a flash image", "vorel-ffs insert");
  std::string flashPath, outPath;
  std::vector<std::string> filePaths;
  app.add_option("--flash", flashPath, "The flash image to add to")->required();
  app.add_option("--file", filePaths, "A firmware file to add (in this order)")->required();
  app.add_option("--out", outPath, "The flash image to write")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 prints the help or the error text itself and returns 0 for a help request, which is
    // kept. Its various error codes are all folded into 2.
    return app.exit(error) == 0 ? 0 : kExitBadCommandLine;
  }
  try {
    std::vector<vorel::ffs::InsertedFile> files;
    for (const std::string& path : filePaths) {
      // The path travels with the bytes as the file's label, and the order of the --file options
      // is kept.
      files.push_back({path, ReadFile(path)});
    }
    const vorel::ffs::PeiVolumeInsertion inserted = vorel::ffs::InsertIntoPeiVolume(ReadFile(flashPath), files);
    // Nothing is written until the insertion has succeeded, so a refused file leaves an existing
    // output as it was. The flash image has been read completely by now, so --out may name the
    // same file as --flash.
    WriteFile(outPath, inserted.flash);
    for (std::size_t index = 0; index < filePaths.size(); index++) {
      // Offsets are matched to paths by index, which relies on the result listing them in the
      // order the files were passed. std::hex stays in force on the stream, so std::dec has to
      // follow for the decimal counts printed later.
      std::cout << filePaths[index] << ": at offset 0x" << std::hex << inserted.fileOffsets[index] << std::dec
                << " of the PEI volume\n";
    }
    std::cout << "PEI volume free space: " << inserted.peiVolumeFreeBefore << " -> " << inserted.peiVolumeFreeAfter
              << " bytes; compressed volumes: " << inserted.compressedBefore << " -> " << inserted.compressedAfter
              << " bytes\n";
  } catch (const vorel::ffs::FirmwareWriteError& error) {
    std::cerr << "vorel-ffs insert: " << error.what() << "\n";
    return kExitWriteFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "insert") {
    // Dropping the first argument puts "insert" in the program name's place, which the parser
    // skips, so Insert sees only its own options.
    return Insert(argc - 1, argv + 1);
  }
  CLI::App app("Packs a PEIM image into a PI firmware file and a one-file firmware volume", "vorel-ffs");
  std::string imagePath, nameText, userInterface, version, ffsPath, fvPath;
  std::vector<std::string> depex;
  // CLI11 converts into the variable's own type, so a number above 65535 is a command-line error,
  // not a truncated value.
  std::uint16_t buildNumber = 0;
  SectionForm form = SectionForm::kTe;
  const std::map<std::string, SectionForm> forms{{"te", SectionForm::kTe}, {"pe32", SectionForm::kPe32}};
  app.add_option("--image", imagePath, "The module's PE32 image")->required();
  app.add_option("--name", nameText, "The file's name GUID")->required();
  app.add_option("--depex", depex, "PPI GUIDs the module needs, all of them, or TRUE for none")->required();
  app.add_option("--ui", userInterface, "The user-interface name")->required();
  app.add_option("--version", version, "The version text")->required();
  app.add_option("--build-number", buildNumber, "The version section's build number");
  // The transformer turns the text into the enum value, so "TE" and "te" both give kTe and any
  // other word fails to parse. Without the option, form keeps its initial kTe.
  app.add_option("--form", form, "The image section: te (the default) or pe32")
      ->transform(CLI::CheckedTransformer(forms, CLI::ignore_case));
  app.add_option("--ffs", ffsPath, "The firmware file to write")->required();
  app.add_option("--fv", fvPath, "The firmware volume to write, holding the file");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kExitBadCommandLine;
  }

  try {
    const Bytes image = ReadFile(imagePath);
    vorel::ffs::FirmwareFile file;
    file.name = RequireGuid(nameText, "file name");
    file.type = pi::kFileTypePeim;
    // An alignment of 1 is the first entry of the alignment table, so the file's attributes carry
    // alignment code 0 and the volume writer adds no pad file for it.
    file.dataAlignment = kImageDataAlignment;
    file.sections.push_back(vorel::ffs::DependencySection(DependencyOf(depex)));
    // The TE branch stores a converted image, the PE32 branch the input bytes unchanged. The parse
    // result there is dropped, as the call matters only for the exception it can throw.
    if (form == SectionForm::kTe) {
      file.sections.push_back({pi::kSectionTe, vorel::ffs::MakeTerseImage(image)});
    } else {
      vorel::emulator::PeImage::Parse(imagePath, image);  // refuse what a loader would refuse
      file.sections.push_back({pi::kSectionPe32, image});
    }
    file.sections.push_back(vorel::ffs::UserInterfaceSection(userInterface));
    file.sections.push_back(vorel::ffs::VersionSection(buildNumber, version));

    // All sections are built and checked before the first write, so a bad GUID, name, version or
    // image leaves no new output behind.
    const Bytes written = vorel::ffs::WriteFirmwareFile(file);
    WriteFile(ffsPath, written);
    // The volume is optional and wraps the same bytes just written to the --ffs path, using the
    // default 4 KiB blocks. It is written second, so if this step fails the firmware file is
    // already in place.
    if (!fvPath.empty()) {
      WriteFile(fvPath, vorel::ffs::WriteFirmwareVolume({written}));
    }
  } catch (const vorel::ffs::FirmwareWriteError& error) {
    std::cerr << "vorel-ffs: " << error.what() << "\n";
    return kExitWriteFailed;
  } catch (const vorel::emulator::ImageLoadError& error) {
    // This error comes in two parts, the field at fault and the detail, and the image path is put
    // in front so that the message names the input.
    std::cerr << "vorel-ffs: " << imagePath << ": " << error.Field() << ": " << error.Detail() << "\n";
    return kExitWriteFailed;
  }
  return 0;
}
