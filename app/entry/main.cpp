/*
 * Hands the arguments to run_mirvalo() and returns its exit code.
 */
#include "app/entry/runmirvalo.h"

int main(int argc, char *argv[])
{
    return run_mirvalo(argc, argv);
}
