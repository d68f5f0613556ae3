/*
 * Sends status reports through the relay on the test firmware and checks who was called, in what
 * order and with which arguments. Callbacks go in through the Register member of the handler PPI,
 * while the listener is set directly. The receivers append to one shared list, so comparing that
 * list proves order and arguments together. The last two tests leave delivery aside and check what
 * registration accepts, refuses and stores.
 */
#include "Platform/Firmware/StatusCodeRelay.h"

#include <string>
#include <vector>

#include "Platform/Firmware/StatusCodeHandlerPpi.h"
#include "Tests/Support/FirmwareFixture.h"

namespace vorel::test {
namespace {

// One call of a callback, as it received its arguments.
struct Delivery {
  std::string receiver;
  EFI_STATUS_CODE_TYPE type;
  EFI_STATUS_CODE_VALUE value;
  // Compared by address, as is callerId: a match proves that the caller's own pointer arrived, not
  // a copy of what it points to.
  const void* data;
  std::uint32_t instance;
  const EFI_GUID* callerId;
  bool operator==(const Delivery&) const = default;
};

// Global because the callback signature has no context argument through which a receiver could
// reach the test object.
std::vector<Delivery> deliveries;

// Name and answer are template arguments, so each pair becomes a distinct function with the plain
// signature that Register takes. Receiver<kFirst, EFI_DEVICE_ERROR> records "first" and returns
// the error.
template <const char* kName, EFI_STATUS kAnswer>
EFI_STATUS EFIAPI Receiver(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, const VOID* data, UINT32 instance,
                           const EFI_GUID* callerId) {
  deliveries.push_back({kName, type, value, data, instance, callerId});
  return kAnswer;
}

// Named arrays, since a string literal cannot be a template argument while an array with static
// storage can.
constexpr char kListener[] = "listener";
constexpr char kFirst[] = "first";
constexpr char kSecond[] = "second";
constexpr char kNested[] = "nested";

// Reports once more from inside the relay, then lets the outer relay go on.
EFI_STATUS EFIAPI ReportingReceiver(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, const VOID* data,
                                    UINT32 instance, const EFI_GUID* callerId) {
  deliveries.push_back({kNested, type, value, data, instance, callerId});
  // Ends the recursion: the inner report carries 0x03050000, so when it comes back to this
  // callback it is recorded and nothing more.
  if (value == 0x801000B1) {
    const EFI_PEI_SERVICES** services = PeiFoundationServicesPointer();
    (*services)->ReportStatusCode(services, EFI_DEBUG_CODE, 0x03050000, 0, nullptr, nullptr);
  }
  return EFI_SUCCESS;
}

constexpr EFI_GUID kCaller = {0x411BD764, 0x4067, 0x1332, {0x7B, 0xF0, 0x9C, 0x88, 0x00, 0x22, 0x5A, 0x3D}};
const std::uint8_t kBlock[32] = {20, 0, 10, 0};

class StatusCodeRelayTest : public FirmwareTest {
 protected:
  // The fixture is constructed anew for each test, so no delivery is carried over from the test
  // before.
  StatusCodeRelayTest() { deliveries.clear(); }

