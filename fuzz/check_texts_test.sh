#!/bin/sh
# What the table of checked conditions is made of: every call's number,
# line (the line of its __LINE__) and text, each alternative of a text
# chosen at run time, adjacent literals joined; the member's definition and comments are
# no calls.  A call it cannot read stops it with the place and the reason.
# usage: check_texts_test.sh CHECK_TEXTS
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "$*"; status=1; }

cat >"$tmp/rules.cpp" <<'EOF'
#include "x.hpp"
bool PropagateSizes::checkCondition(bool aHolds, char const* aText, int aLine) { return aHolds; }
// checkCondition(a, "in a comment", __LINE__) is no call
void PropagateSizes::propX(CG::Node* aNode) {
    if (!checkCondition(f(a, b) && (c, d), "f(a, b), \"q\"", __LINE__)) return;
    if (!checkCondition(x,
                        "first part "
                        "second part",
                        __LINE__))
        return;
    /* checkCondition(y, "in a block comment", __LINE__) */
    checkCondition(z, fTaintMode ? "dims != NULL" : "dims != 0", __LINE__);
}
EOF
"$tool" "$tmp/out" "$tmp/rules.cpp" || fail "check_texts refused a readable source"
cat >"$tmp/want" <<'EOF'
// Made by check_texts from the pass's sources: {call, line, text} of each checked condition.
    {0, 5, "f(a, b), \"q\""},
    {1, 9, "first part " "second part"},
    {2, 12, "dims != NULL"},
    {2, 12, "dims != 0"},
EOF
cmp -s "$tmp/out" "$tmp/want" || fail "the table differs: $(diff "$tmp/want" "$tmp/out")"

# expect SOURCE-LINE MESSAGE: a source holding the line is refused with it
expect() {
  printf 'void g() {\n%s\n}\n' "$1" >"$tmp/bad.cpp"
  rm -f "$tmp/none"
  "$tool" "$tmp/none" "$tmp/bad.cpp" 2>"$tmp/err" && fail "check_texts took: $1"
  [ -e "$tmp/none" ] && fail "check_texts wrote a table for: $1"
  [ "$(cat "$tmp/err")" = "check_texts: $tmp/bad.cpp:2: $2" ] || fail "for $1: $(cat "$tmp/err")"
}
expect 'checkCondition(x, aText, __LINE__);' "a checked condition whose text is not a literal"
expect 'checkCondition(x, "t", 42);' "a checked condition whose line is not __LINE__"
expect 'checkCondition(x, "t");' "a call to checkCondition without three arguments"
expect 'checkCondition(x, "t", __LINE__' "a call to checkCondition without its end"

: >"$tmp/empty.cpp"
"$tool" "$tmp/none" "$tmp/empty.cpp" 2>"$tmp/err" && fail "check_texts made a table of nothing"
[ "$(cat "$tmp/err")" = "check_texts: no checked condition in the sources given" ] || fail "empty: $(cat "$tmp/err")"
exit $status
