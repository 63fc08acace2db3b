/*
 * BLOCK opens a brace that no line closes, and x is declared only when X exceeds 1.
 */
#include <stdio.h>
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define BLOCK(x) {
#if defined(X) && X > 1
int x;
#endif
