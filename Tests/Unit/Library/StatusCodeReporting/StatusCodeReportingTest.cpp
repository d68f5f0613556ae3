/*
 * Checks how status code reports travel from ReportStatusCodeWithData and DispatchStatusCode to
 * the PEI services, and when they go to the fallback hooks instead. The fixture starts the
 * Foundation and puts a recorder in the services table, which copies what it receives into
 * file-level lists and answers with a status the test chose. The hooks are intercepted at link
 * time by the wrappers at the end of the file, which record the call and then run the real hook.
 * Because these records are shared globals, they are cleared for each test and again inside the
 * loops that run several cases.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Guid/ModuleGuids.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/ProcessorInstructions.h"
#include "Library/StatusCodeReporting.h"
#include "Platform/Firmware/PeiFoundation.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the services' ReportStatusCode member received.
struct ServiceCall {
  const EFI_PEI_SERVICES** services = nullptr;
  EFI_STATUS_CODE_TYPE type = 0;
  EFI_STATUS_CODE_VALUE value = 0;
  UINT32 instance = 0;
  // Held by value, so it can still be compared after the reporting call has returned and its own
  // storage is gone.
  EFI_GUID callerId{};
  Bytes envelope;  // header and data, HeaderSize + Size bytes
};

// The recorder is reached through a bare function pointer with no context argument, so it can hand
// its findings to the tests only through globals like this one.
std::vector<ServiceCall> serviceCalls;
EFI_STATUS serviceAnswer = EFI_SUCCESS;

// The fallback hooks as the wrapped link routes them here.
std::vector<std::string> hookCalls;
// EFI_SUCCESS lets the real init hook's own status through; another value replaces that status,
// though the real hook has run by then.
EFI_STATUS initAnswer = EFI_SUCCESS;

// What the report hook was handed, last time.
struct HookReport {
  EFI_STATUS_CODE_TYPE type = 0;
  EFI_STATUS_CODE_VALUE value = 0;
  UINT32 instance = 0;
  // Kept as an address, not as a copy, so that a comparison proves the very same pointer was
  // passed on.
  const EFI_GUID* callerId = nullptr;
  const EFI_STATUS_CODE_DATA* data = nullptr;
  // Compares member by member, which for the two pointers means identity and not equal contents.
  bool operator==(const HookReport&) const = default;
};
HookReport hookReport;

// Stands in for the table's ReportStatusCode member, so signature and calling convention must
// match it. The caller id is dereferenced without a check and must not be null; the data pointer
// may be null and then leaves the recorded envelope empty.
EFI_STATUS EFIAPI RecordingReportStatusCode(const EFI_PEI_SERVICES** services, EFI_STATUS_CODE_TYPE type,
                                            EFI_STATUS_CODE_VALUE value, UINT32 instance, const EFI_GUID* callerId,
                                            const EFI_STATUS_CODE_DATA* data) {
  ServiceCall call{services, type, value, instance, *callerId, {}};
  if (data != nullptr) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    // The bytes are copied during the call because the envelope may lie in the reporter's stack
    // frame. HeaderSize + Size covers both parts: 20 + 100 = 120 bytes for a report with 100 bytes
    // of data.
    call.envelope.assign(bytes, bytes + data->HeaderSize + data->Size);
  }
  serviceCalls.push_back(call);
  return serviceAnswer;
}

// Gives the GUID in memory order. On this little-endian platform the integer fields appear low
// byte first, so kCallerGuid begins 04 03 02 01.
Bytes GuidBytes(const EFI_GUID& guid) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&guid);
  return Bytes(bytes, bytes + sizeof guid);
}

// The envelope a report with `data` and data type `guid` must hand over.
Bytes Envelope(const EFI_GUID& guid, const Bytes& data) {
  // Two little-endian 16-bit fields: HeaderSize 20, which is these 4 bytes plus the 16 of the
  // GUID, then Size. A size of 492 (0x01EC) becomes EC 01.
  Bytes envelope{20, 0, static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)};
  const Bytes type = GuidBytes(guid);
  envelope.insert(envelope.end(), type.begin(), type.end());
  envelope.insert(envelope.end(), data.begin(), data.end());
  return envelope;
}

// Fills the buffer with a sequence that starts at 1 and steps by 7 modulo 256. Neighbouring bytes
// differ, so shifted, truncated or zeroed data does not compare equal.
Bytes Counting(std::size_t size) {
  Bytes data(size);
  for (std::size_t index = 0; index < size; index++) {
    data[index] = static_cast<std::uint8_t>(index * 7 + 1);
  }
  return data;
}

bool SameGuid(const EFI_GUID& first, const EFI_GUID& second) { return std::memcmp(&first, &second, sizeof first) == 0; }

// Leaves a recognisable pattern in the stack below the caller, where the next
// call's frame will lie.
__attribute__((noinline)) void PaintStack() {
  // volatile keeps the compiler from dropping stores to an array nobody reads, and noinline on the
  // function gives the array a frame of its own that is released on return.
  volatile std::uint8_t area[4096];
  for (auto& byte : area) {
    byte = 0xCC;
  }
}

// All sixteen bytes differ, here and in kDataGuid, so a swapped field or a mix-up of the two ids
// shows in the comparison.
constexpr EFI_GUID kCallerGuid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
constexpr EFI_GUID kDataGuid = {0xA1A2A3A4, 0xB1B2, 0xC1C2, {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8}};
// The text of the asserted condition with NULL already expanded by the preprocessor. It is
// compared as a string, so spacing and parentheses must match exactly.
constexpr const char* kNullDataAssertion = "!((ExtendedData == ((void *) 0)) && (ExtendedDataSize != 0))";
constexpr const char* kEmptyDataAssertion = "!((ExtendedData != ((void *) 0)) && (ExtendedDataSize == 0))";

class StatusCodeReportingTest : public MachineTest {
 protected:
  // The recorder is installed after the start because starting the Foundation sets up the services
  // table anew; the other order would lose it. The globals are reset here since they outlive each
  // fixture object.
  StatusCodeReportingTest() {
    serviceCalls.clear();
    hookCalls.clear();
    serviceAnswer = EFI_SUCCESS;
    initAnswer = EFI_SUCCESS;
    hookReport = {};
    PeiFoundationStart();
    PeiFoundationServicesTable()->ReportStatusCode = RecordingReportStatusCode;
  }
};

// A null caller id must be replaced by the module's own GUID, while the data GUID that was passed
// in goes into the envelope unchanged.
TEST_F(StatusCodeReportingTest, ADebugReportCarriesItsDataAndGuidAndTheModuleAsCaller) {
  const Bytes data = Counting(100);
  const EFI_STATUS status =
      ReportStatusCodeWithData(EFI_DEBUG_CODE, 0x03050000, 0, nullptr, &kDataGuid, data.data(), 100);

  EXPECT_EQ(status, EFI_SUCCESS);
  ASSERT_EQ(serviceCalls.size(), 1u);
  EXPECT_EQ(serviceCalls[0].services, PeiFoundationServicesPointer());
  EXPECT_EQ(serviceCalls[0].type, EFI_DEBUG_CODE);
  EXPECT_EQ(serviceCalls[0].value, 0x03050000u);
  EXPECT_EQ(serviceCalls[0].instance, 0u);
  EXPECT_TRUE(SameGuid(serviceCalls[0].callerId, gVorelEventWorkerPeiModuleGuid));
  EXPECT_EQ(serviceCalls[0].envelope, Envelope(kDataGuid, data));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// The mirror case: the caller id is given and must arrive as it is, while the null data GUID is
// replaced by the default one.
TEST_F(StatusCodeReportingTest, WithoutADataGuidTheEnvelopeNamesStatusCodeSpecificData) {
  const Bytes data = Counting(6);
  ReportStatusCodeWithData(0x90000002, 0x03050007, 3, &kCallerGuid, nullptr, data.data(), 6);

  ASSERT_EQ(serviceCalls.size(), 1u);
  EXPECT_EQ(serviceCalls[0].type, 0x90000002u);
  EXPECT_EQ(serviceCalls[0].instance, 3u);
  EXPECT_TRUE(SameGuid(serviceCalls[0].callerId, kCallerGuid));
  EXPECT_EQ(serviceCalls[0].envelope, Envelope(gEfiStatusCodeSpecificDataGuid, data));
  // The envelope check above uses the same constant on both sides and would pass with a wrong
  // value, so the bytes of both GUID constants are pinned here.
  EXPECT_EQ(GuidBytes(gEfiStatusCodeSpecificDataGuid),
            (Bytes{0xBD, 0x84, 0x59, 0x33, 0x05, 0xE8, 0x9A, 0x40, 0xB8, 0xF8, 0xD2, 0x7E, 0xCE, 0x5F, 0xF7, 0xA6}));
  EXPECT_EQ(GuidBytes(gVorelEventWorkerPeiModuleGuid),
            (Bytes{0x64, 0xD7, 0x1B, 0x41, 0x67, 0x40, 0x32, 0x13, 0x7B, 0xF0, 0x9C, 0x88, 0x00, 0x22, 0x5A, 0x3D}));
}

// The limit is on the whole envelope: 20 header bytes and 492 data bytes make 512, and one more
// byte is refused.
TEST_F(StatusCodeReportingTest, DataOf492BytesIsReportedAnd493AreRefusedWithTheirMessage) {
  const Bytes data = Counting(493);

  EXPECT_EQ(ReportStatusCodeWithData(EFI_ERROR_CODE, 1, 0, nullptr, nullptr, data.data(), 492), EFI_SUCCESS);
  ASSERT_EQ(serviceCalls.size(), 1u);
  EXPECT_EQ(serviceCalls[0].envelope, Envelope(gEfiStatusCodeSpecificDataGuid, Bytes(data.begin(), data.end() - 1)));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());

  EXPECT_EQ(ReportStatusCodeWithData(EFI_ERROR_CODE, 1, 0, nullptr, nullptr, data.data(), 493), EFI_OUT_OF_RESOURCES);
  // Still the one call from the accepted report: the refusal comes before the service is reached,
  // so nothing truncated is sent.
  EXPECT_EQ(serviceCalls.size(), 1u);
  const auto messages = RecordedDiagnostics::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, DEBUG_ERROR);
  EXPECT_EQ(messages[0].format, "Status code extended data is too large to be reported!\n");
  EXPECT_TRUE(messages[0].words.empty());
  EXPECT_TRUE(RecordedDiagnostics::Assertions().empty());
}

// The service gets a 20-byte header with Size 0, not a null pointer. A null would leave the
// recorded envelope empty and fail the comparison.
TEST_F(StatusCodeReportingTest, AReportWithoutDataStillSendsAnEmptyEnvelope) {
  ReportStatusCodeWithData(EFI_PROGRESS_CODE, 5, 0, nullptr, nullptr, nullptr, 0);

  ASSERT_EQ(serviceCalls.size(), 1u);
  EXPECT_EQ(serviceCalls[0].envelope, Envelope(gEfiStatusCodeSpecificDataGuid, {}));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// Assertions are recorded here and execution goes on, so the path behind the assertion is tested
// too. The 24 announced bytes have no source and must arrive as zeros; the painted 0xCC would show
// if the buffer were sent uninitialised.
TEST_F(StatusCodeReportingTest, ASizeWithoutDataAssertsAndReportsZerosNotStackContent) {
  PaintStack();
  ReportStatusCodeWithData(EFI_ERROR_CODE, 5, 0, nullptr, nullptr, nullptr, 24);

  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>{kNullDataAssertion});
  ASSERT_EQ(serviceCalls.size(), 1u);
  EXPECT_EQ(serviceCalls[0].envelope, Envelope(gEfiStatusCodeSpecificDataGuid, Bytes(24, 0)));
}

// The size wins over the pointer: four bytes are on offer, but Size 0 goes out and none of them is
// copied.
TEST_F(StatusCodeReportingTest, DataWithSizeZeroAssertsAndReportsNoData) {
  const Bytes data = Counting(4);
  ReportStatusCodeWithData(EFI_ERROR_CODE, 5, 0, nullptr, nullptr, data.data(), 0);

  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>{kEmptyDataAssertion});
  ASSERT_EQ(serviceCalls.size(), 1u);
  EXPECT_EQ(serviceCalls[0].envelope, Envelope(gEfiStatusCodeSpecificDataGuid, {}));
}

TEST_F(StatusCodeReportingTest, OnlyTheLowByteOfTheTypeDecidesWhetherAReportGoesOut) {
  struct Case {
    const char* name;
    EFI_STATUS_CODE_TYPE type;
    bool reported;
  };
  // The low byte is compared as a whole and not masked further: 0x12345603 ends in 03 and is
  // reported, while 0x83 is refused although its low bits are also 3.
  const Case cases[] = {
      {"progress", 0x00000001, true},
      {"error", 0x00000002, true},
      {"debug", 0x00000003, true},
      {"unrecovered error", 0x90000002, true},
      {"debug with high bits", 0x12345603, true},
      {"kind 4", 0x00000004, false},
      {"kind 0 with the severity bit", 0x80000000, false},
      {"kind 0", 0x00000000, false},
      {"kind 0x83", 0x00000083, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serviceCalls.clear();
    const EFI_STATUS status = ReportStatusCodeWithData(c.type, 7, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(status, c.reported ? EFI_SUCCESS : EFI_UNSUPPORTED);
    ASSERT_EQ(serviceCalls.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(serviceCalls[0].type, c.type);
    }
  }
  // With all three kinds enabled, a refused row is down to its type value and not to a kind that
  // was switched off.
  EXPECT_TRUE(ProgressCodesEnabled());
  EXPECT_TRUE(ErrorCodesEnabled());
  EXPECT_TRUE(DebugCodesEnabled());
  EXPECT_TRUE(hookCalls.empty());
}

TEST_F(StatusCodeReportingTest, TheServicesAnswerIsReturnedAndOnlyNotAvailableYetTakesTheHooks) {
  struct Case {
    const char* name;
    EFI_STATUS answer;
    EFI_STATUS init;
    EFI_STATUS result;
    std::vector<std::string> hooks;
  };
  // Only EFI_NOT_AVAILABLE_YET leads to the hooks; errors and warnings come back as the service
  // gave them. If the init hook then fails, its status becomes the result and the report hook is
  // not called.
  const Case cases[] = {
      {"success", EFI_SUCCESS, EFI_SUCCESS, EFI_SUCCESS, {}},
      {"device error", EFI_DEVICE_ERROR, EFI_SUCCESS, EFI_DEVICE_ERROR, {}},
      {"a warning", 0x00000004, EFI_SUCCESS, 0x00000004, {}},
      {"not available yet", EFI_NOT_AVAILABLE_YET, EFI_SUCCESS, EFI_SUCCESS, {"init", "report"}},
      {"not available yet, init fails", EFI_NOT_AVAILABLE_YET, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR, {"init"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serviceCalls.clear();
    hookCalls.clear();
    serviceAnswer = c.answer;
    initAnswer = c.init;
    const EFI_STATUS status = DispatchStatusCode(EFI_DEBUG_CODE, 9, 0, &kCallerGuid, nullptr);
    EXPECT_EQ(status, c.result);
    // One call even on the fallback rows: the service is not tried again after the hooks have run.
    EXPECT_EQ(serviceCalls.size(), 1u);
    EXPECT_EQ(hookCalls, c.hooks);
  }
}

TEST_F(StatusCodeReportingTest, AReportWithNoStatusCodeServiceYetIsDroppedAsSuccess) {
  // The real hooks behind the recording ones: a Foundation without the service.
  PeiFoundationStart();
  // The second start above took the recorder out of the table again, so this report meets the
  // Foundation's own service, which the flag makes unavailable.
  gPeiFoundationConfiguration.StatusCodeServiceAbsent = 1;
  const EFI_STATUS status = ReportStatusCodeWithData(EFI_ERROR_CODE, 1, 0, nullptr, nullptr, nullptr, 0);
  // Put back at once, as the configuration is a global that outlives this test.
  gPeiFoundationConfiguration.StatusCodeServiceAbsent = 0;

  EXPECT_EQ(status, EFI_SUCCESS);
  EXPECT_EQ(hookCalls, (std::vector<std::string>{"init", "report"}));
}

TEST_F(StatusCodeReportingTest, WithoutAServicesPointerAReportTakesTheHooksWithoutAnAssertion) {
  // The word below the IDT base holds 0: the Foundation has published no pointer.
  IA32_DESCRIPTOR idtr{};
  // The services pointer is kept in the four bytes just below the IDT base, so the base has to be
  // read from the processor before that word can be cleared.
  CpuReadIdtr(&idtr);
  *reinterpret_cast<UINT32*>(static_cast<std::uintptr_t>(idtr.Base - sizeof(UINT32))) = 0;
  const EFI_STATUS_CODE_DATA envelope{20, 0, kDataGuid};

  struct Case {
    const char* name;
    EFI_STATUS_CODE_TYPE type;
    EFI_STATUS init;
    EFI_STATUS result;
    std::vector<std::string> hooks;
  };
  const Case cases[] = {
      {"a debug report", EFI_DEBUG_CODE, EFI_SUCCESS, EFI_SUCCESS, {"init", "report"}},
      {"an unrecovered error", 0x90000002, EFI_SUCCESS, EFI_SUCCESS, {"init", "report"}},
      {"the init hook fails", EFI_PROGRESS_CODE, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR, {"init"}},
      {"a kind that is never reported", 0x00000004, EFI_SUCCESS, EFI_UNSUPPORTED, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hookCalls.clear();
    hookReport = {};
    initAnswer = c.init;
    const EFI_STATUS status = DispatchStatusCode(c.type, 0x03050000, 2, &kCallerGuid, &envelope);
    EXPECT_EQ(status, c.result);
    EXPECT_EQ(hookCalls, c.hooks);
    // Two entries mean the report hook ran. On the other rows hookReport keeps its blank value and
    // there is nothing to compare.
    if (c.hooks.size() == 2) {
      EXPECT_EQ(hookReport, (HookReport{c.type, 0x03050000, 2, &kCallerGuid, &envelope}));
    }
  }
  // Without a pointer there is no table to call through, and the missing pointer must not raise an
  // assertion on this path either.
  EXPECT_TRUE(serviceCalls.empty());
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

}  // namespace
}  // namespace vorel::test

extern "C" {

// The linker's wrap option sends calls of FallbackStatusCodeInit to the __wrap_ name and binds the
// __real_ name to the library's definition. Both need C linkage, since the linker matches
// unmangled names.
EFI_STATUS EFIAPI __real_FallbackStatusCodeInit(VOID);
EFI_STATUS EFIAPI __real_FallbackStatusCodeReport(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                                  UINT32 Instance, const EFI_GUID* CallerId,
                                                  const EFI_STATUS_CODE_DATA* Data);

// The real hook runs even when a failure is to be simulated; only its status is replaced
// afterwards.
EFI_STATUS EFIAPI __wrap_FallbackStatusCodeInit(VOID) {
  vorel::test::hookCalls.push_back("init");
  const EFI_STATUS status = __real_FallbackStatusCodeInit();
  return vorel::test::initAnswer == EFI_SUCCESS ? status : vorel::test::initAnswer;
}

EFI_STATUS EFIAPI __wrap_FallbackStatusCodeReport(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                                  UINT32 Instance, const EFI_GUID* CallerId,
                                                  const EFI_STATUS_CODE_DATA* Data) {
  vorel::test::hookCalls.push_back("report");
  // Recorded before the real hook is called, so the record shows the arguments exactly as the
  // library passed them.
  vorel::test::hookReport = {Type, Value, Instance, CallerId, Data};
  return __real_FallbackStatusCodeReport(Type, Value, Instance, CallerId, Data);
}

}
