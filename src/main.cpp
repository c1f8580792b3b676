// STUB: replaced by the real entry point.
#include <cstdio>
int main() { std::puts("kestrin"); return 0; }
