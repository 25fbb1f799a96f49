// The desktop program nalvo.
#include "shell/run.hpp"

int main(int argc, char** argv) { return nalvo::app::start_runtime(argc, argv); }
