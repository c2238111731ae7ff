#include "lib/host.hpp"

int main(int argc, char** argv) { return velmorane::runApplication(argc, argv); }
