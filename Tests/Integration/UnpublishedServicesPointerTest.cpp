#include <algorithm>

#include "Hardware/CmosExtendedBank.h"
#include "Library/ServicesTableLocator.h"
#include "Ppi/EventLog.h"
#include "Tests/Integration/ListenerFixture.h"

namespace vorel::test {
namespace {

using machine::Out8;
using UnpublishedServicesPointerTest = ListenerTest;

// A Foundation that has not published the services pointer: the word below the
// IDT base holds 0.
void UnpublishServicesPointer() {
  IA32_DESCRIPTOR idtr{};
  CpuReadIdtr(&idtr);
  *reinterpret_cast<UINT32*>(static_cast<std::uintptr_t>(idtr.Base - sizeof(UINT32))) = 0;
}

TEST_F(UnpublishedServicesPointerTest, AServiceCallAssertsOnceAndReturnsInsteadOfReEnteringItsReport) {
  UnpublishServicesPointer();
  machine.bus.ClearAccesses();

  VOID* ppi = nullptr;
  const EFI_STATUS status = LocatePpi(&gEventLogPpiGuid, 0, nullptr, &ppi);

  EXPECT_TRUE(EFI_ERROR(status));
  EXPECT_EQ(ppi, nullptr);
  // One failed assertion, one read of the action byte; its record had no relay to
  // reach, so the listener received nothing.
  const auto operations = machine.bus.Operations();
  const auto actionReads =
      std::count(operations.begin(), operations.end(), Out8(CMOS_EXTENDED_BANK_INDEX_PORT, CMOS_ASSERT_ACTION_REGISTER));
  EXPECT_EQ(actionReads, 1);
  EXPECT_TRUE(LoggedRecords().empty());
}

}  // namespace
}  // namespace vorel::test
