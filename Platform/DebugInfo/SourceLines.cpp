/*
 * Builds a sorted table from code addresses to source files and lines out of an image's DWARF
 * data, and answers lookups in it. Parse opens a libdwarf session on sections already in memory,
 * steps through the units, and turns the rows of their line tables into half-open address ranges.
 * Paths are stored once in a shared list that the ranges refer to by index. The ranges are sorted
 * after the last unit, and At relies on that order for its binary search. A libdwarf failure on
 * the way is thrown as an EmulatorError, with handles releasing what was acquired.
 */
#include "Platform/DebugInfo/SourceLines.h"

#include <dwarf.h>
#include <libdwarf.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "Platform/Emulator/EmulatorError.h"

namespace vorel::emulator {

namespace {

constexpr Dwarf_Unsigned kOldestVersion = 2;
constexpr Dwarf_Unsigned kNewestVersion = 4;
constexpr Dwarf_Small kIa32Size = 4;  // length fields of 32-bit DWARF, addresses of IA32
constexpr Dwarf_Unsigned kCompilationFolder = 0;

std::string Hex(Dwarf_Unsigned value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// An absolute name replaces the directory, and an empty or "." directory adds nothing: "src" and
// "a.c" give "src/a.c", while "." and "a.c" give "a.c".
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == "." || name.starts_with('/')) {
    return name;
  }
  return directory + "/" + name;
}

// Repeated prefixes go too, so "././a.c" and "a.c" become one path and share one index in
// FileIndex.
std::string WithoutDotPrefix(std::string path) {
  while (path.starts_with("./")) {
    path.erase(0, 2);
  }
  return path;
}

// Hands libdwarf the sections straight from memory, so a debug image read from
// bytes needs no file.
class SectionAccess {
 public:
  // The sections are borrowed, so the caller's array and the bytes behind it must outlive this
  // object.
  explicit SectionAccess(std::span<const NamedSection> sections) : sections_(sections) {}
  SectionAccess(const SectionAccess&) = delete;
  SectionAccess& operator=(const SectionAccess&) = delete;

  Dwarf_Obj_Access_Interface* Interface() { return &interface_; }

 private:
  // `object` is the `this` pointer stored in interface_, which libdwarf passes back to the
  // callbacks.
  static const SectionAccess& Of(void* object) { return *static_cast<const SectionAccess*>(object); }

  // The size given is that of the raw bytes, not virtualSize, because those bytes are what
  // LoadSection hands over; a larger size would let libdwarf read past the span. The name is
  // borrowed from the section as well.
  static int SectionInfo(void* object, Dwarf_Half index, Dwarf_Obj_Access_Section* info, int*) {
    *info = {};
    if (index >= Of(object).sections_.size()) {
      return DW_DLV_NO_ENTRY;
    }
    const NamedSection& section = Of(object).sections_[index];
    info->addr = section.virtualAddress;
    info->size = section.bytes.size();
    info->name = section.name.c_str();
    return DW_DLV_OK;
  }
  static Dwarf_Endianness ByteOrder(void*) { return DW_OBJECT_LSB; }
  static Dwarf_Small Ia32Size(void*) { return kIa32Size; }
  static Dwarf_Unsigned SectionCount(void* object) { return Of(object).sections_.size(); }
  static int LoadSection(void* object, Dwarf_Half index, Dwarf_Small** data, int*) {
    if (index >= Of(object).sections_.size()) {
      return DW_DLV_NO_ENTRY;
    }
    // libdwarf only reads what it loads: nothing is relocated.
    *data = const_cast<Dwarf_Small*>(Of(object).sections_[index].bytes.data());
    return DW_DLV_OK;
  }

  // The order is that of libdwarf's structure. Ia32Size stands twice, for the length size and for
  // the pointer size, and the null at the end means that there is no relocation callback.
  static constexpr Dwarf_Obj_Access_Methods kMethods{SectionInfo, ByteOrder, Ia32Size, Ia32Size,
                                                     SectionCount, LoadSection, nullptr};

