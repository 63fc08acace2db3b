/* Bodies and preprocessor lines long enough to be passed over on windows. */
int first(int a) {
  int total = a + a + a + a + a + a + a + a + a + a + a + a + a + a + a + a + a + a;
  struct local { int x; } l = { 1 }; union u { int i; float f; } v;
#if 0
  } } }
#else
  total += l.x; \
  total += 2;
#endif
#define BODY_MACRO(x) do { if (x) { total++; } } while (0) /* a comment
   that spans lines */ \
  + 1 // and one that goes on \
  past its line end
  const char *s = "} { ; # \" \\" ; const char c = '}';
  x; \
#define NOT_A_LINE }
  return total; // } done
}
#define LONG_DEFINE_WITH_CONTINUATIONS(a, b) \
  do { int aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa = (a); \
       int bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb = (b); \
  } while (0) \ 
int swallowed(void) { return 0; }
# /* c */ if 0 /* a comment
  over two lines */
int skipped(void) { return 1; }
#endif
int second(void) { class C { int m() { return 1; } }; return 2; }
