// The console program: everything happens in the start procedure.
#include "console/mdlmain.h"

int main(int argc, char** argv) { return console::RunMain(argc, argv); }
