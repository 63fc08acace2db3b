#if 0
int gone(void) { {
#endif
int f(int a
#ifdef WIDE
  , int b
#endif
  ) {
#ifdef X
  if (a) {
#else
  if (!a) {
#endif
  }
}
int g(void) { }
