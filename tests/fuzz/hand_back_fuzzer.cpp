// The message the updater hands the game back on, as the launcher reads it from the other process.
// Invariants: a message that is read starts the game with a command that has a program, or starts
// nothing and carries nothing; and it is exactly what writing the record read gives, so no two messages
// read as the same record and nothing after its end is ignored.
#include <cstdint>

#include "fuzz_support.h"
#include "launcher/hand_back.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto message = fuzz::as_text(data, size);
    const auto hand_back = decode_hand_back(message);
    if (!hand_back) {
        return 0;
    }
    if (hand_back->start_game && (hand_back->command.empty() || hand_back->command.front().empty())) {
        fuzz::fail("a game that is started has a program");
    }
    if (!hand_back->start_game && (!hand_back->command.empty() || hand_back->dll_overrides)) {
        fuzz::fail("a game that is not started carries no command");
    }
    if (encode_hand_back(*hand_back) != message) {
        fuzz::fail("a message read is what writing its record gives");
    }
    return 0;
}
