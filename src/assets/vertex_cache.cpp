#include "assets/vertex_cache_local.h"

#include <array>
#include <cmath>

namespace {

// The cache the scores model, and the weights of the two parts of a vertex's score.
constexpr int kCacheSize = 32;
constexpr float kLastTriangleScore = 0.75f;  // the three vertices just used
constexpr float kCacheDecayPower = 1.5f;
constexpr float kValenceBoostScale = 2.0f;
constexpr float kValenceBoostPower = 0.5f;

struct Vertex {
  std::uint32_t firstTriangle = 0;  // into the per-vertex triangle lists
  std::uint32_t remaining = 0;      // triangles not yet emitted that use the vertex
  int cachePosition = -1;
  float score = 0;
};

float VertexScore(const Vertex& v) {
  if (v.remaining == 0) return -1.0f;  // nothing left to gain from this vertex
  float score = 0;
  if (v.cachePosition >= 0) {
    if (v.cachePosition < 3) {
      // Right after its triangle the vertex is scored flat, so the next triangle does not
      // simply reuse the last edge and build a long thin strip.
      score = kLastTriangleScore;
    } else {
      const float scale = 1.0f / (kCacheSize - 3);
      score = std::pow(1.0f - float(v.cachePosition - 3) * scale, kCacheDecayPower);
    }
  }
  // Vertices with few triangles left are finished first, so no lone triangles stay behind.
  score += kValenceBoostScale * std::pow(float(v.remaining), -kValenceBoostPower);
  return score;
}

}  // namespace

std::vector<std::uint32_t> OrderForVertexCache(std::span<const std::uint32_t> indices,
                                               std::uint32_t vertexCount) {
  const std::uint32_t triangleCount = std::uint32_t(indices.size() / 3);
  std::vector<Vertex> vertices(vertexCount);
  for (std::uint32_t i = 0; i < triangleCount * 3; ++i) ++vertices[indices[i]].remaining;

  // Every vertex's triangles, as one array sliced by firstTriangle and remaining. A
  // vertex's live triangles are kept at the front of its slice.
  std::vector<std::uint32_t> triangleLists(std::size_t(triangleCount) * 3);
  std::uint32_t offset = 0;
  for (Vertex& v : vertices) {
    v.firstTriangle = offset;
    offset += v.remaining;
    v.remaining = 0;
  }
  for (std::uint32_t t = 0; t < triangleCount; ++t)
    for (int k = 0; k < 3; ++k) {
      Vertex& v = vertices[indices[t * 3 + k]];
      triangleLists[v.firstTriangle + v.remaining++] = t;
    }
  for (Vertex& v : vertices) v.score = VertexScore(v);

  std::vector<float> triangleScores(triangleCount);
  std::vector<bool> emitted(triangleCount, false);
  for (std::uint32_t t = 0; t < triangleCount; ++t)
    triangleScores[t] = vertices[indices[t * 3]].score + vertices[indices[t * 3 + 1]].score +
                        vertices[indices[t * 3 + 2]].score;

  std::vector<std::uint32_t> out;
  out.reserve(std::size_t(triangleCount) * 3);
  std::array<std::uint32_t, kCacheSize + 3> cache{};
  int cacheUsed = 0;
  std::uint32_t nextUnemitted = 0;  // where to look when the cache offers no triangle
  std::int64_t best = -1;

  for (std::uint32_t done = 0; done < triangleCount; ++done) {
    if (best < 0) {
      while (emitted[nextUnemitted]) ++nextUnemitted;
      best = nextUnemitted;
    }
    const auto t = std::uint32_t(best);
    emitted[t] = true;
    const std::uint32_t corners[3] = {indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]};
    out.insert(out.end(), corners, corners + 3);

    // Take the triangle out of its vertices' lists.
    for (std::uint32_t c : corners) {
      Vertex& v = vertices[c];
      std::uint32_t* list = &triangleLists[v.firstTriangle];
      for (std::uint32_t i = 0; i < v.remaining; ++i)
        if (list[i] == t) {
          list[i] = list[v.remaining - 1];
          --v.remaining;
          break;
        }
    }

    // Its vertices go to the front of the cache, the others move back; what falls off
    // the end leaves the cache.
    std::array<std::uint32_t, kCacheSize + 3> next{};
    int nextUsed = 0;
    for (std::uint32_t c : corners)
      if (nextUsed == 0 || (next[0] != c && next[nextUsed - 1] != c)) next[nextUsed++] = c;
    for (int i = 0; i < cacheUsed; ++i) {
      const std::uint32_t c = cache[i];
      if (c != corners[0] && c != corners[1] && c != corners[2]) next[nextUsed++] = c;
    }
    for (int i = 0; i < nextUsed; ++i) {
      Vertex& v = vertices[next[i]];
      v.cachePosition = i < kCacheSize ? i : -1;
      const float old = v.score;
      v.score = VertexScore(v);
      const float change = v.score - old;
      for (std::uint32_t k = 0; k < v.remaining; ++k) triangleScores[triangleLists[v.firstTriangle + k]] += change;
    }
    cache = next;
    cacheUsed = nextUsed < kCacheSize ? nextUsed : kCacheSize;

    // The next triangle is the best one that touches the cache.
    best = -1;
    float bestScore = -1.0f;
    for (int i = 0; i < cacheUsed; ++i) {
      const Vertex& v = vertices[cache[i]];
      for (std::uint32_t k = 0; k < v.remaining; ++k) {
        const std::uint32_t candidate = triangleLists[v.firstTriangle + k];
        if (triangleScores[candidate] > bestScore) {
          bestScore = triangleScores[candidate];
          best = candidate;
        }
      }
    }
  }
  return out;
}
