// CPUID and the time-stamp counter.
#include <cpuid.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <x86intrin.h>

#include <cerrno>
#include <string_view>

#include "diag/processor.h"
#include "diag/processor_local.h"
#include "diag/safe_text_local.h"

// Fills one shared record with what CPUID reports and with the measured rate of the time-stamp
// counter. Identify reads the vendor and signature first, because the name lookup and the choice
// of brand text depend on them; it overwrites those fields in place and leaves frequency alone.
// MeasureFrequency changes only frequency, so the two can run in either order.
// KernelsForThisProcessor identifies again before it looks at the SSE flags.
ProcessorInfo g_ProcessorInfo;

namespace {

constexpr std::string_view kProcessorTypes[] = {"Original OEM", "Overdrive", "Dual-capable",
                                                "Reserved"};
constexpr std::uint32_t kBrandStringFirstLeaf = 0x80000002;
constexpr std::uint32_t kBrandStringLastLeaf = 0x80000004;
constexpr std::uint32_t kAmdFeatureLeaf = 0x80000001;

struct Registers {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Does not check that the leaf exists; Identify compares with the highest leaf before it asks for
// leaf 1, the AMD features or the brand string.
Registers Cpuid(std::uint32_t leaf) {
  Registers r;
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

// Lowest byte first, the order in which CPUID packs its text: 0x756E6547 gives "Genu".
void AppendRegister(SafeText<64>& text, unsigned value) {
  const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  text.Add(std::string_view(bytes, 4));
}

// The processor's own 48-character brand string, without the blanks some processors pad
// it with at either end.
void ReadBrandString(char (&field)[64]) {
  SafeText<64> text;
  for (std::uint32_t leaf = kBrandStringFirstLeaf; leaf <= kBrandStringLastLeaf; ++leaf) {
    const Registers r = Cpuid(leaf);
    for (unsigned value : {r.eax, r.ebx, r.ecx, r.edx}) AppendRegister(text, value);
  }
  std::string_view brand = text.view();
  // Cut at the NUL before trimming, since blanks in front of it are only then at the end.
  brand = brand.substr(0, brand.find('\0'));
  while (!brand.empty() && brand.front() == ' ') brand.remove_prefix(1);
  while (!brand.empty() && brand.back() == ' ') brand.remove_suffix(1);
  CopyField(field, brand);
}

void WriteBrandIndexText(char (&field)[64], std::uint32_t brandIndex) {
  SafeText<64> text;
  text.Add("Brand-ID number ").Decimal(brandIndex);
  CopyField(field, text.view());
}

timespec Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// The nanosecond difference may be negative and still adds up: from 1.9 s to 3.1 s is 2 - 0.8 =
// 1.2 s.
double SecondsBetween(const timespec& start, const timespec& end) {
  return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// For the length of a measurement: the calling thread on one processor only, and the
// process at the highest priority it may take. Neither is required; an ordinary player
// may not raise the priority, and the count then only gets a little noisier.
class MeasuringConditions {
 public:
  MeasuringConditions() {
    if (sched_getaffinity(0, sizeof previousSet_, &previousSet_) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &previousSet_)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
        break;
      }
    }
    // -1 is also a valid priority, so only errno, cleared beforehand, tells a failure.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && setpriority(PRIO_PROCESS, 0, PRIO_MIN) == 0) {
      previousPriority_ = current;
      raised_ = true;
    }
  }
  // Puts back only what the constructor managed to change.
  ~MeasuringConditions() {
    if (pinned_) sched_setaffinity(0, sizeof previousSet_, &previousSet_);
    if (raised_) setpriority(PRIO_PROCESS, 0, previousPriority_);
  }
  MeasuringConditions(const MeasuringConditions&) = delete;
  MeasuringConditions& operator=(const MeasuringConditions&) = delete;

 private:
  cpu_set_t previousSet_;
  bool pinned_ = false;
  int previousPriority_ = 0;
  bool raised_ = false;
};

}  // namespace

std::uint32_t ProcessorInfo::DisplayFamily() const {
  return family == 0x0F ? family + extendedFamily : family;
}

// Family 6 with extended model 9 and model 0x0E gives 0x9E.
std::uint32_t ProcessorInfo::DisplayModel() const {
  return family == 0x06 || family == 0x0F ? (extendedModel << 4) + model : model;
}

