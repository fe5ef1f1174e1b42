// Inside assets only: the guard in front of Assimp's .x importer.
//
// Assimp 5.2's .x reader trusts the counts and indices it reads: a face index equal to the
// vertex count, a normal index past the normals, a material list naming more materials
// than it holds or a skin weight past the vertices make it read or write outside its
// arrays, and a binary list whose length runs past the file makes it read beyond the
// buffer. So every file is first walked here the way that reader walks it, token by token
// and value by value, without allocating by any count read, and refused when anything
// would take the reader out of bounds or anything is unusual enough that the two walks
// could part ways. Compressed files are inflated here, so the importer only ever sees the
// plain text or binary form that was checked.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

struct XFileLayout {
  // Meshes outside every frame beside exactly one top-level frame. The importer then hangs
  // those meshes on that frame in place of the frame's own, which it leaves unattached.
  bool topMeshesOnTheRootFrame = false;
};

// True when the file may go to the importer: then `plain` holds the bytes to hand it
// (empty when the file is not compressed and goes as it is).
bool CheckXFileForImport(std::span<const std::byte> file, std::vector<std::byte>& plain, XFileLayout& layout);
