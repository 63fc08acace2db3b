// A small C++ file to try funcscan on: `build/funcscan examples/sample.cpp`.
#include <iostream>
#include <vector>

namespace geometry {

struct Point {
  double x;
  double y;
};

/* The squared distance between two points. */
double distanceSquared(const Point& a, const Point& b) {
  double dx = a.x - b.x;
  double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

class Polygon {
 public:
  explicit Polygon(std::vector<Point> corners) : corners(std::move(corners)) {}

  double perimeterSquared() const {
    double sum = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      if (i > 0) {
        sum += distanceSquared(corners[i - 1], corners[i]);
      }
    }
    return sum;
  }

 private:
  std::vector<Point> corners;
};

}  // namespace geometry

int main() {
  geometry::Polygon square({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  std::cout << square.perimeterSquared() << "\n";
  return 0;
}
