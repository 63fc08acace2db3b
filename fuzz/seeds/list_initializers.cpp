// Braces come before the body in b{...}-style initializers, and a function try block continues
// into its catch handler.
W::W(int x) : a{x}, b(x), c{{1, 2}} {
}
void t() try {
} catch (...) {
}
