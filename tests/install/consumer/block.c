/* A block that knows only the installed C header. */
#include <ublk/ublk.h>

int consumer_block(Ublk_CodeCtor* cc) {
    int n = 0;
    if (!Ublk_Block_comment_c(cc, "from an installed library")) return 0;
    if (!Ublk_CodeCtor_numInputs(&n, cc)) return 0;
    return n == 0;
}
