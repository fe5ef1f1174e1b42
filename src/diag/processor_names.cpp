// The readable names of processors by vendor, family and model, from the 486 to the
// processors of today, and Intel's brand-index descriptions. The family and model are the
// displayed ones (extended fields included), as the vendors' documents and
// /proc/cpuinfo number them. Within a vendor the first row that holds the model wins, so
// a family's catch-all row comes after its named models.
#include <array>
#include <string_view>

#include "diag/processor_local.h"

namespace {

// Turns a vendor, family and model, or an Intel brand index, into readable text by looking it up
// in constant tables. ProcessorName walks kNames from the top and returns the first match, so
// where rows overlap their order is part of the data. IntelBrandName uses the index itself as the
// position in kIntelBrands. Both return views of string literals, which stay valid for the whole
// run, and neither allocates or changes any state, so Identify can use them within the crash
// handler. A miss is not an error: the first answers "Unknown", the second an empty view.
struct NameRow {
  ProcessorVendor vendor;
  std::uint32_t family;
  // Both ends belong to the range, and a single model repeats its number: 0x1E to 0x1F covers two
  // models, 0x9E to 0x9E one.
  std::uint32_t firstModel, lastModel;
  // Identify copies this into a field of 64 characters, so a name has to fit there together with
  // its terminator.
  std::string_view name;
};

constexpr ProcessorVendor kIntel = ProcessorVendor::Intel;
constexpr ProcessorVendor kAmd = ProcessorVendor::Amd;
// The highest displayed model there can be: extended model and model are four bits each, so (0x0F
// << 4) + 0x0F = 0xFF. A row from 0 to this value therefore matches every model of its family, and
// rows of that family placed after it would never be reached.
constexpr std::uint32_t kAnyModel = 0xFF;

// Order matters only where ranges overlap, which happens in AMD families 0x17, 0x19 and 0x1A: each
// ends in a row for any model. Model 0x71 of family 0x17 meets its own row first and gives "AMD
// Zen 2 Matisse", while 0x47 has no row of its own and falls through to "AMD Zen". Intel family 6
// has no such last row, so a model not listed there stays "Unknown". The rows are not sorted by
// model number, so a binary search would not work on them.
constexpr NameRow kNames[] = {
    {kIntel, 4, 0, kAnyModel, "Intel 486"},
    {kIntel, 5, 1, 2, "Intel Pentium"},
    {kIntel, 5, 4, 4, "Intel Pentium MMX"},
    {kIntel, 5, 7, 7, "Intel Pentium"},
    {kIntel, 5, 8, 8, "Intel Pentium MMX"},
    {kIntel, 6, 0x01, 0x01, "Intel Pentium Pro"},
    {kIntel, 6, 0x03, 0x03, "Intel Pentium II Klamath"},
    {kIntel, 6, 0x05, 0x05, "Intel Pentium II Deschutes"},
    {kIntel, 6, 0x06, 0x06, "Intel Celeron Mendocino"},
    {kIntel, 6, 0x07, 0x07, "Intel Pentium III Katmai"},
    {kIntel, 6, 0x08, 0x08, "Intel Pentium III Coppermine"},
    {kIntel, 6, 0x09, 0x09, "Intel Pentium M Banias"},
    {kIntel, 6, 0x0A, 0x0A, "Intel Pentium III Xeon Cascades"},
    {kIntel, 6, 0x0B, 0x0B, "Intel Pentium III Tualatin"},
    {kIntel, 6, 0x0D, 0x0D, "Intel Pentium M Dothan"},
    {kIntel, 6, 0x0E, 0x0E, "Intel Core Yonah"},
    {kIntel, 6, 0x0F, 0x0F, "Intel Core 2 Merom"},
    {kIntel, 6, 0x16, 0x16, "Intel Core 2 Merom"},
    {kIntel, 6, 0x17, 0x17, "Intel Core 2 Penryn"},
    {kIntel, 6, 0x1D, 0x1D, "Intel Xeon Dunnington"},
    {kIntel, 6, 0x1A, 0x1A, "Intel Core Nehalem"},
    {kIntel, 6, 0x1E, 0x1F, "Intel Core Nehalem"},
    {kIntel, 6, 0x2E, 0x2E, "Intel Xeon Nehalem-EX"},
    {kIntel, 6, 0x25, 0x25, "Intel Core Westmere"},
    {kIntel, 6, 0x2C, 0x2C, "Intel Xeon Westmere-EP"},
    {kIntel, 6, 0x2F, 0x2F, "Intel Xeon Westmere-EX"},
    {kIntel, 6, 0x2A, 0x2A, "Intel Core Sandy Bridge"},
    {kIntel, 6, 0x2D, 0x2D, "Intel Core Sandy Bridge-E"},
    {kIntel, 6, 0x3A, 0x3A, "Intel Core Ivy Bridge"},
    {kIntel, 6, 0x3E, 0x3E, "Intel Core Ivy Bridge-E"},
    {kIntel, 6, 0x3C, 0x3C, "Intel Core Haswell"},
    {kIntel, 6, 0x45, 0x46, "Intel Core Haswell"},
    {kIntel, 6, 0x3F, 0x3F, "Intel Core Haswell-E"},
    {kIntel, 6, 0x3D, 0x3D, "Intel Core Broadwell"},
    {kIntel, 6, 0x47, 0x47, "Intel Core Broadwell"},
    {kIntel, 6, 0x4F, 0x4F, "Intel Core Broadwell-E"},
    {kIntel, 6, 0x56, 0x56, "Intel Xeon Broadwell-DE"},
    {kIntel, 6, 0x4E, 0x4E, "Intel Core Skylake"},
    {kIntel, 6, 0x5E, 0x5E, "Intel Core Skylake"},
    {kIntel, 6, 0x55, 0x55, "Intel Xeon Skylake-SP / Cascade Lake"},
    {kIntel, 6, 0x8E, 0x8E, "Intel Core Kaby Lake / Whiskey Lake"},
    {kIntel, 6, 0x9E, 0x9E, "Intel Core Kaby Lake / Coffee Lake"},
    {kIntel, 6, 0xA5, 0xA6, "Intel Core Comet Lake"},
    {kIntel, 6, 0x66, 0x66, "Intel Core Cannon Lake"},
    {kIntel, 6, 0x7D, 0x7E, "Intel Core Ice Lake"},
    {kIntel, 6, 0x6A, 0x6A, "Intel Xeon Ice Lake-SP"},
    {kIntel, 6, 0x6C, 0x6C, "Intel Xeon Ice Lake-D"},
    {kIntel, 6, 0x8C, 0x8D, "Intel Core Tiger Lake"},
    {kIntel, 6, 0xA7, 0xA7, "Intel Core Rocket Lake"},
    {kIntel, 6, 0x97, 0x97, "Intel Core Alder Lake"},
    {kIntel, 6, 0x9A, 0x9A, "Intel Core Alder Lake"},
    {kIntel, 6, 0xB7, 0xB7, "Intel Core Raptor Lake"},
    {kIntel, 6, 0xBA, 0xBA, "Intel Core Raptor Lake"},
    {kIntel, 6, 0xBF, 0xBF, "Intel Core Raptor Lake"},
    {kIntel, 6, 0xAA, 0xAA, "Intel Core Ultra Meteor Lake"},
    {kIntel, 6, 0xAC, 0xAC, "Intel Core Ultra Meteor Lake"},
    {kIntel, 6, 0xBD, 0xBD, "Intel Core Ultra Lunar Lake"},
    {kIntel, 6, 0xC5, 0xC6, "Intel Core Ultra Arrow Lake"},
    {kIntel, 6, 0x8F, 0x8F, "Intel Xeon Sapphire Rapids"},
    {kIntel, 6, 0xCF, 0xCF, "Intel Xeon Emerald Rapids"},
    {kIntel, 6, 0xAD, 0xAE, "Intel Xeon Granite Rapids"},
    {kIntel, 6, 0xAF, 0xAF, "Intel Xeon Sierra Forest"},
    {kIntel, 6, 0x1C, 0x1C, "Intel Atom Bonnell"},
    {kIntel, 6, 0x26, 0x26, "Intel Atom Bonnell"},
    {kIntel, 6, 0x27, 0x27, "Intel Atom Saltwell"},
    {kIntel, 6, 0x35, 0x36, "Intel Atom Saltwell"},
    {kIntel, 6, 0x37, 0x37, "Intel Atom Silvermont"},
    {kIntel, 6, 0x4A, 0x4A, "Intel Atom Silvermont"},
    {kIntel, 6, 0x4D, 0x4D, "Intel Atom Silvermont"},
    {kIntel, 6, 0x5A, 0x5A, "Intel Atom Silvermont"},
    {kIntel, 6, 0x5D, 0x5D, "Intel Atom Silvermont"},
    {kIntel, 6, 0x4C, 0x4C, "Intel Atom Airmont"},
    {kIntel, 6, 0x5C, 0x5C, "Intel Atom Goldmont"},
    {kIntel, 6, 0x5F, 0x5F, "Intel Atom Goldmont"},
    {kIntel, 6, 0x7A, 0x7A, "Intel Atom Goldmont Plus"},
    {kIntel, 6, 0x86, 0x86, "Intel Atom Tremont"},
    {kIntel, 6, 0x8A, 0x8A, "Intel Atom Tremont"},
    {kIntel, 6, 0x96, 0x96, "Intel Atom Tremont"},
    {kIntel, 6, 0x9C, 0x9C, "Intel Atom Tremont"},
    {kIntel, 6, 0xBE, 0xBE, "Intel Core Alder Lake-N"},
    {kIntel, 6, 0x57, 0x57, "Intel Xeon Phi Knights Landing"},
    {kIntel, 6, 0x85, 0x85, "Intel Xeon Phi Knights Mill"},
    {kIntel, 15, 0x00, 0x01, "Intel Pentium 4 Willamette"},
    {kIntel, 15, 0x02, 0x02, "Intel Pentium 4 Northwood"},
    {kIntel, 15, 0x03, 0x04, "Intel Pentium 4 Prescott"},
    {kIntel, 15, 0x06, 0x06, "Intel Pentium 4 Cedar Mill"},

    {kAmd, 4, 0, kAnyModel, "AMD Am486"},
    {kAmd, 5, 0, 3, "AMD K5"},
    {kAmd, 5, 6, 7, "AMD K6"},
    {kAmd, 5, 8, 8, "AMD K6-2"},
    {kAmd, 5, 9, 9, "AMD K6-III"},
    {kAmd, 5, 0x0A, 0x0A, "AMD Geode LX"},
    {kAmd, 5, 0x0D, 0x0D, "AMD K6-2+"},
    {kAmd, 6, 1, 1, "AMD Athlon Argon"},
    {kAmd, 6, 2, 2, "AMD Athlon Pluto"},
    {kAmd, 6, 3, 3, "AMD Duron Spitfire"},
    {kAmd, 6, 4, 4, "AMD Athlon Thunderbird"},
    {kAmd, 6, 6, 6, "AMD Athlon XP Palomino"},
    {kAmd, 6, 7, 7, "AMD Duron Morgan"},
    {kAmd, 6, 8, 8, "AMD Athlon XP Thoroughbred"},
    {kAmd, 6, 0x0A, 0x0A, "AMD Athlon XP Barton"},
    {kAmd, 0x0F, 0, kAnyModel, "AMD Athlon 64 K8"},
    {kAmd, 0x10, 0, kAnyModel, "AMD Phenom K10"},
    {kAmd, 0x11, 0, kAnyModel, "AMD Turion X2 Ultra"},
    {kAmd, 0x12, 0, kAnyModel, "AMD Llano"},
    {kAmd, 0x14, 0, kAnyModel, "AMD Bobcat"},
    {kAmd, 0x15, 0x00, 0x01, "AMD Bulldozer"},
    {kAmd, 0x15, 0x02, 0x1F, "AMD Piledriver"},
    {kAmd, 0x15, 0x30, 0x3F, "AMD Steamroller"},
    {kAmd, 0x15, 0x60, 0x7F, "AMD Excavator"},
    {kAmd, 0x16, 0x00, 0x0F, "AMD Jaguar"},
    {kAmd, 0x16, 0x30, 0x3F, "AMD Puma"},
    {kAmd, 0x17, 0x01, 0x01, "AMD Zen Summit Ridge"},
    {kAmd, 0x17, 0x08, 0x08, "AMD Zen+ Pinnacle Ridge"},
    {kAmd, 0x17, 0x11, 0x11, "AMD Zen Raven Ridge"},
    {kAmd, 0x17, 0x18, 0x18, "AMD Zen+ Picasso"},
    {kAmd, 0x17, 0x20, 0x20, "AMD Zen Dali"},
    {kAmd, 0x17, 0x31, 0x31, "AMD Zen 2 Rome"},
    {kAmd, 0x17, 0x60, 0x60, "AMD Zen 2 Renoir"},
    {kAmd, 0x17, 0x68, 0x68, "AMD Zen 2 Lucienne"},
    {kAmd, 0x17, 0x71, 0x71, "AMD Zen 2 Matisse"},
    {kAmd, 0x17, 0x90, 0x90, "AMD Zen 2 Van Gogh"},
    {kAmd, 0x17, 0xA0, 0xA0, "AMD Zen 2 Mendocino"},
    {kAmd, 0x17, 0, kAnyModel, "AMD Zen"},
    {kAmd, 0x19, 0x00, 0x0F, "AMD Zen 3 Milan"},
    {kAmd, 0x19, 0x10, 0x1F, "AMD Zen 4 Genoa"},
    {kAmd, 0x19, 0x20, 0x2F, "AMD Zen 3 Vermeer"},
    {kAmd, 0x19, 0x40, 0x4F, "AMD Zen 3+ Rembrandt"},
    {kAmd, 0x19, 0x50, 0x5F, "AMD Zen 3 Cezanne"},
    {kAmd, 0x19, 0x60, 0x6F, "AMD Zen 4 Raphael"},
    {kAmd, 0x19, 0x70, 0x7F, "AMD Zen 4 Phoenix"},
    {kAmd, 0x19, 0xA0, 0xAF, "AMD Zen 4c Bergamo"},
    {kAmd, 0x19, 0, kAnyModel, "AMD Zen 3"},
    {kAmd, 0x1A, 0x00, 0x1F, "AMD Zen 5 Turin"},
    {kAmd, 0x1A, 0x20, 0x2F, "AMD Zen 5 Strix Point"},
    {kAmd, 0x1A, 0x40, 0x4F, "AMD Zen 5 Granite Ridge"},
    {kAmd, 0x1A, 0x60, 0x6F, "AMD Zen 5 Krackan Point"},
    {kAmd, 0x1A, 0x70, 0x7F, "AMD Zen 5 Strix Halo"},
    {kAmd, 0x1A, 0, kAnyModel, "AMD Zen 5"},
};

// Intel's brand indices, as the processors of the Pentium III and Pentium 4 years report
// them; later processors report 0 and carry a brand string instead.
constexpr std::array<std::string_view, 0x18> kIntelBrands = {
    "",                               // 0: none
    "Intel Celeron",                  // 0x01
    "Intel Pentium III",              // 0x02
    "Intel Pentium III Xeon",         // 0x03
    "Intel Pentium III",              // 0x04
    "",                               // 0x05
    "Mobile Intel Pentium III-M",     // 0x06
    "Mobile Intel Celeron",           // 0x07
    "Intel Pentium 4",                // 0x08
    "Intel Pentium 4",                // 0x09
    "Intel Celeron",                  // 0x0A
    "Intel Xeon",                     // 0x0B
    "Intel Xeon MP",                  // 0x0C
    "",                               // 0x0D
    "Mobile Intel Pentium 4-M",       // 0x0E
    "Mobile Intel Celeron",           // 0x0F
    "",                               // 0x10
    "Mobile Genuine Intel",           // 0x11
    "Intel Celeron M",                // 0x12
    "Mobile Intel Celeron",           // 0x13
    "Intel Celeron",                  // 0x14
    "Mobile Genuine Intel",           // 0x15
    "Intel Pentium M",                // 0x16
    "Mobile Intel Celeron",           // 0x17
};

}  // namespace

