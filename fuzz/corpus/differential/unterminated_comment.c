int f() {
/* never closed