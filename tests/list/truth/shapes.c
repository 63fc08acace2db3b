/* C shapes that lexical listers get wrong, each beside a plain definition. */
#include <stddef.h>

#define LOOP(a) do { \
    (a)++; } while (0)
#define TRACE(X) if (X) {
#define DONE } while (0)

typedef unsigned char Byte;

/* K&R definitions */
int sum(a, b)
    int a;
    Byte *b;
{
    return a + *b;
}

static int plain(void) { return 0; }

int /* kind */ commented(int a /* first */,
                         // second
                         int b) /* then */
{
    return a + b;
}

static int twice(int x) { return x + x; }
static int (*pick(int k))(int) {
    return k ? twice : NULL;
}

int (parenthesized)(int v) {
    return v;
}

#if 0
int never(void) { {
#endif

int branches(int a
#ifdef WIDE
             , int b
#endif
             ) {
#ifdef CHECK
    if (a > 0) {
#else
    if (a < 0) {
#endif
        return 1;
    }
    return 0;
}

#ifdef ALTERNATIVE
static int alternative(int a) {
#else
static int alternative(void) {
#endif
    return 1;
}

struct point { int x, y; }; static struct point spare;
static const struct point origin = { 0, 0 };

static struct point *point_at(struct point *p) {
    int t = 0;
    LOOP(t);
    return p + t;
}

int last(void) {
    return plain() + sum(1, (Byte *)"a") + commented(1, 2) + pick(1)(2) + parenthesized(3) +
           branches(1) + alternative() + point_at(&spare)->x + origin.x;
}
