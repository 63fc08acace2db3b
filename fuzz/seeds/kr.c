/* In this old-style definition, parameter declarations ending in semicolons stand between the
   parameter list and the body. */
int old(a, b)
  int a;
  char* b;
{
  return a;
}
