// Operator names built from symbols, brackets, a type or a literal suffix stand where an
// identifier would precede the parameters.
struct O {
  bool operator()(int) const { return true; }
  void* operator new[](std::size_t n) { return nullptr; }
  explicit operator bool() const { return true; }
  ~O() {}
  O& operator=(const O&) { return *this; }
};
long double operator""_km(long double v) { return v; }
