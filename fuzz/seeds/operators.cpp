// Operators touch their operands, so the longest match decides: d<<=2 is d, <<=, 2, while 1e-5
// stays one number.
x->y::z; a=-1; b/=c; d<<=2; e = f ? g : h; i++; --j; k = l,m; 3.14; 0x1F; 1e-5;
