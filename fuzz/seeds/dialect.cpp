auto a = R"(say "hi")" + R"x*(a)" )x*" + u8R"(\
)";
auto b = u8"s" L'c' U"\"" 0x8000'0000'0000'0000ull + 1'000'000;
#define M(a) \
  do { f(a); } \
  while (0)
int g(void) { return 0b1010'1010; } // c \
cont
R"ab