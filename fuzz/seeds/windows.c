/* c */
 // l\
w  "s\""ww   '\''www    x++wwww     \
      a/=bw       /*/ */ww
        /* c */www// l\
wwww "s\""  '\''w   x++ww    \
www     a/=bwwww
      /*/ */       /* c */w        // l\
ww"s\""www '\''wwww  x++   \
w
    a/=bww     /*/ */www      /* c */wwww       // l\
        "s\""w'\''ww x++www
  \
wwww   a/=b    /*/ */w     /* c */ww      // l\
www       "s\""wwww        '\''
x++w \
ww  a/=bwww   /*/ */wwww    /* c */     // l\
w      "s\""ww
       '\''www        x++wwww\
 a/=bw  /*/ */ww   /* c */www    // l\
wwww
     "s\""      '\''w       x++ww        \
wwwa/=bwwww /*/ */  /* c */w
   // l\
ww    "s\""www     '\''wwww      x++       \
w        a/=bww/*/ */www
 /* c */wwww  // l\
   "s\""w    '\''ww     x++www      \
wwww