/* Loop, if and switch headers look like calls followed by a brace, yet f is the one function. */
void f(int n) {
  for (int i = 0; i < n; i++) {
  }
  while (g(n)) {
  }
  if (n) {
  } else if (n > 1) {
  }
  switch (n) {
  }
}
