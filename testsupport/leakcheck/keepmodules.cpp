// The sanitizers' leak check at exit scans the globals of the modules still loaded for pointers and
// names each leak by the modules of its allocation's frames. A module unloaded before it takes both
// along: the blocks that only its globals held look lost, and the report cannot name where they
// came from ("Direct leak of 128 byte(s) ... (<unknown module>)"). A suppression cannot match such a
// report either, as it matches a frame's module, function or file, which are gone with the module.
// A GL driver is unloaded so: Mesa's loader lets go of its driver when the display closes, at the
// end of every program that ran on an X server with Qt's GLX integration.
//
// So that no report of that kind decides a test, the test programs of the sanitizer build keep each
// module they load until the process ends: before a handle is closed its module is marked as one
// never to be unloaded (RTLD_NODELETE, which dlopen sets on a loaded module without loading
// anything), and the handle is then closed as always. A block that the module still holds is then
// found held, as it would be had the module stayed, and a true leak is reported with the module's
// name, for lsan.supp to judge as for any library. The plain build unloads as the programs do.
#include <dlfcn.h>
#include <link.h>

extern "C" int dlclose(void* handle)
{
    using Close = int (*)(void*);
    static const auto next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "dlclose"));
    link_map* module = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module && module->l_name && module->l_name[0] != '\0')
        ::dlopen(module->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return next(handle);
}
