int f() {
// at the end \