// Input for typescan: classes, structs and unions among functions.
#include <vector>

class Shape;            // a declaration, not a definition

enum class Colour { red, green };

struct Point {
  double x;
  double y;
};

typedef struct {
  int width;
} Extent;

union Number {
  int whole;
  double real;
};

class Shape {
 public:
  virtual ~Shape() {}
  virtual double area() const = 0;
};

template <class T>
struct Holder {
  T value;
};

class Circle : public Shape {
 public:
  explicit Circle(double r) : r(r) {}
  double area() const override {
    return 3.14159 * r * r;
  }

 private:
  struct Cache {
    double last;
  };
  double r;
};

struct Point origin() {
  struct Point p = {0, 0};
  return p;
}

int main() {
  Circle c(1.0);
  return c.area() > 3 ? 0 : 1;
}
