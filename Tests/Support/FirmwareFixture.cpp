/*
 * Boots the substitute Foundation and gives tests access to its services table, HOB list and
 * registered callbacks. The object keeps no state of its own: its methods work on the Foundation's
 * globals, so what they return reflects the latest boot.
 */
#include "Tests/Support/FirmwareFixture.h"

#include <gtest/gtest.h>

#include "Platform/Firmware/HobListService.h"
#include "Platform/Firmware/StatusCodeHandlerPpi.h"
#include "Tests/Support/ModuleImageData.h"

namespace vorel::test {

NativeFirmware::NativeFirmware() {
  // Cleared before the boot, which would otherwise run with faults an earlier test had set.
  gPeiFoundationConfiguration = {};
  EXPECT_EQ(Reboot(), EFI_SUCCESS) << "the substitute Foundation did not boot";
}

EFI_STATUS NativeFirmware::Reboot() {
  RestoreModuleImageData();
  return PeiFoundationStart();
}

PEI_FOUNDATION_CONFIGURATION& NativeFirmware::Configuration() { return gPeiFoundationConfiguration; }

const EFI_PEI_SERVICES** NativeFirmware::ServicesPointer() const { return PeiFoundationServicesPointer(); }

EFI_PEI_SERVICES& NativeFirmware::Services() { return *PeiFoundationServicesTable(); }

std::vector<const EFI_HOB_GENERIC_HEADER*> NativeFirmware::Hobs() const {
  std::vector<const EFI_HOB_GENERIC_HEADER*> hobs;
  const auto* cursor = static_cast<const std::uint8_t*>(HobListServiceStart());
  if (cursor == nullptr) {
    return hobs;
  }
  // Bounds the walk if no end marker turns up within the buffer.
  const std::uint8_t* const limit = cursor + PEI_FOUNDATION_HOB_BUFFER_SIZE;
  while (cursor < limit) {
    const auto* hob = reinterpret_cast<const EFI_HOB_GENERIC_HEADER*>(cursor);
    if (hob->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      break;
    }
    // A zero length would leave the cursor in place and the loop would never end.
    if (hob->HobLength == 0) {
      ADD_FAILURE() << "a HOB of length 0 in the Foundation's list";
      break;
    }
    hobs.push_back(hob);
    cursor += hob->HobLength;
  }
  return hobs;
}

const EFI_HOB_GENERIC_HEADER* NativeFirmware::EndOfHobList() const {
  const auto hobs = Hobs();
  // With no HOB before the end marker, the marker is the list's first entry; with no list at all,
  // this returns null.
  if (hobs.empty()) {
    return static_cast<const EFI_HOB_GENERIC_HEADER*>(HobListServiceStart());
  }
  const auto* last = reinterpret_cast<const std::uint8_t*>(hobs.back());
  // The marker follows the last HOB directly: one at offset 56 with length 24 puts it at offset
  // 80.
  return reinterpret_cast<const EFI_HOB_GENERIC_HEADER*>(last + hobs.back()->HobLength);
}

std::vector<STATUS_CODE_CALLBACK> NativeFirmware::Callbacks() const {
  // Copies the first Count slots, so later registrations do not change a vector already returned.
  return {gStatusCodeHandler.Callbacks, gStatusCodeHandler.Callbacks + gStatusCodeHandler.Count};
}

std::uint32_t NativeFirmware::RegisterCalls() const { return gStatusCodeHandler.RegisterCalls; }

EFI_STATUS NativeFirmware::InstallPpi(const EFI_PEI_PPI_DESCRIPTOR* descriptorList) {
  const EFI_PEI_SERVICES** services = ServicesPointer();
  return (*services)->InstallPpi(services, descriptorList);
}

EFI_STATUS NativeFirmware::ReportStatusCode(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, const void* data,
                                            std::uint32_t instance, const EFI_GUID* callerId) {
  const EFI_PEI_SERVICES** services = ServicesPointer();
  // The service takes the data last, after instance and caller, unlike this method's own parameter
  // order.
  return (*services)->ReportStatusCode(services, type, value, instance, callerId,
                                       static_cast<const EFI_STATUS_CODE_DATA*>(data));
}

}  // namespace vorel::test