  std::span<const NamedSection> sections_;
  // Holds a pointer to its own object, which is why SectionAccess can be neither copied nor
  // assigned.
  Dwarf_Obj_Access_Interface interface_{this, &kMethods};
};

// One libdwarf session over the sections of `source`; every failure becomes an
// EmulatorError naming `source`, what was being read and libdwarf's reason.
class DwarfReader {
 public:
  // libdwarf keeps the pointer to access_'s interface for the whole session, so access_ is a
  // member and is built before the session opens. source_ is set by then as well, so a failure
  // here can already be named.
  DwarfReader(std::span<const NamedSection> sections, std::string source)
      : access_(sections), source_(std::move(source)) {
    Dwarf_Error error = nullptr;
    const int result = dwarf_object_init_b(access_.Interface(), nullptr, nullptr, DW_GROUPNUMBER_ANY, &debug_, &error);
    if (result == DW_DLV_NO_ENTRY) {
      debug_ = nullptr;  // no DWARF at all
    } else {
      Check(result, error, "the DWARF sections");
    }
  }
  // Runs before the members are destroyed, so access_ still exists while libdwarf closes the
  // session. With no DWARF there is no session to finish.
  ~DwarfReader() {
    if (debug_ != nullptr) {
      Dwarf_Error error = nullptr;
      dwarf_object_finish(debug_, &error);
    }
  }
  DwarfReader(const DwarfReader&) = delete;
  DwarfReader& operator=(const DwarfReader&) = delete;

  Dwarf_Debug Debug() const { return debug_; }

  // DW_DLV_OK or DW_DLV_NO_ENTRY; an error is thrown.
  int Check(int result, const Dwarf_Error& error, const std::string& what) const {
    if (result == DW_DLV_ERROR) {
      // The message belongs to the error object, so it is copied into a string before that object
      // is freed.
      std::string reason = error != nullptr ? dwarf_errmsg(error) : "no reason given";
      dwarf_dealloc(debug_, error, DW_DLA_ERROR);
      Fail(what, reason);
    }
    return result;
  }
  [[noreturn]] void Fail(const std::string& what, const std::string& reason) const {
    throw EmulatorError(source_ + ": " + what + ": " + reason);
  }

