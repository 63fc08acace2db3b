#ifndef REGS_H
#define REGS_H
#define A_MASK 0x00000001L
  #  define B(x) ((x) + 1)
#include <linux/types.h> // c
#
##x
#define C /* c
 */ 3
#if 0
int f(void) { return 0; }
#elif X
#define D 1 \
  + 2
int g(void) {
#else
int g(int a) {
#endif
  return 0;
}
#pragma once
#define E 2
#endif
