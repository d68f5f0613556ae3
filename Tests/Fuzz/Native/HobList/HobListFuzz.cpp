// Fuzz target of the HOB walks: any HOB bytes, types and lengths (zero-length
// HOBs included) as the list GetHobList hands over, which may also fail or hand
// over no list. Every walk the module makes (by type, by GUID from a HOB, by GUID
// from the list start, the counter frequency's lookup) must find what a walk by
// the list rules finds, end within its bound, and read nothing outside the list
// and the end marker after it; the frequency comes from the first frequency HOB.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Guid/ModuleGuids.h"
#include "Library/HobAccess.h"
#include "Library/TscDelayLib.h"
#include "Pi/Hob.h"
#include "Platform/Firmware/PeiFoundation.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"
#include "Tests/Fuzz/Native/Support/HeldBytes.h"

namespace {

using vorel::fuzz::FuzzInput;
using vorel::fuzz::Require;

// After the input's bytes: end markers at every offset, as far as any HOB length
// can reach from within the input, so every walk ends inside the buffer.
constexpr std::size_t kEndMarkerTail = 0x10000 + sizeof(EFI_HOB_GUID_TYPE) + sizeof(UINT64);
constexpr std::uint8_t kEndMarkerByte = 0xFF;

enum class ListGiven : std::uint8_t { kList, kServiceFails, kNoList };

const std::uint8_t* hobList = nullptr;
ListGiven listGiven = ListGiven::kList;

EFI_STATUS EFIAPI FuzzGetHobList(CONST EFI_PEI_SERVICES**, VOID** list) {
  if (listGiven == ListGiven::kServiceFails) {
    return EFI_NOT_AVAILABLE_YET;
  }
  *list = listGiven == ListGiven::kNoList ? nullptr : const_cast<std::uint8_t*>(hobList);
  return EFI_SUCCESS;
}

EFI_HOB_GENERIC_HEADER HeaderAt(const std::uint8_t* hob) {
  EFI_HOB_GENERIC_HEADER header;
  std::memcpy(&header, hob, sizeof(header));
  return header;
}

// The walk by the list rules: the end marker ends it, a HOB of the type is found,
// and a HOB of length 0 (which the Foundation never hands over) ends it too.
const std::uint8_t* WalkToType(const std::uint8_t* hob, std::uint16_t type) {
  for (;;) {
    const EFI_HOB_GENERIC_HEADER header = HeaderAt(hob);
    if (header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      return nullptr;
    }
    if (header.HobType == type) {
      return hob;
    }
    if (header.HobLength == 0) {
      return nullptr;
    }
    hob += header.HobLength;
  }
}

const std::uint8_t* WalkToGuid(const std::uint8_t* hob, const EFI_GUID& name) {
  for (hob = WalkToType(hob, EFI_HOB_TYPE_GUID_EXTENSION); hob != nullptr;
       hob = WalkToType(hob + HeaderAt(hob).HobLength, EFI_HOB_TYPE_GUID_EXTENSION)) {
    if (std::memcmp(hob + offsetof(EFI_HOB_GUID_TYPE, Name), &name, sizeof(name)) == 0) {
      return hob;
    }
    if (HeaderAt(hob).HobLength == 0) {
      return nullptr;
    }
  }
  return nullptr;
}

const std::uint8_t* Found(const void* hob) { return static_cast<const std::uint8_t*>(hob); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  listGiven = static_cast<ListGiven>(input.Take<std::uint8_t>() % 3);
  const std::uint16_t type = input.Take<std::uint16_t>();
  const EFI_GUID name = input.Take<EFI_GUID>();
  static vorel::fuzz::HeldBytes held;
  const std::vector<std::uint8_t> bytes = input.TakeRest();
  const std::uint8_t* const list = held.Hold(bytes, bytes.size() + kEndMarkerTail, kEndMarkerByte);
  hobList = list;

  vorel::fuzz::FuzzPlatform platform;
  PeiFoundationServicesTable()->GetHobList = FuzzGetHobList;
  const bool listThere = listGiven == ListGiven::kList;

  const void* byType = nullptr;
  platform.Call("FindNextHobOfType", vorel::fuzz::kCallBound, [&] {
    byType = FindNextHobOfType(type, list);
    return 0u;
  });
  Require(Found(byType) == WalkToType(list, type), "the walk by type finds the first HOB of the type");

  const void* byName = nullptr;
  platform.Call("FindNextGuidHob", vorel::fuzz::kCallBound, [&] {
    byName = FindNextGuidHob(&name, list);
    return 0u;
  });
  Require(Found(byName) == WalkToGuid(list, name), "the walk by GUID finds the first HOB of the name");

  const std::uint8_t* frequencyHob = listThere ? WalkToGuid(list, gTscFrequencyHobGuid) : nullptr;
  const void* fromStart = nullptr;
  platform.Call("FindGuidHob", vorel::fuzz::kCallBound, [&] {
    fromStart = FindGuidHob(&gTscFrequencyHobGuid);
    return 0u;
  });
  Require(Found(fromStart) == frequencyHob, "the list's walk by GUID finds the first HOB of the name");

  UINT64 frequency = 0;
  platform.Call("TscFrequency", vorel::fuzz::kCallBound, [&] {
    frequency = TscFrequency();
    return 0u;
  });
  if (frequencyHob != nullptr) {
    UINT64 kept;
    std::memcpy(&kept, frequencyHob + sizeof(EFI_HOB_GUID_TYPE), sizeof(kept));
    Require(frequency == kept, "the frequency is the first frequency HOB's");
  }
  return 0;
}
