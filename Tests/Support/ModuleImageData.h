// The module's writable data as its image carries it. A real boot loads the image
// afresh, so the occurrence counters of the event definition table start at 0;
// natively the module's data lives as long as the test program, so every boot of
// NativeFirmware puts the data back as the program started with it.
#pragma once

namespace vorel::test {

void RestoreModuleImageData();

}  // namespace vorel::test
