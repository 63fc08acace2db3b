template <typename T, int N = 3>
std::vector<T> make(const T& t) {
  return std::vector<T>(N, t);
}
auto lam = [&](int x) -> int { return x; };
