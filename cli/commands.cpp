// The commands of ulmclock-cli, added to the application in the order --help lists them.
#include "cli/commands.h"

namespace ulm::cli {

void register_commands(CLI::App& app) {
    register_picture(app);
}

}  // namespace ulm::cli