// Vendor, family and model range must all match in the same row. Family 6 exists for both vendors,
// so the vendor keeps model 8 of Intel, a Pentium III Coppermine, apart from model 8 of AMD, an
// Athlon XP Thoroughbred. Identify passes DisplayFamily and DisplayModel, not the raw signature
// fields: AMD family 0x0F with extended family 8 is looked up as 0x17.
std::string_view ProcessorName(ProcessorVendor vendor, std::uint32_t family, std::uint32_t model) {
  for (const NameRow& row : kNames)
    if (row.vendor == vendor && row.family == family && model >= row.firstModel &&
        model <= row.lastModel)
      return row.name;
  // Also the answer for a gap within a family, such as model 0x20 of AMD family 0x15, and for
  // ProcessorVendor::Other, which has no rows.
  return "Unknown";
}

// The empty view covers two cases that the caller treats alike: an index past the table and a
// listed one without text, such as 5. Identify tests for it and then writes the number instead.
// Index 0 is empty as well, but on Intel Identify turns to the brand string for 0 before it gets
// here.
std::string_view IntelBrandName(std::uint32_t brandIndex) {
  // The index is a whole byte in CPUID, up to 255, while the table ends at 0x17, so the bound is
  // checked before the access. An entry's position is its index; a new one above 0x17 needs the
  // array's size raised too.
  return brandIndex < kIntelBrands.size() ? kIntelBrands[brandIndex] : std::string_view();
}
