/* The macro's body puts a brace after a parenthesis and continues over a backslash; only after()
   is a function. */
#define FOO(x) \
  ({ int y = (x); y; })
int after(void) {
}
