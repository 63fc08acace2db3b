/*
 * One derived class mixes parenthesized and braced initializers, a defaulted destructor and an
 * inline body.
 */
namespace N {
class X : public Y {
 public:
  X() : a(1), b{2} {}
  virtual ~X() = default;
  int get() const { return a; }
};
}  // namespace N