  // Looks the PPI up on each call, so no pointer to it is kept across the Reboot in the last test.
  STATUS_CODE_HANDLER_REGISTER Register() {
    VOID* ppi = nullptr;
    EXPECT_EQ(firmware.Services().LocatePpi(firmware.ServicesPointer(), &gStatusCodeHandlerPpiGuid, 0, nullptr, &ppi),
              EFI_SUCCESS);
    return static_cast<STATUS_CODE_HANDLER_PPI*>(ppi)->Register;
  }
};

TEST_F(StatusCodeRelayTest, EveryReportGoesToTheListenerThenToEachCallbackTypeFirstValueSecondDataThird) {
  // Answers with an error on purpose: the second callback is still called and the report still
  // succeeds, so a callback's answer does not stop the relay.
  ASSERT_EQ(Register()(Receiver<kFirst, EFI_DEVICE_ERROR>), EFI_SUCCESS);
  ASSERT_EQ(Register()(Receiver<kSecond, EFI_SUCCESS>), EFI_SUCCESS);
  // Set after both callbacks were registered, yet expected first in the list.
  StatusCodeRelaySetListener(Receiver<kListener, EFI_SUCCESS>);

  EXPECT_EQ(firmware.ReportStatusCode(0x90000002, 0x801000B1, kBlock, 7, &kCaller), EFI_SUCCESS);
  EXPECT_EQ(firmware.ReportStatusCode(EFI_PROGRESS_CODE, 0x03050000, nullptr), EFI_SUCCESS);

  EXPECT_EQ(deliveries, (std::vector<Delivery>{
                            {kListener, 0x90000002, 0x801000B1, kBlock, 7, &kCaller},
                            {kFirst, 0x90000002, 0x801000B1, kBlock, 7, &kCaller},
                            {kSecond, 0x90000002, 0x801000B1, kBlock, 7, &kCaller},
                            {kListener, EFI_PROGRESS_CODE, 0x03050000, nullptr, 0, nullptr},
                            {kFirst, EFI_PROGRESS_CODE, 0x03050000, nullptr, 0, nullptr},
                            {kSecond, EFI_PROGRESS_CODE, 0x03050000, nullptr, 0, nullptr},
                        }));
  // Counts reports, not deliveries: two reports to three receivers made six deliveries.
  EXPECT_EQ(gStatusCodeRelay.Relayed, 2u);
}

TEST_F(StatusCodeRelayTest, AReportFromInsideACallbackIsRelayedInFullBeforeTheNextCallback) {
  ASSERT_EQ(Register()(ReportingReceiver), EFI_SUCCESS);
  ASSERT_EQ(Register()(Receiver<kSecond, EFI_SUCCESS>), EFI_SUCCESS);

  firmware.ReportStatusCode(EFI_ERROR_CODE, 0x801000B1, kBlock);

  // The outer arguments must survive the inner report: the last row still has 0x801000B1 and
  // kBlock although another report ran in between.
  EXPECT_EQ(deliveries, (std::vector<Delivery>{
                            {kNested, EFI_ERROR_CODE, 0x801000B1, kBlock, 0, nullptr},
                            {kNested, EFI_DEBUG_CODE, 0x03050000, nullptr, 0, nullptr},
                            {kSecond, EFI_DEBUG_CODE, 0x03050000, nullptr, 0, nullptr},
                            {kSecond, EFI_ERROR_CODE, 0x801000B1, kBlock, 0, nullptr},
                        }));
}

TEST_F(StatusCodeRelayTest, WithoutAStatusCodeServiceTheRelayAnswersNotAvailableYetAndCallsNobody) {
  ASSERT_EQ(Register()(Receiver<kFirst, EFI_SUCCESS>), EFI_SUCCESS);
  StatusCodeRelaySetListener(Receiver<kListener, EFI_SUCCESS>);
  // Switched off after a callback and a listener are in place, so the empty list means they were
  // passed over, not that nobody was there.
  firmware.Configuration().StatusCodeServiceAbsent = 1;

  EXPECT_EQ(firmware.ReportStatusCode(EFI_ERROR_CODE, 0x801000B1, kBlock), EFI_NOT_AVAILABLE_YET);
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(gStatusCodeRelay.Relayed, 0u);
}

TEST_F(StatusCodeRelayTest, RegisterKeepsCallbacksInOrderUntilItsTableIsFull) {
  std::vector<STATUS_CODE_CALLBACK> expected;
  for (std::uint32_t i = 0; i < STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS; i++) {
    // Two functions in turn make a swap of neighbours visible, and show that the same callback may
    // be registered repeatedly.
    const STATUS_CODE_CALLBACK callback = (i % 2 == 0) ? Receiver<kFirst, EFI_SUCCESS> : Receiver<kSecond, EFI_SUCCESS>;
    ASSERT_EQ(Register()(callback), EFI_SUCCESS);
    expected.push_back(callback);
  }
  EXPECT_EQ(Register()(Receiver<kListener, EFI_SUCCESS>), EFI_OUT_OF_RESOURCES);
  // The table is already full here, yet null gets its own answer, so the argument check does not
  // depend on free room.
  EXPECT_EQ(Register()(nullptr), EFI_INVALID_PARAMETER);

  EXPECT_EQ(firmware.Callbacks(), expected);
  // The two refused calls are counted as well.
  EXPECT_EQ(firmware.RegisterCalls(), STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS + 2);
}

TEST_F(StatusCodeRelayTest, TheConfiguredAnswerRefusesWithAnErrorAndRegistersWithAWarning) {
  const struct {
    const char* name;
    EFI_STATUS answer;
    bool registered;
  } cases[] = {
      {"success", EFI_SUCCESS, true},
      {"a warning", 0x00000004, true},
      {"an error", EFI_DEVICE_ERROR, false},
      {"not available yet", EFI_NOT_AVAILABLE_YET, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the case with an empty table and a call count of zero, which the two counts below
    // rely on.
    ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
    firmware.Configuration().RegisterStatus = c.answer;
    EXPECT_EQ(Register()(Receiver<kFirst, EFI_SUCCESS>), c.answer);
    EXPECT_EQ(firmware.Callbacks().size(), c.registered ? 1u : 0u);
    EXPECT_EQ(firmware.RegisterCalls(), 1u);
  }
}

}  // namespace
}  // namespace vorel::test
