// The processor identification against what the kernel read from the same processor, the
// name table, and the clock measurement.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "diag/processor.h"
#include "diag/processor_local.h"

namespace {

// The first processor's fields of /proc/cpuinfo.
std::map<std::string, std::string> CpuInfo() {
  // The blank line after the first processor's block ends the loop, so later processors can't
  // overwrite its fields.
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line) && !line.empty();) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The kernel pads keys with tabs before the colon, so they are trimmed for lookups such as
    // "cpu family" to match.
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    // The value starts after the colon and one space. For "power management:" the colon is at 16
    // and the size is 17, so 18 is past the end and the value is empty.
    fields[key] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  return fields;
}

bool HasFlag(const std::string& flags, const std::string& flag) {
  // Spaces around both strings make this a match of whole words, at the ends of the list too:
  // "sse" is not found in "sse2 ssse3".
  return (" " + flags + " ").find(" " + flag + " ") != std::string::npos;
}

TEST(ProcessorInfo, IdentifiesTheProcessorTheKernelSees) {
  ProcessorInfo info;
  ASSERT_EQ(info.Identify(), &info);
  // The lookups use at(), which throws on a missing key, so an absent field fails the test instead
  // of being compared as empty text.
  const auto cpu = CpuInfo();
  EXPECT_EQ(std::string(info.vendor), cpu.at("vendor_id"));
  EXPECT_EQ(std::to_string(info.DisplayFamily()), cpu.at("cpu family"));
  EXPECT_EQ(std::to_string(info.DisplayModel()), cpu.at("model"));
  EXPECT_EQ(std::to_string(info.stepping), cpu.at("stepping"));
  const std::string& flags = cpu.at("flags");
  EXPECT_EQ(info.Has(kFeatureMmx), HasFlag(flags, "mmx"));
  EXPECT_EQ(info.Has(kFeatureSse), HasFlag(flags, "sse"));
  EXPECT_EQ(info.Has(kFeatureSse2), HasFlag(flags, "sse2"));
  EXPECT_EQ(info.Has(kFeatureTsc), HasFlag(flags, "tsc"));
  EXPECT_EQ(info.has3DNow != 0, HasFlag(flags, "3dnow"));
  EXPECT_EQ(info.hasEnhanced3DNow != 0, HasFlag(flags, "3dnowext"));
  // Leaf 1 holds the family, model and feature bits, and 0x80000004 is the last of the three
  // leaves with the brand text.
  EXPECT_GE(info.highestStandardLeaf, 1u);
  EXPECT_GE(info.highestExtendedLeaf, 0x80000004u);
  EXPECT_STRNE(info.typeText, "");
  // Today's processors report no brand index and name themselves; so does the kernel.
  if (std::string(info.vendor) == "GenuineIntel" || std::string(info.vendor) == "AuthenticAMD") {
    EXPECT_EQ(info.brandIndex, 0u);
    EXPECT_EQ(std::string(info.brand), cpu.at("model name"));
  }
}

TEST(ProcessorInfo, NamesProcessorsByVendorFamilyAndModel) {
  // Family and model are the displayed values, with the extended fields already joined in, as in
  // 0x17 and 0x71 for Zen 2.
  const struct {
    ProcessorVendor vendor;
    std::uint32_t family, model;
    const char* name;
  } cases[] = {
      {ProcessorVendor::Intel, 15, 0x02, "Intel Pentium 4 Northwood"},
      {ProcessorVendor::Intel, 6, 0x08, "Intel Pentium III Coppermine"},
      {ProcessorVendor::Intel, 6, 0xB7, "Intel Core Raptor Lake"},
      {ProcessorVendor::Intel, 6, 0xC6, "Intel Core Ultra Arrow Lake"},
      {ProcessorVendor::Intel, 6, 0xFE, "Unknown"},
      {ProcessorVendor::Amd, 6, 0x0A, "AMD Athlon XP Barton"},
      {ProcessorVendor::Amd, 0x17, 0x71, "AMD Zen 2 Matisse"},
      {ProcessorVendor::Amd, 0x17, 0x72, "AMD Zen"},  // the family's catch-all row
      {ProcessorVendor::Amd, 0x19, 0x61, "AMD Zen 4 Raphael"},
      {ProcessorVendor::Amd, 0x1A, 0x44, "AMD Zen 5 Granite Ridge"},
      {ProcessorVendor::Amd, 0x30, 0x00, "Unknown"},
      {ProcessorVendor::Other, 6, 0x08, "Unknown"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProcessorName(c.vendor, c.family, c.model), c.name) << c.family << "/" << c.model;
  EXPECT_EQ(IntelBrandName(0x16), "Intel Pentium M");
  // An index without a name gives empty text, where ProcessorName gives "Unknown".
  EXPECT_EQ(IntelBrandName(0), "");
  EXPECT_EQ(IntelBrandName(0x05), "");
  EXPECT_EQ(IntelBrandName(0xFF), "");
}

TEST(ProcessorInfo, DisplayedFamilyAndModelTakeTheExtendedFields) {
  // Zen 2 adds the families, 0x0F + 0x08 = 0x17, and puts the extended model in the upper digit,
  // 0x71. Family 6 takes only the extended model, 0xB7; family 5 takes neither.
  const struct {
    std::uint32_t family, extendedFamily, model, extendedModel;
    std::uint32_t displayFamily, displayModel;
  } cases[] = {
      {0x0F, 0x08, 0x1, 0x7, 0x17, 0x71},  // AMD Zen 2
      {0x06, 0x00, 0x7, 0xB, 0x06, 0xB7},  // Intel Raptor Lake
      {0x0F, 0x00, 0x2, 0x0, 0x0F, 0x02},  // Intel Pentium 4
      {0x05, 0x03, 0x4, 0x3, 0x05, 0x04},  // the extended fields count for 6 and 15 only
  };
  for (const auto& c : cases) {
    // The fields are set by hand without Identify, so the result does not depend on the machine
    // running the test.
    ProcessorInfo info;
    info.family = c.family;
    info.extendedFamily = c.extendedFamily;
    info.model = c.model;
    info.extendedModel = c.extendedModel;
    EXPECT_EQ(info.DisplayFamily(), c.displayFamily);
    EXPECT_EQ(info.DisplayModel(), c.displayModel);
  }
}

TEST(ProcessorInfo, MeasuresTheClockAndKeepsIt) {
  ProcessorInfo info;
  // With 0 the call gives back the kept value: 0 on a new object, and the measured rate at the end
  // of the test.
  EXPECT_EQ(info.MeasureFrequency(0), 0);
  const std::int64_t hz = info.MeasureFrequency(20);
  // The wide limits fit differing machines but still catch a wrong unit: 3 GHz given in kHz would
  // be 3,000,000 and fail.
  EXPECT_GT(hz, 100'000'000);     // 100 MHz
  EXPECT_LT(hz, 20'000'000'000);  // 20 GHz
  EXPECT_EQ(info.frequency, hz);
  EXPECT_EQ(info.MeasureFrequency(0), hz);
}

}  // namespace
