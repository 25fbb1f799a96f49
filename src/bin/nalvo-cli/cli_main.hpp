// The companion's run: environment, verb, request, exchange, then the reply or an error.
#pragma once

namespace nalvo::cli {

// Answers the exit code: 0 printed a successful reply, 1 environment or exchange failure, 2 usage.
int cli_main(int argc, char** argv);

}  // namespace nalvo::cli
