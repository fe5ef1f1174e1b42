// Resources compiled into the executable (cmake/resources.cmake), found by type and name.
#include <string_view>

#include "platform/resource_table_local.h"
#include "platform/system.h"

namespace {

// Holds the head of a linked list that each ResourceRegistration joins as it is constructed, and
// FindResource walks it for an entry matching both type and name. constinit makes the head null
// before any constructor runs, so registrations in other source files may come in any order.
constinit const ResourceRegistration* g_firstRegistration = nullptr;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

ResourceRegistration::ResourceRegistration(std::span<const ResourceEntry> entries)
    : entries_(entries), next_(g_firstRegistration) {
  g_firstRegistration = this;
}

std::span<const std::byte> FindResource(std::string_view type, std::string_view name) {
  // Later registrations sit nearer the head, so the latest wins when two hold the same entry.
  for (const ResourceRegistration* r = g_firstRegistration; r; r = r->next())
    for (const ResourceEntry& entry : r->entries())
      if (EqualIgnoringCase(entry.type, type) && EqualIgnoringCase(entry.name, name))
        return {reinterpret_cast<const std::byte*>(entry.data), static_cast<std::size_t>(*entry.size)};
  return {};
}
