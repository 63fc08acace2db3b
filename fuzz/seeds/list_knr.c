/* An extra word precedes the function's name, and old-style parameter declarations separate its
   list from its brace. */
int ZEXPORT compress2(dest, destLen, level)
    Bytef *dest;
    uLongf *destLen;
    int level;
{
    return 0;
}
