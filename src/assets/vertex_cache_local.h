// Inside assets only: triangle ordering for the post-transform vertex cache.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// Reorders the triangles of one index list (three indices each, all below vertexCount) so
// that vertices are reused while they are still in a small cache of recently transformed
// vertices: each step takes the triangle whose vertices score best, scoring a vertex by
// how recently it was used and by how few triangles still need it. Each triangle keeps its
// own three indices in their order; only the order of the triangles changes. Runs in time
// linear in the triangles (times the cache size).
std::vector<std::uint32_t> OrderForVertexCache(std::span<const std::uint32_t> indices,
                                               std::uint32_t vertexCount);
