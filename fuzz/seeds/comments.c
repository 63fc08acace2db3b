/* a block
   comment */ int f() // trailing
{
}
/*/ tricky */ /**/ /***/ // line \
continued
int g() { }
