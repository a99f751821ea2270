#pragma once

namespace zuv {

// Program entry: builds the services, the windows in their order, and runs the event loop.
int runApplication(int argc, char **argv);

} // namespace zuv
