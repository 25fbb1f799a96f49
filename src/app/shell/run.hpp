// The desktop program's entry points.
#pragma once

namespace nalvo::app {

// Process entry: hands `launch_app` the arguments and answers the exit status.
int start_runtime(int argc, char** argv);
int launch_app(int& argc, char** argv);
// The start-up order; once the event loop runs it returns only with the process's end.
int run(int& argc, char** argv);

}  // namespace nalvo::app
