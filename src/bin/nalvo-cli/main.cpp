// The companion program agents run as `nalvo`.
#include "cli_main.hpp"

int main(int argc, char** argv) { return nalvo::cli::cli_main(argc, argv); }
