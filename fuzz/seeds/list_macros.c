/* TRACE's body opens a brace that nothing closes, so counting braces inside directives would
   swallow after(). */
#define X(a) do { \
  a; } while (0)
# define TRACE(X) if (x) {
#define Y(a) if (a) { } while (0)
int after(void) {
}