 private:
  SectionAccess access_;
  std::string source_;
  Dwarf_Debug debug_ = nullptr;
};

// Freeing a DIE needs the session it came from, so the handle carries it and must be gone before
// the DwarfReader is.
struct DieRelease {
  Dwarf_Debug debug;
  void operator()(Dwarf_Die die) const { dwarf_dealloc(debug, die, DW_DLA_DIE); }
};
using DieHandle = std::unique_ptr<std::remove_pointer_t<Dwarf_Die>, DieRelease>;

// Releases the context together with the rows obtained from it, so AddUnit does not free its rows
// itself.
struct LineContextRelease {
  void operator()(Dwarf_Line_Context context) const { dwarf_srclines_dealloc_b(context); }
};
using LineContextHandle = std::unique_ptr<std::remove_pointer_t<Dwarf_Line_Context>, LineContextRelease>;

// Names a unit's line table in messages by where it starts in .debug_line.
std::string LineTableOf(const DwarfReader& reader, Dwarf_Die unit, const std::string& unitWhere) {
  Dwarf_Error error = nullptr;
  Dwarf_Attribute attribute = nullptr;
  // A unit without a line table attribute is still named in messages, by its place in .debug_info.
  if (reader.Check(dwarf_attr(unit, DW_AT_stmt_list, &attribute, &error), error, unitWhere) != DW_DLV_OK) {
    return unitWhere;
  }
  Dwarf_Off offset = 0;
  // The result is kept and checked after the attribute is freed, because Check may throw and would
  // otherwise leave it allocated.
  const int result = dwarf_global_formref(attribute, &offset, &error);
  dwarf_dealloc(reader.Debug(), attribute, DW_DLA_ATTR);
  reader.Check(result, error, unitWhere);
  return "line table at " + Hex(offset);
}

// The files of one line table by their numbers in its rows, named as the
// build recorded them (directory 0 is the compilation folder).
struct UnitFiles {
  // The number that rows use for paths[0]. When it is 1, a row naming file 1 refers to slot 0.
  Dwarf_Signed first = 0;
  std::vector<std::string> paths;
};

UnitFiles ReadFiles(const DwarfReader& reader, Dwarf_Line_Context context, const std::string& where) {
  Dwarf_Error error = nullptr;
  UnitFiles files;
  Dwarf_Signed count = 0;
  Dwarf_Signed end = 0;
  reader.Check(dwarf_srclines_files_indexes(context, &files.first, &count, &end, &error), error, where);
  // `end` is one past the last file number. Paths are appended in number order, so a path's slot
  // is its number less `first`.
  for (Dwarf_Signed index = files.first; index < end; ++index) {
    const char* name = nullptr;
    Dwarf_Unsigned directory = 0;
    reader.Check(dwarf_srclines_files_data_b(context, index, &name, &directory, nullptr, nullptr, nullptr, &error),
                 error, where);
    // libdwarf has checked the directory index against the table's list.
    const char* folder = ".";
    // The compilation folder has no entry in the table's directory list, so it is not looked up;
    // the "." set above makes JoinPath leave the name alone.
    if (directory != kCompilationFolder) {
      reader.Check(dwarf_srclines_include_dir_data(context, static_cast<Dwarf_Signed>(directory), &folder, &error),
                   error, where);
    }
    files.paths.push_back(WithoutDotPrefix(JoinPath(folder, name)));
  }
  return files;
}

// Appends the ranges of one unit's rows; `fileIndex` numbers a path in the
// whole table when a row first names it.
template <typename FileIndexOf>
void AddUnit(const DwarfReader& reader, Dwarf_Line_Context context, const std::string& where,
             std::vector<LineRange>& ranges, FileIndexOf fileIndex) {
  Dwarf_Error error = nullptr;
  const UnitFiles files = ReadFiles(reader, context, where);
  Dwarf_Line* rows = nullptr;
  Dwarf_Signed rowCount = 0;
  reader.Check(dwarf_srclines_from_linecontext(context, &rows, &rowCount, &error), error, where);

  // Each row starts a range that the next row of the same sequence ends.
  std::optional<LineRange> open;
  for (Dwarf_Signed index = 0; index < rowCount; ++index) {
    Dwarf_Addr address = 0;
    Dwarf_Unsigned line = 0;
    Dwarf_Unsigned file = 0;
    Dwarf_Bool endOfSequence = false;
    reader.Check(dwarf_lineaddr(rows[index], &address, &error), error, where);
    reader.Check(dwarf_lineno(rows[index], &line, &error), error, where);
    reader.Check(dwarf_line_srcfileno(rows[index], &file, &error), error, where);
    reader.Check(dwarf_lineendsequence(rows[index], &endOfSequence, &error), error, where);
    if (open && address >= open->begin) {
      open->end = static_cast<std::uint32_t>(address);
      if (open->line != 0) {
        ranges.push_back(*open);
      }
    }
    open.reset();
    // The end row supplies just the closing address. Opening a range here would cover the gap up
    // to the next sequence.
    if (endOfSequence) {
      continue;
    }
    // The subtraction is unsigned and wraps when the file number is below `first`, so the test
    // below compares the number itself too. With `first` 1 and two paths, files 1 and 2 pass while
    // 0 and 3 fail.
    const Dwarf_Unsigned fileSlot = file - static_cast<Dwarf_Unsigned>(files.first);
    if (file < static_cast<Dwarf_Unsigned>(files.first) || fileSlot >= files.paths.size()) {
      reader.Fail(where, "row names file " + std::to_string(file) + " of " + std::to_string(files.paths.size()));
    }
    // The end stays 0 until the next row supplies it; a range still open after the last row is not
    // stored.
    open = LineRange{static_cast<std::uint32_t>(address), 0, fileIndex(files.paths[fileSlot]),
                     static_cast<std::uint32_t>(line)};
  }
}

}  // namespace

// Returns the existing index of a path or appends it. Entries are not moved or removed, so indexes
// already stored in ranges stay valid across units.
std::uint32_t SourceLines::FileIndex(const std::string& path) {
  const auto found = std::find(files_.begin(), files_.end(), path);
  if (found != files_.end()) {
    return static_cast<std::uint32_t>(found - files_.begin());
  }
  files_.push_back(path);
  return static_cast<std::uint32_t>(files_.size() - 1);
}

