// A module with a small block of thread-local data, loaded at run time as the platform and image
// plug-ins are: each thread that touches it gets its own block from the heap.
thread_local long threadSlot[2];

extern "C" void* threadSlotAddress()
{
    return &threadSlot[0];
}
