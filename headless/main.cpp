/*
 * Hands the process to run_headless(), whose result becomes the exit code.
 */
#include "headless/runheadless.h"

int main(int argc, char *argv[])
{
    return run_headless(argc, argv);
}
