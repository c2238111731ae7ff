// Process entry of the host; each platform backend defines it.
#pragma once

namespace velmorane {

// Builds the application from the embedded configuration and runs it until
// it ends. Returns the exit status. The shipped build ignores its arguments.
int runApplication(int argc, char** argv);

}  // namespace velmorane
