// What the processor is and how fast it counts: CPUID and the time-stamp counter.
//
// The shell measures the clock once and identifies the processor once at start-up (the
// SSE2 and SSE flags choose the geometry kernels); the crash report prints what was found
// and identifies again. Identify uses fixed fields only, allocates nothing and calls no
// library, so the crash handler may run it.
#pragma once
#include <array>
#include <cstdint>

#include "core/kernels.h"

// Bits of EDX of CPUID leaf 1, the index into ProcessorInfo::features.
enum ProcessorFeature : int {
  kFeatureTsc = 4,
  kFeatureMmx = 23,
  kFeatureSse = 25,
  kFeatureSse2 = 26,
};

class ProcessorInfo {
 public:
  // The clock in Hz as last measured; 0 when not measured or not measurable.
  std::int64_t frequency = 0;

  char vendor[13] = {};  // leaf 0: EBX, EDX, ECX, e.g. "GenuineIntel", "AuthenticAMD"
  std::uint32_t highestStandardLeaf = 0;
  std::uint32_t highestExtendedLeaf = 0;
  // EAX of leaf 1: bits 0-3, 4-7 and 8-11, and the extended model (16-19) and family
  // (20-27) that today's processors need to be told apart.
  std::uint32_t stepping = 0, model = 0, family = 0;
  std::uint32_t extendedModel = 0, extendedFamily = 0;
  std::uint32_t type = 0;        // bits 12-13 of EAX of leaf 1
  const char* typeText = "";     // "Original OEM", "Overdrive", "Dual-capable", "Reserved"
  std::uint32_t brandIndex = 0;  // bits 0-7 of EBX of leaf 1
  char name[64] = {};            // e.g. "Intel Pentium 4 Northwood"; "Unknown" when unlisted
  char brand[64] = {};           // see Identify
  std::array<std::uint8_t, 32> features{};  // one per bit of EDX of leaf 1: 1 set, 0 clear
  std::uint8_t has3DNow = 0;          // AMD only: bit 31 of EDX of leaf 0x80000001
  std::uint8_t hasEnhanced3DNow = 0;  // AMD only: bit 30

  // The family and model as the vendors number today's processors: the extended family is
  // added for family 15, the extended model is the high nibble for families 6 and 15.
  std::uint32_t DisplayFamily() const;
  std::uint32_t DisplayModel() const;
  bool Has(ProcessorFeature feature) const { return features[feature] != 0; }

  // A non-zero interval counts time-stamp ticks across that many milliseconds of the
  // monotonic clock, pinned to one processor at raised priority where allowed, and stores
  // and returns the rate. Without CPUID or a time-stamp counter it returns 0 and leaves
  // the stored value alone. 0 returns the stored value (0 when never measured).
  std::int64_t MeasureFrequency(std::uint32_t intervalMilliseconds);

  // Reads the processor again into the fields above and returns this record, or null when
  // there is no CPUID instruction. The name comes from the vendor, family and model; the
  // brand is the processor's own brand string on AMD, and on Intel the description of the
  // brand index, or the brand string when the index is 0 ("Not supported" when the
  // processor has none); on other vendors "Brand-ID number <index>".
  const ProcessorInfo* Identify();
};

// The one record the shell and the crash report share.
extern ProcessorInfo g_ProcessorInfo;

// The geometric kernels this processor runs best, from g_ProcessorInfo's features (the
// plain ones when it cannot be identified).
KernelChoice KernelsForThisProcessor();
