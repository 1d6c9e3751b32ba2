/*
 * Hands the command line to RunVelmor8ctl and returns its result as the exit status.
 */
#include "cli/tool.h"

int main(int argc, char** argv) {
    return velmor8::cli::RunVelmor8ctl(argc, argv);
}
