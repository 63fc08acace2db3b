// A small C++ file for funcscan-list's examples: `build/funcscan-list examples/geo.cpp`.
#include <cmath>

namespace geo {

struct Point {
  double x;
  double y;
  double norm() const;
};

namespace {
double square(double v) { return v * v; }
}  // namespace

double Point::norm() const {
  return std::sqrt(square(x) + square(y));
}

}  // namespace geo
