// C++ shapes that lexical listers get wrong, each beside a plain definition.
#include <cstddef>
#include <new>
#include <utility>

// Expands to nothing, but a reader that does not expand macros sees a name, parentheses and an
// opening brace at namespace geo, the outline of a function.
#define VISIBLE(x)
#define NOEXCEPT noexcept

namespace geo VISIBLE(default) {
namespace detail {

struct alignas(16) [[nodiscard]] Point final {
    double x = 0, y{0};
    Point() = default;
    Point(double a, double b) : x{a}, y(b) {}
    ~Point() {}
    double norm() const NOEXCEPT { return x * x + y * y; }
    explicit operator bool() const { return x != 0 || y != 0; }
    // The first pair of parentheses belongs to the name; the parameters stand in the second.
    bool operator()(int k) const { return k > 0; }
    Point& operator=(const Point& other) {
        x = other.x;
        y = other.y;
        return *this;
    }
    static void* operator new[](std::size_t n) { return ::operator new(n); }
    static void operator delete[](void* p) { ::operator delete(p); }
    // Defined inside Point yet no member of it: a friend function belongs to the enclosing
    // namespace, geo::detail.
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
    double dot(const Point& o) const;
};

double Point::dot(const Point& o) const { return x * o.x + y * o.y; }

}  // namespace detail

template <class T, class = void>
struct Box {
    T value;
    template <class U>
    auto with(U u) const -> decltype(value + u) { return value + u; }
    auto size() const noexcept(noexcept(T{})) { return sizeof(T); }
};

template <class T>
concept Small = requires(T a) { sizeof(a) < 8; };

template <class T>
    requires Small<T>
T clamp(T t) {
    if constexpr (sizeof(T) > 4) {
        return t;
    } else if (t > T{}) {
        return t;
    }
    auto twice = [](T v) { return v + v; };
    return twice(t);
}

// The handler is part of the function, so the definition ends at the closing brace of the catch
// block, not at that of the first block.
int guarded(int a) try {
    return a;
} catch (...) {
    return 0;
}

[[nodiscard]] int marked [[maybe_unused]] (int a) { return a; }

extern "C" {
int from_c(void) { return 0; }
}

inline long double operator""_km(long double v) { return v * 1000; }

int local() {
    struct Counter {
        int n = 0;
        int next() { return ++n; }
    };
    Counter c;
    return c.next();
}

}  // namespace geo

int main() {
    geo::detail::Point p(1, 2);
    geo::Box<int> b{1};
    using geo::operator""_km;
    const auto far = 2.0_km;
    (void)far;
    // With a 4-byte int the sum is 23: 10 from norm and dot, 2 from with, 4 from size, 0 from
    // from_c, and 1 each from clamp, guarded, marked, local and the three bool terms.
    return static_cast<int>(p.norm() + p.dot(p)) + b.with(1) + static_cast<int>(b.size()) +
           geo::clamp(1) + geo::guarded(1) + geo::marked(1) + geo::from_c() + geo::local() +
           (p == p) + static_cast<bool>(p) + p(1);
}
