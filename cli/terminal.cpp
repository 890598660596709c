/*
 * Records SIGINT and SIGTERM in a sig_atomic_t flag that interrupted() reads, so the handler does
 * nothing but set it.
 */
#include "cli/terminal.h"

#include <csignal>

namespace morvane {

namespace {

volatile std::sig_atomic_t interrupt_seen = 0;

extern "C" void on_interrupt(int)
{
    interrupt_seen = 1;
}

} // namespace

void catch_interrupt()
{
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

bool interrupted()
{
    return interrupt_seen != 0;
}

} // namespace morvane
