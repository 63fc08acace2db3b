int a(void) {}
ÿstruct S { void m() {} };
ÿ#if X
int b() {
#else
int c() {
#endif
}
