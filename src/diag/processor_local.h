// Shared by the processor identification's own files (and its tests).
#pragma once
#include <cstdint>
#include <string_view>

enum class ProcessorVendor { Intel, Amd, Other };

// The readable name of a processor by its displayed family and model; "Unknown" when the
// table has no row for it.
std::string_view ProcessorName(ProcessorVendor vendor, std::uint32_t family, std::uint32_t model);
// The description of an Intel brand index; empty for 0 and for indices Intel never used.
std::string_view IntelBrandName(std::uint32_t brandIndex);
