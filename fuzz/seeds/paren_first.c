( x ) {
int after(void) {
}
