/*
 * Prints one line on stderr and returns 1, whatever the arguments.
 */
#include <cstdio>

int main() {
    std::fputs("dangavilkiai: the player is not built yet\n", stderr);
    return 1;
}