SourceLines SourceLines::Parse(std::span<const NamedSection> sections, const std::string& source) {
  SourceLines table;
  const DwarfReader reader(sections, source);
  // An image without DWARF gives an empty table rather than an error, and At then finds nothing.
  if (reader.Debug() == nullptr) {
    return table;
  }
  Dwarf_Error error = nullptr;
  for (Dwarf_Unsigned unitOffset = 0;;) {
    const std::string unitWhere = "the unit at .debug_info " + Hex(unitOffset);
    Dwarf_Unsigned next = 0;  // libdwarf fills only the outputs asked for
    // libdwarf itself remembers which unit comes next, and this call moves it on. The offset kept
    // here serves the messages alone, so a skipped call would repeat a unit rather than pass over
    // it.
    if (reader.Check(dwarf_next_cu_header_d(reader.Debug(), true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, &next, nullptr, &error),
                     error, unitWhere) == DW_DLV_NO_ENTRY) {
      break;
    }
    // Advanced before the `continue` below, so that the next round's messages name the right unit.
    unitOffset = next;
    Dwarf_Die unitDie = nullptr;
    // Passing no DIE asks for the first one of the unit just entered, which is the unit's own.
    if (reader.Check(dwarf_siblingof_b(reader.Debug(), nullptr, true, &unitDie, &error), error, unitWhere) ==
        DW_DLV_NO_ENTRY) {
      continue;
    }
    const DieHandle unit(unitDie, DieRelease{reader.Debug()});
    const std::string where = LineTableOf(reader, unit.get(), unitWhere);
    Dwarf_Unsigned lineVersion = 0;
    Dwarf_Small tableCount = 0;
    Dwarf_Line_Context context = nullptr;
    if (reader.Check(dwarf_srclines_b(unit.get(), &lineVersion, &tableCount, &context, &error), error, where) ==
        DW_DLV_OK) {
      // Takes ownership before the version check, so the context is released if that check or
      // AddUnit throws. A unit that has no line table does not get here and adds no ranges.
      const LineContextHandle lines(context);
      // Later versions name files and folders differently: not read.
      if (lineVersion < kOldestVersion || lineVersion > kNewestVersion) {
        reader.Fail(where, "version " + std::to_string(lineVersion) + " is not read (only 2 to 4)");
      }
      AddUnit(reader, context, where, table.ranges_,
              [&table](const std::string& path) { return table.FileIndex(path); });
    }
  }
  // Units need not come in address order, but At needs the ranges sorted. Stability matters for
  // equal starts: an empty range [0x1000, 0x1000) stays ahead of the [0x1000, 0x1004) that
  // followed it, and At picks the later of the two.
  std::stable_sort(table.ranges_.begin(), table.ranges_.end(),
                   [](const LineRange& left, const LineRange& right) { return left.begin < right.begin; });
  return table;
}

SourceLines SourceLines::FromImage(const DebugImage& image) { return Parse(image.Sections(), image.Name()); }

// Works on a copy and leaves this table as it was. The arithmetic is modulo 2^32, so moving down
// works as well: 0x10001000 with link base 0x10000000 and base 0x00400000 becomes 0x00401000. Both
// bases must keep the ranges from wrapping past the top, since they are not sorted again.
SourceLines SourceLines::RebasedTo(std::uint32_t linkBase, std::uint32_t base) const {
  SourceLines moved = *this;
  for (LineRange& range : moved.ranges_) {
    range.begin = range.begin - linkBase + base;
    range.end = range.end - linkBase + base;
  }
  return moved;
}

std::optional<SourceLine> SourceLines::At(std::uint32_t address) const {
  // Finds the first range that starts after the address, so the one before it is the last that
  // starts at or below it. With [0x1000, 0x1004) and [0x1010, 0x1020), address 0x1008 selects the
  // first range, lies past its end and gives nullopt. No earlier range is tried.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                [](std::uint32_t value, const LineRange& range) { return value < range.begin; });
  if (after == ranges_.begin()) {
    return std::nullopt;
  }
  const LineRange& range = *std::prev(after);
  if (address >= range.end) {
    return std::nullopt;
  }
  return SourceLine{files_[range.fileIndex], range.line};
}

}  // namespace vorel::emulator
