// A module that keeps a block from the heap in a global of its own, as a driver keeps its state.
#include <cstdlib>

namespace {

void* held = nullptr;

} // namespace

extern "C" void holdBlock()
{
    if (!held)
        held = std::malloc(128);
}