std::int64_t ProcessorInfo::MeasureFrequency(std::uint32_t intervalMilliseconds) {
  if (intervalMilliseconds == 0) return frequency > 0 ? frequency : 0;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(edx & (1u << kFeatureTsc))) return 0;

  std::uint64_t startTicks, endTicks;
  timespec start, end;
  {
    MeasuringConditions conditions;
    Cpuid(0);  // serialises: nothing earlier is still in flight when the count starts
    start = Now();
    startTicks = __rdtsc();
    // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below a whole second.
    timespec wait{time_t(intervalMilliseconds / 1000), long(intervalMilliseconds % 1000) * 1000000};
    // An interrupted sleep leaves the remaining time in wait, so the next turn sleeps only the
    // rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    // Clock before counter, as at the start, so that the gap between the two reads largely cancels
    // out.
    end = Now();
    endTicks = __rdtsc();
  }
  const double seconds = SecondsBetween(start, end);
  if (seconds <= 0) return 0;
  // Divides by the time that really passed, not the interval asked for, so sleeping too long does
  // not distort the rate: 330000000 ticks in 0.11 s are 3 GHz.
  frequency = static_cast<std::int64_t>(double(endTicks - startTicks) / seconds);
  return frequency;
}

const ProcessorInfo* ProcessorInfo::Identify() {
  unsigned signature = 0;
  if (__get_cpuid_max(0, &signature) == 0) return nullptr;

  const Registers leaf0 = Cpuid(0);
  highestStandardLeaf = leaf0.eax & 0xFFFF;
  SafeText<64> vendorText;
  for (unsigned value : {leaf0.ebx, leaf0.edx, leaf0.ecx}) AppendRegister(vendorText, value);
  CopyField(vendor, vendorText.view());
  highestExtendedLeaf = Cpuid(0x80000000).eax;

  const std::string_view vendorName(vendor);
  const ProcessorVendor kind = vendorName == "AuthenticAMD"   ? ProcessorVendor::Amd
                               : vendorName == "GenuineIntel" ? ProcessorVendor::Intel
                                                              : ProcessorVendor::Other;

  // Without leaf 1 the zeros give family 0, which no row names, and clear every feature.
  const Registers leaf1 = highestStandardLeaf >= 1 ? Cpuid(1) : Registers{};
  stepping = leaf1.eax & 0x0F;
  model = (leaf1.eax >> 4) & 0x0F;
  family = (leaf1.eax >> 8) & 0x0F;
  type = (leaf1.eax >> 12) & 0x03;
  extendedModel = (leaf1.eax >> 16) & 0x0F;
  extendedFamily = (leaf1.eax >> 20) & 0xFF;
  // The two-bit mask keeps the index within the four texts, and each is a literal, so data() ends
  // in a NUL.
  typeText = kProcessorTypes[type].data();
  brandIndex = leaf1.ebx & 0xFF;
  for (int bit = 0; bit < 32; ++bit) features[bit] = (leaf1.edx >> bit) & 1;

  // Cleared first, because the record is reused and other vendors skip the block below.
  has3DNow = hasEnhanced3DNow = 0;
  if (kind == ProcessorVendor::Amd && highestExtendedLeaf > 0x80000000) {
    const unsigned amdFeatures = Cpuid(kAmdFeatureLeaf).edx;
    has3DNow = (amdFeatures >> 31) & 1;
    hasEnhanced3DNow = (amdFeatures >> 30) & 1;
  }

  CopyField(name, kind == ProcessorVendor::Other
                      ? std::string_view("Unknown")
                      : ProcessorName(kind, DisplayFamily(), DisplayModel()));

  const bool hasBrandString = highestExtendedLeaf >= kBrandStringLastLeaf;
  if (kind == ProcessorVendor::Amd || (kind == ProcessorVendor::Intel && brandIndex == 0)) {
    if (hasBrandString)
      ReadBrandString(brand);
    else
      CopyField(brand, "Not supported");
  } else if (kind == ProcessorVendor::Intel && !IntelBrandName(brandIndex).empty()) {
    CopyField(brand, IntelBrandName(brandIndex));
  } else {
    // Also reached on Intel for an index without a description: 5 gives "Brand-ID number 5".
    WriteBrandIndexText(brand, brandIndex);
  }
  return this;
}

KernelChoice KernelsForThisProcessor() {
  const ProcessorInfo* cpu = g_ProcessorInfo.Identify();
  return cpu ? KernelChoiceFor(cpu->Has(kFeatureSse2), cpu->Has(kFeatureSse)) : KernelChoice::Plain;
}
