#include "engine/render/detail/SkyRegion.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Corners nearer the far plane than this (in normalised depth) may round to the cleared
// depth and fail the depth test: such a box covers nothing for certain.
constexpr float kFarMargin = 1e-4f;
// Pixels kept clear of a box's outline on every side: the driver's rounding and ours.
constexpr double kEdgeMargin = 1.0;
// A box's outline: its clipped corners and edges on the screen, at most 8 + 12 points.
constexpr int kMaxPoints = 20;

struct Point {
  double x = 0.0, y = 0.0;
};

double Cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of `points` into `hull`, anticlockwise; its size.
int ConvexHull(Point* points, int count, Point* hull) {
  std::sort(points, points + count,
            [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  int k = 0;
  for (int i = 0; i < count; ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
    hull[k++] = points[i];
  }
  for (int i = count - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
    hull[k++] = points[i];
  }
  return std::max(k - 1, 0);
}

// The columns a convex polygon spans on the line at height y; false when it misses it.
bool SpanAt(const Point* hull, int count, double y, double& least, double& most) {
  least = 1e300;
  most = -1e300;
  for (int i = 0; i < count; ++i) {
    const Point& a = hull[i];
    const Point& b = hull[(i + 1) % count];
    if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
    if (a.y == b.y) {
      least = std::min({least, a.x, b.x});
      most = std::max({most, a.x, b.x});
      continue;
    }
    const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
    least = std::min(least, x);
    most = std::max(most, x);
  }
  return least <= most;
}

}  // namespace

void SkyRegion::AddBox(const glm::mat4& clipFromBox, glm::ivec2 size, int bands) {
  glm::vec4 corners[8];
  float nearSide[8];  // >= 0 in front of the near plane
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 local((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f,
                          1.0f);
    corners[i] = clipFromBox * local;
    if (!(corners[i].z < corners[i].w * (1.0f - kFarMargin))) return;  // reaches the far plane
    nearSide[i] = corners[i].z + corners[i].w;
  }
  // What of the box lies in front of the near plane: its corners there, and where its edges
  // cross the plane.
  Point points[kMaxPoints];
  int count = 0;
  const auto add = [&](const glm::vec4& clip) {
    if (!(clip.w > 1e-6f)) return false;
    points[count++] = {(static_cast<double>(clip.x) / clip.w + 1.0) * 0.5 * size.x,
                       (static_cast<double>(clip.y) / clip.w + 1.0) * 0.5 * size.y};
    return true;
  };
  for (int i = 0; i < 8; ++i)
    if (nearSide[i] >= 0.0f && !add(corners[i])) return;
  // Where the near plane cuts the box nothing of it is drawn (the camera looks out through
  // its back faces, which are not): a box is only taken when that cut lies off the picture.
  const int cornersInFront = count;
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int j = i | bit;
      if (j == i || (nearSide[i] >= 0.0f) == (nearSide[j] >= 0.0f)) continue;
      const float t = nearSide[i] / (nearSide[i] - nearSide[j]);
      if (!add(corners[i] + t * (corners[j] - corners[i]))) return;
    }
  }
  if (count > cornersInFront) {
    Point least{1e300, 1e300}, most{-1e300, -1e300};
    for (int i = cornersInFront; i < count; ++i) {
      least = {std::min(least.x, points[i].x), std::min(least.y, points[i].y)};
      most = {std::max(most.x, points[i].x), std::max(most.y, points[i].y)};
    }
    if (least.x <= size.x + kEdgeMargin && most.x >= -kEdgeMargin &&
        least.y <= size.y + kEdgeMargin && most.y >= -kEdgeMargin)
      return;
  }
  if (count < 3) return;
  Point hull[2 * kMaxPoints];
  const int sides = ConvexHull(points, count, hull);
  if (sides < 3) return;
  double lowest = hull[0].y, highest = hull[0].y;
  for (int i = 1; i < sides; ++i) {
    lowest = std::min(lowest, hull[i].y);
    highest = std::max(highest, hull[i].y);
  }
  const int first = std::max(0, static_cast<int>(std::floor(lowest / kSkyBandRows)));
  const int last = std::min(bands - 1, static_cast<int>(std::floor(highest / kSkyBandRows)));
  for (int band = first; band <= last; ++band) {
    // The polygon is convex: covering the band's top and bottom lines (widened by the
    // margin) over the same columns, it covers the whole rectangle between them.
    const double bottom = band * kSkyBandRows - kEdgeMargin;
    const double top = std::min((band + 1) * kSkyBandRows, size.y) + kEdgeMargin;
    double least0, most0, least1, most1;
    if (!SpanAt(hull, sides, bottom, least0, most0) || !SpanAt(hull, sides, top, least1, most1))
      continue;
    const double least = std::max(least0, least1) + kEdgeMargin;
    const double most = std::min(most0, most1) - kEdgeMargin;
    // Columns whose centres lie within.
    const double from = std::max(std::ceil(least - 0.5), 0.0);
    const double to = std::min(std::floor(most - 0.5) + 1.0, static_cast<double>(size.x));
    if (to > from) covered_.push_back({band, static_cast<int>(from), static_cast<int>(to)});
  }
}

void SkyRegion::Find(const glm::mat4& viewProjection, glm::ivec2 size,
                     std::span<const glm::mat4> boxes, std::vector<PixelRect>& rects) {
  rects.clear();
  covered_.clear();
  size = glm::max(size, glm::ivec2(1));
  const int bands = (size.y + kSkyBandRows - 1) / kSkyBandRows;
  for (const glm::mat4& model : boxes) AddBox(viewProjection * model, size, bands);
  std::sort(covered_.begin(), covered_.end(), [](const Span& a, const Span& b) {
    return a.band < b.band || (a.band == b.band && a.x0 < b.x0);
  });

  // Band by band, the columns no span covers; a band whose runs are those of the band
  // below extends that band's rectangles instead of adding its own.
  size_t previous = 0, previousEnd = 0;  // the last band's rectangles
  size_t next = 0;                       // into covered_
  for (int band = 0; band < bands; ++band) {
    const int y0 = band * kSkyBandRows, y1 = std::min(y0 + kSkyBandRows, size.y);
    const size_t start = rects.size();
    int x = 0;
    for (; next < covered_.size() && covered_[next].band == band; ++next) {
      const Span& s = covered_[next];
      if (s.x0 > x) rects.push_back({x, y0, s.x0, y1});
      x = std::max(x, s.x1);
    }
    if (x < size.x) rects.push_back({x, y0, size.x, y1});
    const size_t runs = rects.size() - start;
    bool same = runs == previousEnd - previous && runs > 0;
    for (size_t i = 0; same && i < runs; ++i)
      same = rects[start + i].x0 == rects[previous + i].x0 &&
             rects[start + i].x1 == rects[previous + i].x1 && rects[previous + i].y1 == y0;
    if (same) {
      for (size_t i = 0; i < runs; ++i) rects[previous + i].y1 = y1;
      rects.resize(start);
    } else {
      previous = start;
      previousEnd = rects.size();
    }
  }
}

}  // namespace engine::detail
