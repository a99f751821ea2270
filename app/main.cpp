/*
 * Hands the command line to runApplication and returns its exit code.
 */
#include "app/application.h"

int main(int argc, char **argv) {
    return zuv::runApplication(argc, argv);
}
