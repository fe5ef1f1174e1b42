// Inside the platform layer and the sources cmake/resources.cmake generates: the table of
// files a program embeds. Each generated source registers its entries while the program
// starts; FindResource (system.h) searches every registered table.
#pragma once
#include <cstdint>
#include <span>

struct ResourceEntry {
  const char* type;
  const char* name;
  const unsigned char* data;
  const std::uint64_t* size;  // written by the assembler beside the data
};

// Links the entries in at static initialisation; the list head is constant-initialised,
// so registering never depends on the order in which the program's objects start.
class ResourceRegistration {
 public:
  explicit ResourceRegistration(std::span<const ResourceEntry> entries);
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;

  std::span<const ResourceEntry> entries() const { return entries_; }
  const ResourceRegistration* next() const { return next_; }

 private:
  std::span<const ResourceEntry> entries_;
  const ResourceRegistration* next_;
};
