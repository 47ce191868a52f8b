// kx470-cli: download a data logger's records to CSV from a script or a terminal.

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CliApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kx470::cli::CliContext context{std::cout, std::cerr, {}, {}, ::isatty(STDERR_FILENO) == 1};
    return kx470::cli::RunCli(args, context);
}
