// Loads a module, has it keep a block from the heap in its globals, closes it and ends, as a program
// on an X server does with Qt's GLX integration and a GL driver. The leak check at exit must not take
// the block for lost: the test programs of the sanitizer build keep the modules they load
// (keepmodules.cpp), and this program fails without that.
// usage: unloadedmodule <module>
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
    }
    const auto holdBlock = reinterpret_cast<void (*)()>(::dlsym(module, "holdBlock"));
    if (!holdBlock)
        return 2;
    holdBlock();
    return ::dlclose(module) == 0 ? 0 : 2;
}
