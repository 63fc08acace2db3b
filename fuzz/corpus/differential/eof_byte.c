int f() {
}
int g() {
}
